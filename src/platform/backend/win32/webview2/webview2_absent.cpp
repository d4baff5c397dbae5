// A build without the WebView2 SDK: every view is the classic control.
#include "platform/backend/win32/webview2/webview2.h"

namespace w32 {

bool WebView2Available() {
    return false;
}

WebHost* CreateWebView2Host(HWND, CoreHandle) {
    return nullptr;
}

}  // namespace w32
