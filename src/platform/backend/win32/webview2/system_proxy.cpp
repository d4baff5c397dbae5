#include "platform/backend/win32/webview2/system_proxy.h"

#include <windows.h>
// After <windows.h>:
#include <winhttp.h>

#include <cwctype>

namespace w32::wv2 {
namespace {

// "host:port" of an address or of one entry of the proxy list ("host:port",
// "scheme=host:port", "http://host:port"), in lower case.
std::wstring Authority(std::wstring text) {
    const auto equals = text.find(L'=');
    if (equals != std::wstring::npos) text = text.substr(equals + 1);
    const auto scheme = text.find(L"://");
    if (scheme != std::wstring::npos) text = text.substr(scheme + 3);
    text = text.substr(0, text.find(L'/'));
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

}  // namespace

bool IsSystemProxy(const std::wstring& address) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return false;
    const std::wstring list = config.lpszProxy ? config.lpszProxy : L"";
    GlobalFree(config.lpszProxy);
    GlobalFree(config.lpszProxyBypass);
    GlobalFree(config.lpszAutoConfigUrl);
    const std::wstring wanted = Authority(address);
    if (wanted.empty()) return false;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find_first_of(L"; ", start);
        if (end == std::wstring::npos) end = list.size();
        if (end > start && Authority(list.substr(start, end - start)) == wanted) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace w32::wv2
