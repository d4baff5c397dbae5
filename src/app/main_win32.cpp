// The Windows process: the native desktop, then the application object's run.
#include "app/translucent_app.h"
#include "platform/afx/log_line.h"
#include "platform/backend/win32/win32_desktop.h"

CTranslucentApp theApp;

int main() {
    win32desk::Win32Desktop desktop;
    if (!desktop.Started()) {
        AfxLogLine("cannot start the Windows desktop (COM or window classes)");
        return 1;
    }
#ifdef NEBRISK_TEST_HOOKS
    w32::NativeStartTestHooks();
#endif
    return AfxWinMain();
}
