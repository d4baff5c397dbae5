/*
 * Holds one process-wide Desktop pointer; CurrentDesktop writes to stderr and aborts when none was
 * set.
 */
#include "platform/win/desktop.h"

#include <cstdio>
#include <cstdlib>

namespace win {
namespace {
Desktop* g_desktop = nullptr;
}

void SetDesktop(Desktop* desktop) {
    g_desktop = desktop;
}

Desktop& CurrentDesktop() {
    if (!g_desktop) {
        std::fputs("nebrisk: no desktop was set\n", stderr);
        std::abort();
    }
    return *g_desktop;
}

}  // namespace win
