/*
 * Tests the profile-file reader at two levels. The table, UTF-16 and random-byte tests feed byte
 * strings straight to win::FindProfileValue, which returns nullopt when the section or key is
 * absent. The PrivateProfileFile fixture writes real files into a fresh temporary directory and
 * reads them back through GetPrivateProfileStringW, which falls back to the caller's default. Its
 * Get helper checks every call for a write past the buffer and for a count that disagrees with the
 * terminated text. TearDown gives the owner full rights on the directory back before removing it,
 * so tests may lock files inside it.
 */
#include "platform/core/private_profile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/text_encoding.h"
#include "temp_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// One table row for FindProfileValue; an expected of nullopt means "not found", which the table
// keeps apart from an empty string (see the "empty value is found" row).
struct LookupCase {
    const char* name;
    std::string file;
    std::wstring section;
    std::wstring key;
    std::optional<std::wstring> expected;
};

TEST(PrivateProfileParse, SyntaxTable) {
    // Shared input holding an ordinary value, a value that is literally "error" and an empty
    // value, so rows can tell a found empty string from a missing key.
    const std::string basic = "[Game]\nserver=eu1\nerror=error\nempty=\n";
    // The rows fix the parser's rules. Blanks and tabs around header names, keys and values are
    // trimmed, but the caller's section and key are not. One matching pair of enclosing quotes is
    // removed after trimming, keeping blanks inside them. A line is a comment only when its first
    // non-blank is ';', so '#' and an inline ';' are plain text. The first matching section and
    // key win, and a later repeat of the section is never searched. CR, LF and CRLF end a line,
    // and NUL ends its content. Names fold case beyond ASCII.
    const LookupCase cases[] = {
        {"plain value", basic, L"Game", L"server", L"eu1"},
        {"missing section", basic, L"Other", L"server", std::nullopt},
        {"missing key", basic, L"Game", L"port", std::nullopt},
        {"empty value is found", basic, L"Game", L"empty", L""},
        {"'error' passes through", basic, L"Game", L"error", L"error"},
        {"case-blind names", basic, L"gAME", L"SERVER", L"eu1"},
        {"caller names not trimmed", basic, L" Game", L"server", std::nullopt},
        {"blanks trimmed", "  [ \tGame  ]  \n \t server \t=  eu 1 \t\n", L"Game", L"server",
         L"eu 1"},
        {"double quotes removed", "[s]\nk=  \" a b \"  \n", L"s", L"k", L" a b "},
        {"single quotes removed", "[s]\nk='x'\n", L"s", L"k", L"x"},
        {"only one pair removed", "[s]\nk=\"'x'\"\n", L"s", L"k", L"'x'"},
        {"empty quotes", "[s]\nk=\"\"\n", L"s", L"k", L""},
        {"mismatched quotes kept", "[s]\nk=\"x'\n", L"s", L"k", L"\"x'"},
        {"lone quote kept", "[s]\nk=\"\n", L"s", L"k", L"\""},
        {"inner quotes kept", "[s]\nk=a \"b\" c\n", L"s", L"k", L"a \"b\" c"},
        {"semicolon line is comment", "[s]\n  ;k=1\nk=2\n", L"s", L"k", L"2"},
        {"commented section header", ";[s]\nk=1\n[s]\nk=2\n", L"s", L"k", L"2"},
        {"inline semicolon is value", "[s]\nk=1 ; note\n", L"s", L"k", L"1 ; note"},
        {"hash is not a comment", "[s]\n#k=1\n", L"s", L"#k", L"1"},
        {"hash line does not hide key", "[s]\n# k=1\nk=2\n", L"s", L"k", L"2"},
        {"value keeps later equals", "[s]\nk=a=b\n", L"s", L"k", L"a=b"},
        {"first repeated key wins", "[s]\nk=1\nK=2\n", L"s", L"k", L"1"},
        {"first section wins", "[s]\nk=1\n[s]\nk=2\n", L"s", L"k", L"1"},
        {"repeated section not searched", "[s]\na=1\n[t]\n[S]\nk=2\n", L"s", L"k", std::nullopt},
        {"key of next section not leaked", "[s]\na=1\n[t]\nk=2\n", L"s", L"k", std::nullopt},
        {"line without equals ignored", "[s]\nk\nk = v\n", L"s", L"k", L"v"},
        {"lines before a section ignored", "k=0\n[s]\nk=1\n", L"s", L"k", L"1"},
        {"nothing before a section found", "k=0\n", L"", L"k", std::nullopt},
        {"text after header ignored", "[s] ; main\nk=1\n", L"s", L"k", L"1"},
        {"unclosed header ignored", "[s]\n[broken\nk=1\n", L"s", L"k", L"1"},
        {"empty section name", "[]\nk=1\n", L"", L"k", L"1"},
        {"CRLF", "[s]\r\nk=v\r\nj=w\r\n", L"s", L"j", L"w"},
        {"lone CR", "[s]\rk=v\rj=w", L"s", L"j", L"w"},
        {"mixed endings, no final newline", "[s]\r\n\rk=v\n\r\nj=w", L"s", L"j", L"w"},
        {"NUL ends line content", "[s]\nk=ab\0cd\nj=1\n"s, L"s", L"k", L"ab"},
        {"NUL line does not hide next", "[s]\n\0k=1\nk=2\n"s, L"s", L"k", L"2"},
        {"non-ASCII names fold", "[Straße]\n\xC3\x84RGER=1\n", L"STRAßE", L"\u00e4rger", L"1"},
        {"Cyrillic names fold", "[\xD0\x9C\xD0\x98\xD0\xA0]\nk=1\n", L"\u043c\u0438\u0440", L"K",
         L"1"},
        {"invalid UTF-8 in value",
         "[s]\nk=a\xFF"
         "b\n",
         L"s", L"k", L"a\uFFFDb"},
        {"UTF-8 BOM", "\xEF\xBB\xBF[s]\nk=\xE4\xB8\xAD\xE6\x96\x87\n", L"s", L"k", L"\u4e2d\u6587"},
        {"no BOM UTF-8", "[\xE9\x85\x8D\xE7\xBD\xAE]\nk=1\n", L"\u914d\u7f6e", L"k", L"1"},
        {"empty file", "", L"s", L"k", std::nullopt},
    };
    // The row's name is streamed into each failure so the failing row can be found in the loop
    // output.
    for (const auto& c : cases) {
        EXPECT_EQ(win::FindProfileValue(c.file, c.section, c.key), c.expected) << c.name;
    }
}

