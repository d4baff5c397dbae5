// Diagnostics lines: stderr always, and the file the operator names in NEBRISK_LOG, kept below
// its limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/afx/log_line.h"
#include "temp_paths.h"

namespace {

using testing_support::FsPath;

void SetLogVariable(const std::string& utf8Path) {
#ifdef _WIN32
    _wputenv_s(L"NEBRISK_LOG", win::FromUtf8(utf8Path).c_str());
#else
    if (utf8Path.empty())
        unsetenv(win::kLogFileVariable);
    else
        setenv(win::kLogFileVariable, utf8Path.c_str(), 1);
#endif
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(FsPath(path), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class LogLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testing_support::MakeTempDir("nebrisk-log-");
        ASSERT_FALSE(dir_.empty());
        // A name outside ASCII: the variable is read as the platform gives it.
        path_ = dir_ + "/\xe6\x97\xa5\xe5\xbf\x97.log";
    }
    void TearDown() override {
        SetLogVariable("");
        std::error_code ec;
        std::filesystem::remove_all(FsPath(dir_), ec);
    }
    // Logs `text` and returns what reached stderr.
    static std::string Log(const std::string& text) {
        ::testing::internal::CaptureStderr();
        AfxLogLine(text);
        return ::testing::internal::GetCapturedStderr();
    }
    std::string dir_, path_;
};

TEST_F(LogLineTest, WithoutTheVariableOnlyStderrHearsIt) {
    SetLogVariable("");
    EXPECT_EQ(Log("refused\x1b[2J"), "nebrisk: refused?[2J\n");
    EXPECT_TRUE(std::filesystem::is_empty(FsPath(dir_)));
}

TEST_F(LogLineTest, TheNamedFileGetsEachLineAppended) {
    SetLogVariable(path_);
    std::ofstream(FsPath(path_), std::ios::binary) << "earlier\n";
    EXPECT_EQ(Log("first"), "nebrisk: first\n");
    Log("second\nline");
    EXPECT_EQ(ReadAll(path_), "earlier\nnebrisk: first\nnebrisk: second?line\n");
}

TEST_F(LogLineTest, AFileThatWouldPassTheLimitStartsAfresh) {
    SetLogVariable(path_);
    const std::string line = "nebrisk: next\n";
    {
        std::ofstream file(FsPath(path_), std::ios::binary);
        file << std::string(win::kLogFileLimit - line.size(), 'x');
    }
    Log("next");  // fills the file exactly to the limit
    EXPECT_EQ(std::filesystem::file_size(FsPath(path_)), win::kLogFileLimit);
    Log("next");
    const std::string after = ReadAll(path_);
    EXPECT_TRUE(after == line) << after.size() << " bytes";
}

TEST_F(LogLineTest, AnUnwritableFileLeavesStderrAlone) {
    SetLogVariable(dir_);  // a directory: nothing can be appended to it
    EXPECT_EQ(Log("still heard"), "nebrisk: still heard\n");
}

}  // namespace
