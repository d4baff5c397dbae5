#pragma once
// The WebView2 engine as the engine choice sees it. Built with the WebView2 SDK
// (webview2_host.cpp, webview2_loader.cpp), or without it (webview2_absent.cpp: never available).
#include "platform/backend/win32/web_host.h"

namespace w32 {

// True when WebView2Loader.dll beside the executable finds an installed runtime. The first
// time it does not, one line on stderr says why and that the classic control is used.
bool WebView2Available();
// A WebView2 view in `container`; it falls back to the classic control by itself when the
// engine fails while it is being made.
WebHost* CreateWebView2Host(HWND container, CoreHandle view);

}  // namespace w32
