#include "launcher/address_rules.h"

#include <string_view>

#include "platform/core/ascii_case.h"

namespace {

// True when `address` starts with `prefix` (lower-case ASCII), in any ASCII letter case.
bool StartsWithIgnoringCase(const CString& address, std::wstring_view prefix) {
    return address.size() >= prefix.size() &&
           win::SameAsciiName(std::wstring_view(address).substr(0, prefix.size()), prefix);
}

}  // namespace

const wchar_t* const kWebAddressPrefixes[] = {L"http://", L"https://", nullptr};

bool IsWebAddress(const CString& address) {
    for (auto prefix = kWebAddressPrefixes; *prefix; ++prefix)
        if (StartsWithIgnoringCase(address, *prefix)) return true;
    return false;
}

bool IsLinkAddress(const CString& address) {
    return IsWebAddress(address) || StartsWithIgnoringCase(address, L"mailto:");
}