// Builds the byte image of a UTF-16 file: the BOM for the chosen order, then each code unit split
// into two bytes. For u'A' (0x0041) that gives 00 41 big-endian or 41 00 little-endian. Astral
// characters are already two surrogate units in a u16string, so they come out as four bytes.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        // u >> 8 keeps the high byte and u & 0xFF the low byte; the order of the two push_backs
        // below picks the endianness.
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

// Checks that the decoder chosen by the BOM gives the same result in both byte orders. It covers a
// surrogate pair in the value, blanks around '=', CRLF endings and case-blind lookup of "PORT"
// against "port".
TEST(PrivateProfileParse, Utf16WithBomBothByteOrders) {
    // Chinese section, key and value, an astral character, CRLF endings.
    const std::u16string text =
        u"[\u670d\u52a1\u5668]\r\n\u540d\u79f0 = \u4e2d\u6587\U0001F600\r\nport=1\r\n";
    // Each pass uses one byte order; "BE"/"LE" tags the failure message.
    for (bool be : {false, true}) {
        const std::string bytes = Utf16Bytes(text, be);
        EXPECT_EQ(win::FindProfileValue(bytes, L"\u670d\u52a1\u5668", L"\u540d\u79f0"),
                  L"\u4e2d\u6587\U0001F600")
            << (be ? "BE" : "LE");
        EXPECT_EQ(win::FindProfileValue(bytes, L"\u670d\u52a1\u5668", L"PORT"), L"1");
    }
    // An odd trailing byte and an unpaired surrogate degrade to U+FFFD without losing the rest.
    std::string bad = Utf16Bytes(
                          u"[s]\nk=a\xD800"
                          u"b\nj=2\n",
                          false) +
                      "\x41";
    // The unpaired high surrogate 0xD800 becomes one U+FFFD and the following 'b' is kept. The
    // extra 0x41 byte makes the length odd, and j on a later line is still found, so the odd byte
    // does not drop the text decoded before it.
    EXPECT_EQ(win::FindProfileValue(bad, L"s", L"k"), L"a\uFFFDb");
    EXPECT_EQ(win::FindProfileValue(bad, L"s", L"j"), L"2");
}

