#include "platform/core/desktop.h"

#include <cstdlib>

#include "platform/core/log_line.h"

namespace win {
namespace {
Desktop* g_desktop = nullptr;
}

void SetDesktop(Desktop* desktop) {
    g_desktop = desktop;
}

Desktop& CurrentDesktop() {
    if (!g_desktop) {
        LogLine("no desktop was set");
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
