#include "launcher/address_rules.h"

namespace {

// True when `address` starts with `prefix` (lower case ASCII), ignoring the letter case.
bool StartsWithIgnoringCase(const CString& address, const wchar_t* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= address.size()) return false;
        wchar_t c = address[i];
        if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsWebAddress(const CString& address) {
    return StartsWithIgnoringCase(address, L"http://") ||
           StartsWithIgnoringCase(address, L"https://");
}

bool IsLinkAddress(const CString& address) {
    return IsWebAddress(address) || StartsWithIgnoringCase(address, L"mailto:");
}