// Property test: whatever random input yields, a found value never contains CR, LF or NUL, because
// those bytes end a line before any value is cut out.
TEST(PrivateProfileParse, BinaryGarbageNeverYieldsLineBreaksOrNul) {
    // A fixed seed makes the 400 inputs the same on every run, so a failing round can be
    // reproduced by its number.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> byte(0, 255);
    // round % 5 cycles through no prefix, the UTF-8 BOM, both UTF-16 BOMs and an open [s] header,
    // so random content reaches each decoder path.
    const char* const prefixes[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "[s]\n"};
    for (int round = 0; round < 400; ++round) {
        std::string data = prefixes[round % 5];
        for (int i = 0; i < 512; ++i) {
            // Bias towards the syntax characters so sections and keys actually occur.
            const int b = byte(rng);
            // b below 40 (40 of 256 values) picks from the 13-element char array via b % 13. Index
            // 12 is the literal's terminating '\0', so NUL bytes are injected too. For example, b
            // = 13 gives index 0, '['.
            data.push_back(b < 40 ? "[]=\n\r;\"' s k"[b % 13] : static_cast<char>(b));
        }
        // Besides "k", a name with a leading blank and the empty name are looked up, since the
        // caller's names are used untrimmed.
        for (const wchar_t* key : {L"k", L" k", L""}) {
            const auto value = win::FindProfileValue(data, L"s", key);
            if (value) {
                // The explicit length 3 keeps the NUL in the search set; building the wstring from
                // the literal alone would stop at the NUL.
                EXPECT_EQ(value->find_first_of(std::wstring(L"\n\r\0", 3)), std::wstring::npos)
                    << "round " << round;
            }
        }
    }
}

// Fixture for file-based tests. Write creates a file and returns its wide path, PathOf only names
// a path, and Get calls GetPrivateProfileStringW with overrun checks.
class PrivateProfileFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string dir = testing_support::MakeTempDir("profile-test-");
        // MakeTempDir returns "" when no directory could be made; the assertion stops the test
        // before anything is written to an empty path.
        ASSERT_FALSE(dir.empty());
        dir_ = testing_support::FsPath(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The owner regains read, write and search rights on the directory before remove_all. The
        // error_code overloads keep a failed cleanup from throwing out of TearDown.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // Names are UTF-8.
    std::wstring Write(const std::string& name, const std::string& bytes) {
        // The UTF-8 name goes through FsPath so non-ASCII names become the right file-system path.
        const fs::path path = dir_ / testing_support::FsPath(name);
        // Binary mode writes CR, LF and raw bytes unchanged. The temporary stream is closed at the
        // end of the statement, so the file is complete before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return testing_support::WidePath(path);
    }
    // Names a path without creating anything; used for a missing file, a directory and a FIFO.
    std::wstring PathOf(const std::string& name) {
        return testing_support::WidePath(dir_ / testing_support::FsPath(name));
    }

    // What one call produced: the returned count and the buffer's text up to its first NUL.
    struct Result {
        uint32_t count;
        std::wstring text;
    };
    // The buffer is one slot longer than size and filled with '#', while the API is told only
    // size. For size 4, slots 0 to 3 may be written and slot 4 must stay '#'.
    static Result Get(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                      const wchar_t* def, uint32_t size = 256) {
        std::vector<wchar_t> buf(size + 1, L'#');
        const uint32_t n =
            GetPrivateProfileStringW(section, key, def, buf.data(), size, file.c_str());
        EXPECT_EQ(buf[size], L'#') << "wrote past size";
        // With size 0 no terminator may be written, so reading the buffer as a string would run
        // into the '#' fill; an empty text is returned instead.
        if (size == 0) {
            return {n, L""};
        }
        // The returned count must equal the length up to the written NUL, so it excludes the
        // terminator.
        EXPECT_EQ(std::wstring(buf.data()).size(), n) << "count must match the terminated string";
        return {n, buf.data()};
    }

    // Set in SetUp and removed with its contents in TearDown.
    fs::path dir_;
};

