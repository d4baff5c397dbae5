#include "platform/core/desktop.h"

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

void SyncDesktop(HWND hwnd, unsigned flags) {
    const WindowProjection view = ProjectWindow(hwnd);
    // A handle that names no window any more has nothing to show.
    if (view.toplevel) CurrentDesktop().Sync(hwnd, view, flags);
}

}  // namespace win
