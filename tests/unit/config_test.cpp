// config.ini beside the executable: where it is looked for, what a read gives back, and the
// built-in defaults that replace the "missing" sentinel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/config.h"
#include "app_fixture.h"

namespace {

// The five keys, in the order the defaults test pairs with its paths array: kKeys[i] goes with
// paths[i].
const wchar_t* const kKeys[] = {L"client_web", L"home_url", L"recharge_url", L"service_url",
                                L"forum_url"};

class ConfigTest : public ::testing::Test {
  protected:
    // If the directory could not be made, MakeModuleDir sets no override and reads would fall back
    // to the real executable's directory, so the test stops here.
    void SetUp() override {
        dir_ = testing_support::MakeModuleDir();
        ASSERT_FALSE(dir_.empty());
    }
    // Only config.ini and the directory itself are removed, so a test that makes subfolders must
    // remove them itself.
    void TearDown() override { testing_support::RemoveModuleDir(dir_); }
    std::string File() const { return dir_ + "/config.ini"; }
    void Write(const std::string& text) { testing_support::WriteFile(File(), text); }
    std::string dir_;
};

TEST_F(ConfigTest, ModuleDirectoryIsExecutablesDirectoryWithSeparator) {
    // The override names a file "nebrisk" inside dir_, so the directory comes back as dir_ plus a
    // trailing "/".
    EXPECT_EQ(GetModuleDirectory(), win::FromUtf8(dir_) + L"/");

    // Without an override: the directory of the test executable itself, as the system
    // names it apart from the code under test.
    win::SetModulePathForTesting(L"");
#ifdef _WIN32
    // _wpgmptr is the CRT's full path of the running executable.
    const std::wstring path = _wpgmptr;
    const wchar_t separator = L'\\';
#else
    // On Linux, the /proc/self/exe link resolves to the running executable's path.
    const std::wstring path =
        testing_support::WidePath(std::filesystem::read_symlink("/proc/self/exe"));
    const wchar_t separator = L'/';
#endif
    ASSERT_FALSE(path.empty());
    // Keeps everything up to and including the last separator, e.g. "/tmp/b/unit_tests" gives
    // "/tmp/b/".
    const std::wstring expected = path.substr(0, path.rfind(separator) + 1);
    CString dir = GetModuleDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), separator);
    EXPECT_EQ(dir, expected);
}

// An executable deep in folders (a path far beyond 260 characters) reads its own config.ini,
// not the one of a folder above it.
TEST_F(ConfigTest, LongExecutablePathReadsTheConfigBesideIt) {
    // Three folders of 100 characters each, plus dir_, take the deep path well past 260
    // characters.
    const std::string parent = dir_ + "/" + std::string(100, 'p') + "/" + std::string(100, 'q');
    const std::string deep = parent + "/" + std::string(100, 'r');
    std::error_code ec;
    std::filesystem::create_directories(testing_support::FsPath(deep), ec);
    ASSERT_FALSE(ec) << ec.message();
    // A decoy one level up: a lookup that cut the long path short would read "decoy" instead of
    // "own".
    testing_support::WriteFile(parent + "/config.ini", "[tova]\nhome_url=http://decoy.example/\n");
    testing_support::WriteFile(deep + "/config.ini", "[tova]\nhome_url=http://own.example/\n");
    win::SetModulePathForTesting(win::FromUtf8(deep) + L"/nebrisk");
    EXPECT_EQ(GetModuleDirectory(), win::FromUtf8(deep) + L"/");
    EXPECT_EQ(ReadConfigValue(L"home_url"), L"http://own.example/");
    // TearDown does not remove nested folders, so the whole 'p' tree goes here.
    std::filesystem::remove_all(testing_support::FsPath(dir_ + "/" + std::string(100, 'p')), ec);
}

TEST_F(ConfigTest, DefaultsArePlainHttpOnFiveHostsWithTheirPaths) {
    // paths[i] is the path expected after the host in the default for kKeys[i].
    const wchar_t* const paths[] = {L"/embed/3426/", L"/", L"/3372.htm", L"/faq/",
                                    L"/forum-870-1.html"};
    std::set<std::wstring> hosts;
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(kKeys[i])));
        // No file at all: the sentinel, then the default.
        EXPECT_EQ(ReadConfigValue(kKeys[i]), L"error");
        CString value = ReadConfigValueOrDefault(kKeys[i]);
        EXPECT_EQ(value, BuiltInDefault(kKeys[i]));
        const std::wstring scheme = L"http://";
        ASSERT_EQ(value.compare(0, scheme.size(), scheme), 0) << "not plain http";
        auto slash = value.find(L'/', scheme.size());
        ASSERT_NE(slash, std::wstring::npos);
        std::wstring host = value.substr(scheme.size(), slash - scheme.size());
        EXPECT_FALSE(host.empty());
        hosts.insert(host);
        EXPECT_EQ(value.substr(slash), paths[i]);
    }
    // The set drops duplicates, so a count of five means no two defaults share a host.
    EXPECT_EQ(hosts.size(), 5u) << "each default has its own host";
    EXPECT_EQ(BuiltInDefault(L"no_such_key"), L"");
}

