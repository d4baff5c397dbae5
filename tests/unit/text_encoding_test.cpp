/*
 * Checks the text converters against fixed expectations: win::ToUtf8 and win::FromUtf8, plus
 * win::FromUtf16 taking either raw bytes with a byte-order flag or a u16string_view. Cases cover
 * round trips across all planes, independence from the C locale, and U+FFFD for malformed input in
 * both directions. The byte form of FromUtf16 is fed the same bad units as the u16 form and must
 * agree with it. The last test checks that win::ParseJson turns JSON string literals into the same
 * replaced text and yields no string for malformed literals.
 */
#include "platform/core/text_encoding.h"
#include "platform/core/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// U+FFFD, the replacement character; expected strings are built from it.
constexpr wchar_t kFffd = 0xFFFD;

TEST(TextEncoding, Utf8RoundTripsAllPlanes) {
    // ASCII, Latin-1, CJK, and astral characters (emoji, CJK Extension B), plus the plane edges.
    const std::wstring text = L"Az\u00e9\u4e2d\u6587\U0001F600\U00020000\uFFFF\U0010FFFF";
    const std::string utf8 =
        "Az\xC3\xA9\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80\xF0\xA0\x80\x80\xEF\xBF\xBF"
        "\xF4\x8F\xBF\xBF";
    EXPECT_EQ(win::ToUtf8(text), utf8);
    EXPECT_EQ(win::FromUtf8(utf8), text);
    // An empty string converts to an empty string both ways.
    EXPECT_EQ(win::FromUtf8(win::ToUtf8(L"")), L"");
}

TEST(TextEncoding, ResultDoesNotDependOnLocale) {
    // mbstowcs would fail on non-ASCII under the C locale; the converters must not care.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // setlocale may return null. The name is copied because the next setlocale call may overwrite
    // the returned buffer.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(win::FromUtf8("\xE4\xB8\xAD"), L"\u4e2d");
    EXPECT_EQ(win::ToUtf8(L"\u4e2d"), "\xE4\xB8\xAD");
    // Restores the previous locale so later tests are unaffected.
    std::setlocale(LC_ALL, saved.c_str());
}

