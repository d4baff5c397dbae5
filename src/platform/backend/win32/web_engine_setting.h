#pragma once
// The operator's choice of web engine: key web_engine in section [tova] of config.ini beside the
// executable, read at each web view's creation like the other keys. The core's half.
#include <string_view>

#include "platform/backend/win32/native_interface.h"

namespace win32desk {

// "classic" or "webview2" in any ASCII letter case; anything else (absent, "error", unknown
// words) leaves the choice to the machine: auto.
w32::WebEngine ParseWebEngine(std::wstring_view value);
w32::WebEngine ConfiguredWebEngine();

}  // namespace win32desk
