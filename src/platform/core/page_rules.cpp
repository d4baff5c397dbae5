#include "platform/core/page_rules.h"

#include "platform/core/ascii_case.h"

namespace win {
namespace {

bool HasScheme(std::wstring_view address, std::wstring_view schemeWithColon) {
    return address.size() >= schemeWithColon.size() &&
           SameAsciiName(address.substr(0, schemeWithColon.size()), schemeWithColon);
}

bool IsWeb(std::wstring_view address) {
    return HasScheme(address, L"http:") || HasScheme(address, L"https:");
}

}  // namespace

std::wstring OriginOf(std::wstring_view address) {
    const bool secure = HasScheme(address, L"https://");
    if (!secure && !HasScheme(address, L"http://")) return std::wstring();
    std::wstring_view rest = address.substr(secure ? 8 : 7);
    rest = rest.substr(0, rest.find_first_of(L"/?#\\"));
    const auto at = rest.rfind(L'@');
    if (at != std::wstring_view::npos) rest = rest.substr(at + 1);
    if (rest.empty()) return std::wstring();
    std::wstring host = AsciiLower(rest);
    // A port after the host (not inside an IPv6 literal's brackets).
    const auto colon = host.rfind(L':');
    if (colon != std::wstring::npos && host.find(L']', colon) == std::wstring::npos) {
        const std::wstring port = host.substr(colon + 1);
        if (port.empty() || port == (secure ? L"443" : L"80")) host.erase(colon);
    }
    return (secure ? L"https://" : L"http://") + host;
}

bool MayNavigateTopFrame(std::wstring_view initiatorOrigin, std::wstring_view topOrigin,
                         bool playersGesture) {
    if (playersGesture) return true;
    return !initiatorOrigin.empty() && initiatorOrigin == topOrigin;
}

bool MayAskForLogin(bool silentView, std::wstring_view requestOrigin, std::wstring_view topOrigin) {
    return !silentView && !requestOrigin.empty() && requestOrigin == topOrigin;
}

bool ShowsInView(std::wstring_view address) {
    return IsWeb(address) || HasScheme(address, L"about:") || HasScheme(address, L"data:") ||
           HasScheme(address, L"blob:");
}

bool IsInFolderOf(std::wstring_view address, std::wstring_view pageAddress) {
    constexpr std::size_t kScheme = 5;  // "file:", in any case
    if (!HasScheme(address, L"file:") || !HasScheme(pageAddress, L"file:")) return false;
    const std::wstring_view page = pageAddress.substr(0, pageAddress.find_first_of(L"?#"));
    const auto slash = page.rfind(L'/');
    if (slash == std::wstring_view::npos || slash < kScheme) return false;
    const std::wstring_view folder = page.substr(kScheme, slash + 1 - kScheme);
    if (address.size() <= kScheme + folder.size() ||
        address.substr(kScheme, folder.size()) != folder)
        return false;
    // The rest names a file in the folder or below: no way back up, however it is spelt.
    std::wstring rest = AsciiLower(address.substr(kScheme + folder.size()));
    rest = L"/" + rest.substr(0, rest.find_first_of(L"?#")) + L"/";
    for (const wchar_t* climb : {L"\\", L"%2e", L"%2f", L"%5c", L"/../"})
        if (rest.find(climb) != std::wstring::npos) return false;
    return true;
}

HandOff DecideHandOff(std::wstring_view address, bool playersClick, bool download) {
    if (IsWeb(address)) return playersClick ? HandOff::DefaultBrowser : HandOff::Dropped;
    // A download of anything else has nowhere to go; the engine's own schemes open nothing.
    if (download || ShowsInView(address)) return HandOff::Dropped;
    if (HasScheme(address, L"mailto:") && playersClick) return HandOff::MailClient;
    return HandOff::Refused;
}

}  // namespace win