TEST_F(PrivateProfileFile, ValueOrDefault) {
    const std::wstring ini = Write("c.ini", "[Game]\nserver=eu1\nempty=\nerror=error\n");
    struct Case {
        const char* name;
        std::wstring file;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* def;
        std::wstring expected;
    };
    // A directory named like an ini file gives the "directory as file" row a path that exists but
    // is not a regular file.
    fs::create_directory(dir_ / "sub.ini");
#ifdef _WIN32
    // Windows has no FIFOs in the file system; a device that reads forever stands in.
    const std::wstring pipe = L"NUL";
#else
    // Opening a FIFO that has no writer can block, so this row would hang the test if the reader
    // waited on the open instead of falling back to the default.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.ini").c_str(), 0600), 0);  // must not block the open
    const std::wstring pipe = PathOf("pipe.ini");
#endif
    // Section and key match case-blind ("game"/"Server"). An empty value wins over the default. A
    // missing file, a directory, a FIFO, an empty path, or a null section or key all give the
    // default. A null default gives "". Trailing blanks of the default are dropped but leading
    // ones kept, so " d \t " returns " d".
    const Case cases[] = {
        {"found", ini, L"game", L"Server", L"dflt", L"eu1"},
        {"empty value beats default", ini, L"Game", L"empty", L"dflt", L""},
        {"error value", ini, L"Game", L"error", L"x", L"error"},
        {"no key", ini, L"Game", L"port", L"dflt", L"dflt"},
        {"no section", ini, L"Net", L"server", L"dflt", L"dflt"},
        {"missing file", PathOf("nope.ini"), L"Game", L"server", L"dflt", L"dflt"},
        {"directory as file", PathOf("sub.ini"), L"Game", L"server", L"dflt", L"dflt"},
        {"FIFO as file", pipe, L"Game", L"server", L"dflt", L"dflt"},
        {"empty path", L"", L"Game", L"server", L"dflt", L"dflt"},
        {"null default", ini, L"Game", L"port", nullptr, L""},
        {"default trailing blanks dropped", ini, L"Game", L"port", L" d \t ", L" d"},
        {"null section", ini, nullptr, L"server", L"dflt", L"dflt"},
        {"null key", ini, L"Game", nullptr, L"dflt", L"dflt"},
    };
    // The count is checked against the expected length too, so "dflt" must come back with 4.
    for (const auto& c : cases) {
        const Result r = Get(c.file, c.section, c.key, c.def);
        EXPECT_EQ(r.text, c.expected) << c.name;
        EXPECT_EQ(r.count, c.expected.size()) << c.name;
    }
}

TEST_F(PrivateProfileFile, TruncatesToBufferAndAlwaysTerminates) {
    // Lengths 511 and 512 straddle a 512-slot buffer, which holds at most 511 characters plus the
    // terminator.
    const std::wstring v511(511, L'a'), v512(512, L'b');
    const std::wstring ini =
        Write("t.ini", "[s]\nv511=" + win::ToUtf8(v511) + "\nv512=" + win::ToUtf8(v512) + "\n");
    struct Case {
        const char* name;
        const wchar_t* key;
        const wchar_t* def;
        uint32_t size;
        std::wstring expected;
    };
    // A buffer of size n returns at most n - 1 characters. So size 1 gives "", and the default is
    // cut the same way: "defaultvalue" in 4 slots is "def", while "abc" just fits (3 + 1 = 4).
    const Case cases[] = {
        {"511 fits in 512", L"v511", L"", 512, v511},
        {"512 cut to 511", L"v512", L"", 512, v512.substr(0, 511)},
        {"511 cut to 510", L"v511", L"", 511, v511.substr(0, 510)},
        {"size 1 gives empty", L"v511", L"", 1, L""},
        {"default truncated too", L"none", L"defaultvalue", 4, L"def"},
        {"default fits exactly", L"none", L"abc", 4, L"abc"},
    };
    for (const auto& c : cases) {
        const Result r = Get(ini, L"s", c.key, c.def, c.size);
        EXPECT_EQ(r.text, c.expected) << c.name;
        EXPECT_EQ(r.count, c.expected.size()) << c.name;
    }

    // size 0 returns 0 and leaves the buffer alone.
    wchar_t untouched[2] = {L'x', L'y'};
    // With size 0 the call returns 0 and writes nothing, shown by 'x' still being in place.
    EXPECT_EQ(GetPrivateProfileStringW(L"s", L"v511", L"d", untouched, 0, ini.c_str()), 0u);
    EXPECT_EQ(untouched[0], L'x');
    // A null buffer with a nonzero size also returns 0.
    EXPECT_EQ(GetPrivateProfileStringW(L"s", L"v511", L"d", nullptr, 16, ini.c_str()), 0u);
}

