// The Windows process: the native desktop, then the application object's run.
#include <cstdio>

#include "app/translucent_app.h"
#include "platform/backend/win32/win32_desktop.h"

CTranslucentApp theApp;

int main() {
    win32desk::Win32Desktop desktop;
    if (!desktop.Started()) {
        std::fputs("nebrisk: cannot start the Windows desktop (COM or window classes)\n", stderr);
        return 1;
    }
#ifdef NEBRISK_TEST_HOOKS
    w32::NativeStartTestHooks();
#endif
    return AfxWinMain();
}
