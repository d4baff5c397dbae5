// Diagnostics lines: stderr always, and the file the operator names in the application's log
// variable, kept below its limit; name and variable are the ones the application gave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/afx/log_line.h"
#include "platform/core/identity.h"
#include "temp_paths.h"

namespace {

using testing_support::FsPath;

// An application other than the client, so that nothing of the client's own name is assumed.
const win::Identity kProbe{"probe", L"Probe", "PROBE_LOG", 0};

void SetVariable(const std::string& name, const std::string& utf8Path) {
#ifdef _WIN32
    _wputenv_s(win::FromUtf8(name).c_str(), win::FromUtf8(utf8Path).c_str());
#else
    if (utf8Path.empty())
        unsetenv(name.c_str());
    else
        setenv(name.c_str(), utf8Path.c_str(), 1);
#endif
}
void SetLogVariable(const std::string& utf8Path) {
    SetVariable(kProbe.logFileVariable, utf8Path);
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
        saved_ = win::AppIdentity();
        win::SetIdentity(kProbe);
    }
    void TearDown() override {
        win::SetIdentity(saved_);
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
    win::Identity saved_;
};

TEST_F(LogLineTest, WithoutTheVariableOnlyStderrHearsIt) {
    SetLogVariable("");
    EXPECT_EQ(Log("refused\x1b[2J"), "probe: refused?[2J\n");
    EXPECT_TRUE(std::filesystem::is_empty(FsPath(dir_)));
}

TEST_F(LogLineTest, TheNamedFileGetsEachLineAppended) {
    SetLogVariable(path_);
    std::ofstream(FsPath(path_), std::ios::binary) << "earlier\n";
    EXPECT_EQ(Log("first"), "probe: first\n");
    Log("second\nline");
    EXPECT_EQ(ReadAll(path_), "earlier\nprobe: first\nprobe: second?line\n");
}

TEST_F(LogLineTest, AFileThatWouldPassTheLimitStartsAfresh) {
    SetLogVariable(path_);
    const std::string line = "probe: next\n";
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

// Another variable, even one another program of the same machine reads, names no file; an
// application that gave no identity has lines without a name and no file at all.
TEST_F(LogLineTest, OnlyTheApplicationsVariableNamesTheFile) {
    SetVariable("NEBRISK_LOG", path_);
    EXPECT_EQ(Log("first"), "probe: first\n");
    win::SetIdentity({});
    SetLogVariable(path_);
    EXPECT_EQ(Log("second"), "second\n");
    SetVariable("NEBRISK_LOG", "");
    EXPECT_TRUE(std::filesystem::is_empty(FsPath(dir_)));
}

TEST_F(LogLineTest, AnUnwritableFileLeavesStderrAlone) {
    SetLogVariable(dir_);  // a directory: nothing can be appended to it
    EXPECT_EQ(Log("still heard"), "probe: still heard\n");
}

}  // namespace
