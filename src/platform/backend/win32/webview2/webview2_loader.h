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
// `environment` is of no more use (a controller could not be made from it): the next request
// makes a new one.
void EnvironmentLost(ICoreWebView2Environment* environment);
// The browser process of `environment` failed (ProcessFailed): every view of it is gone. The
// next environment is made once the old process has let go of the user data folder
// (BrowserProcessExited, before or after this); requests wait for it meanwhile.
void BrowserProcessFailed(ICoreWebView2Environment* environment);

}  // namespace w32::wv2
