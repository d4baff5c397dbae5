#include "platform/win/json_string.h"

#include "platform/win/text_encoding.h"

namespace win {
namespace {

// The four hex digits at `pos`, or -1.
long HexUnit(std::string_view s, std::size_t pos) {
    if (pos + 4 > s.size()) return -1;
    long value = 0;
    for (std::size_t i = pos; i < pos + 4; ++i) {
        const char c = s[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

std::wstring FromJsonString(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return {};
    const std::string_view s = literal.substr(1, literal.size() - 2);
    std::wstring out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (s[pos] != '\\') {
            AppendWide(out, DecodeUtf8At(s, pos));
            continue;
        }
        if (pos + 1 >= s.size()) {
            out.push_back(static_cast<wchar_t>(kReplacementChar));
            break;
        }
        const char e = s[pos + 1];
        pos += 2;
        switch (e) {
            case '"':
                out.push_back(L'"');
                continue;
            case '\\':
                out.push_back(L'\\');
                continue;
            case '/':
                out.push_back(L'/');
                continue;
            case 'b':
                out.push_back(L'\b');
                continue;
            case 'f':
                out.push_back(L'\f');
                continue;
            case 'n':
                out.push_back(L'\n');
                continue;
            case 'r':
                out.push_back(L'\r');
                continue;
            case 't':
                out.push_back(L'\t');
                continue;
            case 'u':
                break;
            default:
                out.push_back(static_cast<wchar_t>(kReplacementChar));
                continue;
        }
        const long unit = HexUnit(s, pos);
        if (unit < 0) {
            out.push_back(static_cast<wchar_t>(kReplacementChar));
            continue;
        }
        pos += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF && pos + 6 <= s.size() && s[pos] == '\\' &&
            s[pos + 1] == 'u') {
            const long low = HexUnit(s, pos + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendWide(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                pos += 6;
                continue;
            }
        }
        // Surrogates left over here are lone: AppendWide makes them U+FFFD.
        AppendWide(out, static_cast<char32_t>(unit));
    }
    return out;
}

}  // namespace win
