#pragma once
// WebView2Loader.dll beside the executable, and the one WebView2 environment (one browser
// process) that every view of the process shares.
#include <functional>

#include "platform/backend/win32/webview2/com_callback.h"

namespace w32::wv2 {

using EnvironmentReady = std::function<void(HRESULT status, ICoreWebView2Environment* environment)>;

// Calls `ready` with the shared environment: at once when it exists, else when it has been
// made (the engine's completion comes through the message loop). A failed creation is reported
// to everyone waiting for it; the next request tries again.
void RequestEnvironment(EnvironmentReady ready);
// The browser process of `environment` exited: every view of it is gone, and the next request
// makes a new environment.
void EnvironmentLost(ICoreWebView2Environment* environment);

}  // namespace w32::wv2
