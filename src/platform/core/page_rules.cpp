#include "platform/core/page_rules.h"

#include <algorithm>
#include <utility>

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

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    c = AsciiLower(c);
    return c >= L'a' && c <= L'f' ? c - L'a' + 10 : -1;
}

// The byte a "%XX" escape at `at` stands for, or -1 when there is none.
int EscapedByte(std::wstring_view text, std::size_t at) {
    if (at + 2 >= text.size() || text[at] != L'%') return -1;
    const int high = HexValue(text[at + 1]);
    const int low = HexValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A mail field's name with its escapes decoded, in lower case: "%61ttach" is "attach".
std::wstring FieldName(std::wstring_view encoded) {
    std::wstring name;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const int byte = EscapedByte(encoded, i);
        if (byte >= 0) {
            name += AsciiLower(static_cast<wchar_t>(byte));
            i += 2;
        } else {
            name += AsciiLower(encoded[i]);
        }
    }
    return name;
}

// An encoded value cut after `limit` characters of what it decodes to: an escaped UTF-8
// sequence or a surrogate pair is one character, and no escape or sequence is split.
std::wstring_view CutEncoded(std::wstring_view value, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size();) {
        const int byte = EscapedByte(value, i);
        const bool continues =
            byte >= 0 ? (byte & 0xC0) == 0x80 : (value[i] >= 0xDC00 && value[i] <= 0xDFFF);
        if (!continues && characters++ == limit) return value.substr(0, i);
        i += byte >= 0 ? 3 : 1;
    }
    return value;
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

std::wstring PageMailAddress(std::wstring_view address) {
    constexpr std::wstring_view kScheme = L"mailto:";
    std::wstring_view rest = address.substr(std::min(kScheme.size(), address.size()));
    rest = rest.substr(0, rest.find(L'#'));
    const std::size_t query = rest.find(L'?');
    std::wstring out(kScheme);
    out += rest.substr(0, query);
    if (query == std::wstring_view::npos) return out;
    std::wstring_view fields = rest.substr(query + 1);
    bool subject = false, body = false;
    wchar_t separator = L'?';
    while (!fields.empty()) {
        const std::size_t end = fields.find(L'&');
        const std::wstring_view field = fields.substr(0, end);
        fields = end == std::wstring_view::npos ? std::wstring_view() : fields.substr(end + 1);
        const std::size_t equals = field.find(L'=');
        const std::wstring name = FieldName(field.substr(0, equals));
        std::wstring_view value =
            equals == std::wstring_view::npos ? std::wstring_view() : field.substr(equals + 1);
        if (name == L"body") {
            if (std::exchange(body, true)) continue;
            value = CutEncoded(value, kMailBodyLimit);
        } else if (name == L"subject") {
            if (std::exchange(subject, true)) continue;
        } else if (name != L"to" && name != L"cc" && name != L"bcc") {
            continue;
        }
        out += separator;
        separator = L'&';
        out += name;
        out += L'=';
        out += value;
    }
    return out;
}

}  // namespace win