TEST_F(ConfigTest, ReadsFileContentAsTheCallerSeesIt) {
    const std::string longValue(600, 'x');
    struct Case {
        const char* name;
        std::string file;
        const wchar_t* key;
        std::wstring raw;       // what ReadConfigValue gives
        std::wstring resolved;  // after the caller's default rule
    };
    // Each case rewrites the file with truncation, so no case sees an earlier one's content. The
    // sentinel is matched case-sensitively, while section and key names are not, and a
    // 600-character value comes back as 511 characters.
    const Case cases[] = {
        {"no section", "[other]\nclient_web=http://x/\n", L"client_web", L"error",
         BuiltInDefault(L"client_web")},
        {"key missing", "[tova]\nhome_url=http://h/\n", L"forum_url", L"error",
         BuiltInDefault(L"forum_url")},
        {"empty value stays empty", "[tova]\nhome_url=\n", L"home_url", L"", L""},
        {"sentinel value means absent", "[tova]\nservice_url=error\n", L"service_url", L"error",
         BuiltInDefault(L"service_url")},
        {"sentinel in capitals is a value", "[tova]\nservice_url=ERROR\n", L"service_url", L"ERROR",
         L"ERROR"},
        {"case-blind names", "[TOVA]\nRECHARGE_URL=http://pay.test/x\n", L"recharge_url",
         L"http://pay.test/x", L"http://pay.test/x"},
        {"long value truncated", "[tova]\nclient_web=" + longValue + "\n", L"client_web",
         std::wstring(511, L'x'), std::wstring(511, L'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file);
        EXPECT_EQ(ReadConfigValue(c.key), c.raw);
        EXPECT_EQ(ReadConfigValueOrDefault(c.key), c.resolved);
    }
}

TEST_F(ConfigTest, EveryReadSeesTheFileAsItIsNow) {
    Write("[tova]\nhome_url=http://one/\n");
    EXPECT_EQ(ReadConfigValueOrDefault(L"home_url"), L"http://one/");
    Write("[tova]\nhome_url=http://two/\n");
    EXPECT_EQ(ReadConfigValueOrDefault(L"home_url"), L"http://two/");
    // Once the file is gone, the next read falls back to the default, so nothing read earlier is
    // kept.
    std::filesystem::remove(testing_support::FsPath(File()));
    EXPECT_EQ(ReadConfigValueOrDefault(L"home_url"), BuiltInDefault(L"home_url"));
}

// The operators copy the README's example: it must read to the addresses it shows, with no
// comment glued to a value.
TEST_F(ConfigTest, ReadmeExampleReadsToTheIntendedValues) {
    std::ifstream readme(std::string(NEBRISK_SOURCE_DIR) + "/README.md", std::ios::binary);
    ASSERT_TRUE(readme) << "README.md not found";
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    // Only the first ini fenced block is used; its text up to the next fence becomes config.ini.
    const std::string open = "```ini\n";
    auto begin = all.find(open);
    ASSERT_NE(begin, std::string::npos) << "no ini example in README.md";
    begin += open.size();
    auto end = all.find("```", begin);
    ASSERT_NE(end, std::string::npos);
    Write(all.substr(begin, end - begin));

    const std::map<std::wstring, std::wstring> intended = {
        {L"client_web", L"http://launcher.example.com/embed/3426/"},
        {L"home_url", L"http://www.example.com/"},
        {L"recharge_url", L"http://pay.example.com/3372.htm"},
        {L"service_url", L"http://help.example.com/faq/"},
        {L"forum_url", L"http://bbs.example.com/forum-870-1.html"},
    };
    for (const wchar_t* key : kKeys) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(key)));
        // The raw value is compared, so a comment left on the same line as a value would make it
        // differ; at() would throw for a key the map lacks, but all five keys are in it.
        EXPECT_EQ(ReadConfigValue(key), intended.at(key));
    }
}

}  // namespace
