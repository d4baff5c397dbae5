/*
 * Converts between wide strings and UTF-8 or UTF-16 bytes, turning anything ill-formed into
 * U+FFFD. Decoding runs through the step decoders: FromUtf8 and the byte form of FromUtf16 call
 * DecodeUtf8At or DecodeUtf16At in a loop, and each result goes to AppendWide. AppendWide emits
 * one unit or a surrogate pair depending on the width of wchar_t. ToUtf8 runs the other way,
 * joining surrogate pairs first and encoding each code point with AppendUtf8. The surrogate
 * helpers serve both directions.
 */
#include "platform/core/text_encoding.h"

#include <cstdint>

namespace win {
namespace {

// True for 0..0x10FFFF outside the surrogate block D800..DFFF.
bool IsScalarValue(uint32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Emits 1 to 4 bytes by magnitude. For example, U+00E9 is below 0x800, so it gives 0xC0|(0xE9>>6)
// = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (!IsScalarValue(cp)) {
        cp = kReplacementChar;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The caller must ensure pos+1 is inside bytes. For example, the bytes 41 00 read little-endian
// give 0x0041.
uint16_t Utf16UnitAt(std::string_view bytes, std::size_t pos, bool bigEndian) {
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    const auto b1 = static_cast<unsigned char>(bytes[pos + 1]);
    return bigEndian ? static_cast<uint16_t>((b0 << 8) | b1)
                     : static_cast<uint16_t>((b1 << 8) | b0);
}

bool IsHighSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Both arguments must already be checked as high and low surrogates. For example, D83D and DE00
// give 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
char32_t CombineSurrogates(uint32_t high, uint32_t low) {
    return static_cast<char32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
}

}  // namespace

// Where wchar_t has 32 bits, every scalar value is one unit.
void AppendWide(std::wstring& out, char32_t cp) {
    if (!IsScalarValue(cp)) {
        cp = kReplacementChar;
    }
    if constexpr (sizeof(wchar_t) == 2) {
        // For example, 0x1F600 minus 0x10000 is 0xF600, which gives the high unit D800+0x3D = D83D
        // and the low unit DC00+0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(cp));
}

// The caller must ensure pos < bytes.size(). Lead bytes 0x80..0xC1 and 0xF5..0xFF take the final
// else branch.
char32_t DecodeUtf8At(std::string_view bytes, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    // The allowed range of the second byte depends on the lead; this is what rules out overlong
    // forms, encoded surrogates and values above U+10FFFF without decoding them first.
    int trail;
    // These bounds apply to the first trailing byte only; the loop resets them to 80..BF after it.
    unsigned char lo = 0x80, hi = 0xBF;
    uint32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        cp = lead & 0x0F;
        // E0 needs A0 or more, which excludes overlong forms below U+0800. ED allows at most 9F,
        // which excludes D800..DFFF.
        if (lead == 0xE0) {
            lo = 0xA0;
        } else if (lead == 0xED) {
            hi = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        cp = lead & 0x07;
        // F0 needs 90 or more, which excludes values below U+10000. F4 allows at most 8F, which
        // excludes values above U+10FFFF.
        if (lead == 0xF0) {
            lo = 0x90;
        } else if (lead == 0xF4) {
            hi = 0x8F;
        }
    } else {
        // An invalid lead costs exactly one byte and one U+FFFD.
        return kReplacementChar;
    }
    for (int i = 0; i < trail; ++i) {
        // A sequence cut off by the end of the buffer yields a single U+FFFD, and the bytes
        // already consumed are not decoded again.
        if (pos >= bytes.size()) {
            return kReplacementChar;
        }
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (b < lo || b > hi) {
            // Leave the offending byte for the next call: it may start a valid sequence.
            return kReplacementChar;
        }
        // For example, E2 82 AC gives 2, then (2<<6)|2 = 0x82, then (0x82<<6)|0x2C = 0x20AC. By
        // contrast, E2 82 41 stops at 41, returns U+FFFD, and the next call returns 'A'.
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
        lo = 0x80;
        hi = 0xBF;
    }
    return static_cast<char32_t>(cp);
}

char32_t DecodeUtf16At(std::string_view bytes, std::size_t& pos, bool bigEndian) {
    // Given pos < size, a single remaining byte is consumed whole, so the caller's loop ends.
    if (bytes.size() - pos < 2) {
        pos = bytes.size();
        return kReplacementChar;
    }
    const uint16_t unit = Utf16UnitAt(bytes, pos, bigEndian);
    pos += 2;
    // A lone low surrogate still consumes its two bytes.
    if (IsLowSurrogate(unit)) {
        return kReplacementChar;
    }
    if (!IsHighSurrogate(unit)) {
        return unit;
    }
    // A high surrogate at the end of the buffer keeps only its own two bytes consumed.
    if (bytes.size() - pos < 2) {
        return kReplacementChar;
    }
    const uint16_t next = Utf16UnitAt(bytes, pos, bigEndian);
    if (!IsLowSurrogate(next)) {
        return kReplacementChar;  // the next unit is decoded on its own
    }
    pos += 2;
    return CombineSurrogates(unit, next);
}

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    // Each wide unit yields at least one byte, so the input size is a lower bound on the output.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            // A pair is one code point; a lone surrogate falls to U+FFFD in AppendUtf8.
            c &= 0xFFFF;
            if (IsHighSurrogate(c) && i + 1 < text.size() &&
                IsLowSurrogate(static_cast<uint16_t>(text[i + 1]))) {
                c = CombineSurrogates(c, static_cast<uint16_t>(text[++i]));
            }
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::wstring FromUtf8(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    // Every call advances pos by at least one byte, so the loop terminates.
    while (pos < bytes.size()) {
        AppendWide(out, DecodeUtf8At(bytes, pos));
    }
    return out;
}

std::wstring FromUtf16(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const uint16_t unit = units[i];
        // A pair is combined only when the low unit directly follows. A high unit followed by
        // anything else goes to AppendWide alone.
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendWide(out, CombineSurrogates(unit, units[i + 1]));
            ++i;
        } else {
            AppendWide(out, unit);  // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

std::wstring FromUtf16(std::string_view bytes, bool bigEndian) {
    std::wstring out;
    // One unit per two bytes, plus one for a dangling odd byte.
    out.reserve(bytes.size() / 2 + 1);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        AppendWide(out, DecodeUtf16At(bytes, pos, bigEndian));
    }
    return out;
}

}  // namespace win
