#include "platform/core/file_uri.h"

#include "platform/core/text_encoding.h"

namespace win {
namespace {

bool IsAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Characters a URI's path holds as they are: unreserved ones, and the separators and
// sub-delimiters a path may use. '%', '#', '?' and everything else are encoded.
bool KeptInPath(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos;
}

std::wstring EncodedPath(std::wstring_view path) {
    std::wstring slashes(path);
    for (wchar_t& c : slashes)
        if (c == L'\\') c = L'/';
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring out;
    for (const char c : ToUtf8(slashes)) {
        if (KeptInPath(c)) {
            out += static_cast<wchar_t>(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += L'%';
            out += static_cast<wchar_t>(kHex[byte >> 4]);
            out += static_cast<wchar_t>(kHex[byte & 15]);
        }
    }
    return out;
}

}  // namespace

std::wstring FileUriOfPath(std::wstring_view address) {
    if (address.size() >= 3 && IsAsciiLetter(address[0]) && address[1] == L':' &&
        IsSeparator(address[2]))
        return L"file:///" + EncodedPath(address);
    if (address.size() > 2 && address[0] == L'\\' && address[1] == L'\\' &&
        !IsSeparator(address[2]))
        return L"file://" + EncodedPath(address.substr(2));
    // "//host/..." is an address without its scheme, not a path.
    if (!address.empty() && address[0] == L'/' && (address.size() == 1 || address[1] != L'/'))
        return L"file://" + EncodedPath(address);
    return std::wstring(address);
}

}  // namespace win
