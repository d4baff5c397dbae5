#include "platform/backend/win32/web_engine_setting.h"

#include <string>

#include "platform/core/ascii_case.h"
#include "platform/core/constants.h"
#include "platform/core/private_profile.h"
#include "platform/core/resources.h"

namespace win32desk {

w32::WebEngine ParseWebEngine(std::wstring_view value) {
    if (win::SameAsciiName(value, L"classic")) return w32::WebEngine::Classic;
    if (win::SameAsciiName(value, L"webview2")) return w32::WebEngine::WebView2;
    return w32::WebEngine::Auto;
}

w32::WebEngine ConfiguredWebEngine() {
    // The whole path, however long: a cut one would name another folder's config.ini.
    std::wstring file = win::ModuleFilePath();
    const auto slash = file.find_last_of(L"/\\");
    file =
        (slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1)) + L"config.ini";
    wchar_t value[64];
    GetPrivateProfileStringW(L"tova", L"web_engine", L"", value, 64, file.c_str());
    return ParseWebEngine(value);
}

}  // namespace win32desk
