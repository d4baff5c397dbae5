// Which engine a new web view gets: WebView2 where its runtime is installed, unless the operator
// chose the classic control; the classic control otherwise.
#include "platform/backend/win32/native_internal.h"
#include "platform/backend/win32/web_host.h"
#include "platform/backend/win32/webview2/webview2.h"

namespace w32 {

WebHost* CreateWebHost(HWND container, CoreHandle view) {
    if (Events().WebEngineSetting() != WebEngine::Classic && WebView2Available())
        if (WebHost* host = CreateWebView2Host(container, view)) return host;
    return CreateClassicWebHost(container, view);
}

}  // namespace w32