// One U+FFFD per maximal subpart. "\xE4\xB8" is a valid prefix cut short, so it gives one. In
// "\xE0\x80\xAF" the lead E0 cannot be followed by 80, so each of the three bytes is replaced
// alone. In the 4-byte row, F0 9F 98 is one subpart, then the 3-byte character after it still
// decodes.
TEST(TextEncoding, InvalidUtf8BecomesReplacementPerMaximalSubpart) {
    struct Case {
        const char* name;
        std::string in;
        std::wstring out;
    };
    const std::wstring r(1, kFffd);
    const Case cases[] = {
        {"lone continuation", "a\x80z", L"a" + r + L"z"},
        {"invalid leads C0/C1/F5/FF", "\xC0\xC1\xF5\xFF", std::wstring(4, kFffd)},
        {"overlong 2-byte slash", "\xC0\xAF", std::wstring(2, kFffd)},
        {"overlong 3-byte", "\xE0\x80\xAF", std::wstring(3, kFffd)},
        {"encoded surrogate", "\xED\xA0\x80", std::wstring(3, kFffd)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::wstring(4, kFffd)},
        {"truncated at end", "x\xE4\xB8", L"x" + r},
        {"truncated before ASCII",
         "\xE4\xB8"
         "A",
         r + L"A"},
        {"truncated 4-byte then valid", "\xF0\x9F\x98\xE4\xB8\xAD", r + L"\u4e2d"},
        {"embedded NUL kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::FromUtf8(c.in), c.out) << c.name;
    }
}

// Each wide char that is not a Unicode scalar value becomes the three-byte U+FFFD sequence: two
// before 'b' (0xDFFF, and 0xD800 followed by 'b'), and three after it.
TEST(TextEncoding, ToUtf8ReplacesNonScalarWideChars) {
    std::wstring in = L"a";
    in.push_back(static_cast<wchar_t>(0xDFFF));  // lone low surrogate
    in.push_back(static_cast<wchar_t>(0xD800));  // high surrogate not followed by a low one
    in.push_back(L'b');
    // A 4-byte wchar_t holds UTF-32, where 0x110000 and -1 are out of range; a 2-byte wchar_t
    // takes the UTF-16 branch.
    if constexpr (sizeof(wchar_t) == 4) {
        in.push_back(static_cast<wchar_t>(0x110000));
        in.push_back(static_cast<wchar_t>(-1));
    } else {
        // UTF-16: two high surrogates in a row; each lacks its low half.
        in.push_back(static_cast<wchar_t>(0xDBFF));
        in.push_back(static_cast<wchar_t>(0xDBFF));
    }
    in.push_back(static_cast<wchar_t>(0xD800));  // high surrogate at the very end
    EXPECT_EQ(win::ToUtf8(in),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Eight bytes are four units: 4E2D, the pair D83D DE00, and 0041, written low byte first in le and
// high byte first in be.
TEST(TextEncoding, Utf16BothByteOrdersWithSurrogatePairs) {
    // "中" U+4E2D, U+1F600 as D83D DE00.
    const std::string le(
        "\x2D\x4E\x3D\xD8\x00\xDE"
        "A\0",
        8);
    const std::string be("\x4E\x2D\xD8\x3D\xDE\x00\0A", 8);
    const std::wstring expected = L"\u4e2d\U0001F600A";
    EXPECT_EQ(win::FromUtf16(le, false), expected);
    EXPECT_EQ(win::FromUtf16(be, true), expected);
    EXPECT_EQ(win::FromUtf16(std::u16string_view(u"\u4e2d\U0001F600A")), expected);
}

// A high surrogate without its low half becomes U+FFFD, and the next unit is decoded on its own.
// In "two highs then low" the first D83D is replaced and the second pairs with DE00.
TEST(TextEncoding, BadUtf16BecomesReplacement) {
    struct Case {
        const char* name;
        std::u16string in;
        std::wstring out;
    };
    const std::wstring r(1, kFffd);
    const Case cases[] = {
        {"lone high at end", u"a\xD83D", L"a" + r},
        {"lone low", u"\xDE00z", r + L"z"},
        {"high then non-low keeps the next char", u"\xD83Dz", r + L"z"},
        {"two highs then low", u"\xD83D\xD83D\xDE00", r + L"\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::FromUtf16(std::u16string_view(c.in)), c.out) << c.name;
        // Same through the byte decoder.
        std::string bytes;
        // Bytes are laid out little-endian by hand, so the byte decoder sees exactly the same
        // units.
        for (char16_t u : c.in) {
            bytes.push_back(static_cast<char>(u & 0xFF));
            bytes.push_back(static_cast<char>(u >> 8));
        }
        EXPECT_EQ(win::FromUtf16(bytes, false), c.out) << c.name << " (bytes)";
    }
    // Three bytes: "A\0" forms 'A', and the lone trailing 'B' byte becomes one U+FFFD.
    EXPECT_EQ(win::FromUtf16(std::string("A\0B", 3), false), L"A" + r) << "odd trailing byte";
}

}  // namespace

// Script text leaves the engine as JSON: lone surrogates become U+FFFD and the rest is kept; a
// malformed literal is refused (here: no text).
TEST(TextEncoding, JsonStringLiterals) {
    struct Row {
        const char* literal;
        std::wstring text;
    };
    // Built from UTF-8, so the expected text matches whether wchar_t holds the emoji as one unit
    // or as a surrogate pair.
    const std::wstring smile = win::FromUtf8("\xF0\x9F\x98\x80");
    const Row rows[] = {
        {R"("X\ud800YZ\udc00W")", L"X\uFFFDYZ\uFFFDW"},
        {R"("\ud83d\ude00 and \uD83D\uDE00")", smile + L" and " + smile},
        {"\"\xE9\xBE\x99 \xF0\x9F\x98\x80\"", L"\u9F99 " + smile},
        {R"("\"\\\/\b\f\n\r\t")", L"\"\\/\b\f\n\r\t"},
        {R"("\u0000a")", std::wstring(1, L'\0') + L"a"},
        {R"("\ud800")", L"\uFFFD"},
        {R"("\udc00\ud800x")", L"\uFFFD\uFFFDx"},
        {R"("\ud800\u0041")", L"\uFFFDA"},
        {R"("\x\u12")", L""},
        {"\"a\xFF"
         "b\"",
         L"a\uFFFDb"},
        {R"("trailing\")", L""},
        {R"("")", L""},
        {"not quoted", L""},
        {"\"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.literal);
        const std::optional<win::Json> value = win::ParseJson(row.literal);
        // A failed parse or a non-string value is compared as L"", the same text as the empty
        // literal row.
        EXPECT_EQ(value && value->type == win::Json::Type::String ? value->string : L"", row.text);
    }
}