TEST_F(PrivateProfileFile, HugeLineAndOversizedFile) {
    // A 10 MB value is read whole and then cut by the caller's buffer; the next key still works.
    std::string big = "[s]\nbig=";
    // 10 << 20 is 10,485,760 bytes of 'z' on a single line.
    big.append(10 << 20, 'z');
    big += "\r\nafter=ok\r\n";
    const std::wstring ini = Write("big.ini", big);
    // Eight slots hold seven characters plus the terminator.
    EXPECT_EQ(Get(ini, L"s", L"big", L"d", 8).text, L"zzzzzzz");
    // The CRLF after the long line still ends it, so the next key is found.
    EXPECT_EQ(Get(ini, L"s", L"after", L"d").text, L"ok");

    // Over the cap the file counts as unreadable, even though the key is right at the start.
    // A sparse file keeps this cheap on disk.
    const std::wstring huge = Write("huge.ini", "[s]\nk=v\n");
    // resize_file pads with zero bytes; one byte over kMaxProfileFileBytes makes the file count as
    // unreadable, so the default is returned.
    fs::resize_file(dir_ / "huge.ini", win::kMaxProfileFileBytes + 1);
    EXPECT_EQ(Get(huge, L"s", L"k", L"dflt").text, L"dflt");
    // At exactly the cap the file is read again, so the limit is inclusive, and the zero padding
    // after "k=v\n" does not hide the key.
    fs::resize_file(dir_ / "huge.ini", win::kMaxProfileFileBytes);
    EXPECT_EQ(Get(huge, L"s", L"k", L"dflt").text, L"v");
}

TEST_F(PrivateProfileFile, EncodingsAndNonAsciiPath) {
    const std::wstring le = Write("\xE9\x85\x8D\xE7\xBD\xAE-le.ini",  // 配置-le.ini
                                  Utf16Bytes(u"[\u8bbe\u7f6e]\r\nname=\u4e2d\u6587\r\n", false));
    // The last 9 wide characters are the two CJK characters plus "-le.ini" (7), showing that the
    // UTF-8 name survives FsPath and WidePath.
    EXPECT_EQ(le.substr(le.size() - 9), L"\u914d\u7f6e-le.ini");
    // "NAME" finds the stored "name": case folding also applies after UTF-16LE decoding.
    EXPECT_EQ(Get(le, L"\u8bbe\u7f6e", L"NAME", L"d").text, L"\u4e2d\u6587");

    // Big-endian with LF-only endings, where the test above used CRLF.
    const std::wstring be =
        Write("be.ini", Utf16Bytes(u"[\u8bbe\u7f6e]\nname=\u4e2d\u6587\n", true));
    EXPECT_EQ(Get(be, L"\u8bbe\u7f6e", L"name", L"d").text, L"\u4e2d\u6587");

    const std::wstring bom = Write("bom.ini", "\xEF\xBB\xBF[s]\r\nk=\xE4\xB8\xAD\r\n");
    EXPECT_EQ(Get(bom, L"s", L"k", L"d").text, L"\u4e2d");

    std::string garbage;
    std::mt19937 rng(7);
    for (int i = 0; i < 4096; ++i) {
        // rng() yields a 32-bit value; the cast keeps its low byte.
        garbage.push_back(static_cast<char>(rng()));
    }
    const std::wstring bin = Write("bin.ini", garbage);
    // The expectation rests on the fixed seed 7 producing bytes from which no [s] section with key
    // k is parsed.
    EXPECT_EQ(Get(bin, L"s", L"k", L"dflt").text, L"dflt");
}

TEST_F(PrivateProfileFile, UnreadableFileGivesDefault) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits: Windows guards files with ACLs, which std::filesystem "
                    "cannot take away";
#else
    // Root ignores permission bits, so the file would be read and the default check would fail for
    // an unrelated reason.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads mode-000 files anyway";
    }
    const std::wstring ini = Write("locked.ini", "[s]\nk=v\n");
    // With all permission bits removed the open fails. TearDown can still delete the file, because
    // removing it needs write permission on the directory, not on the file.
    fs::permissions(dir_ / "locked.ini", fs::perms::none);
    EXPECT_EQ(Get(ini, L"s", L"k", L"dflt").text, L"dflt");
#endif
}

}  // namespace
