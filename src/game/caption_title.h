#pragma once
// The title as the game window's caption shows it, before the key hint.
#include <cstddef>
#include <string>
#include <type_traits>

inline constexpr std::size_t kMaxCaptionTitle = 256;

namespace caption_detail {

// What a title may not bring into the caption.
constexpr bool IsRemoved(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;       // C0, DEL and C1 controls
    if (c == 0x061C || c == 0x200E || c == 0x200F) return true;  // direction marks
    if (c >= 0x202A && c <= 0x202E) return true;                 // embeddings and overrides
    if (c >= 0x2066 && c <= 0x2069) return true;                 // isolates
    return c == 0x2028 || c == 0x2029;                           // line and paragraph breaks
}

}  // namespace caption_detail

// `title` without control characters (C0, DEL, C1), bidirectional controls or line and
// paragraph separators, so it can neither reorder nor break the hint after it, and cut after
// kMaxCaptionTitle code points, so a huge title cannot make the window system refuse the
// caption. Works on UTF-32 and UTF-16 units alike (wchar_t is either): a surrogate pair counts
// as one code point and is never split; a lone surrogate becomes U+FFFD.
template <class Char>
std::basic_string<Char> CaptionTitle(const std::basic_string<Char>& title) {
    using Unit = std::make_unsigned_t<Char>;
    auto at = [&](std::size_t i) { return static_cast<char32_t>(static_cast<Unit>(title[i])); };
    std::basic_string<Char> out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < title.size() && kept < kMaxCaptionTitle;) {
        char32_t c = at(i);
        std::size_t units = 1;
        if (sizeof(Char) == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < title.size() &&
            at(i + 1) >= 0xDC00 && at(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (at(i + 1) - 0xDC00);
            units = 2;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A lone surrogate is no character: the window system would cut the caption there.
            out.push_back(static_cast<Char>(0xFFFD));
            ++kept;
        } else if (!caption_detail::IsRemoved(c)) {
            out.append(title, i, units);
            ++kept;
        }
        i += units;
    }
    return out;
}
