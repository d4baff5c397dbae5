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
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path, n);
    const auto slash = file.find_last_of(L"/\\");
    file =
        (slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1)) + L"config.ini";
    wchar_t value[64];
    GetPrivateProfileStringW(L"tova", L"web_engine", L"", value, 64, file.c_str());
    return ParseWebEngine(value);
}

}  // namespace win32desk
