// Diagnostics lines: stderr always, and the file the operator names in the application's log
// variable when it is a file of its own, kept below its limit; name and variable are the ones the
// application gave.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// `size` bytes of lines of the client's own; by default exactly the file's limit.
std::string OwnLines(std::size_t size = win::kLogFileLimit) {
    const std::string head = "probe: ";
    return head + std::string(size - head.size() - 1, 'x') + "\n";
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(FsPath(path), std::ios::binary) << content;
}

// A line that would take the file past the limit renames it NAME.1 (replacing an earlier NAME.1
// of the client's) and starts NAME afresh: the operator never loses more than the older file.
TEST_F(LogLineTest, AFullFileBecomesNameDot1AndStartsAfresh) {
    SetLogVariable(path_);
    const std::string older = path_ + ".1";
    const std::string line = "probe: next\n";
    const std::string earlier = OwnLines(win::kLogFileLimit - line.size());
    WriteFile(path_, earlier);
    Log("next");  // fills the file exactly to the limit
    EXPECT_EQ(std::filesystem::file_size(FsPath(path_)), win::kLogFileLimit);
    EXPECT_FALSE(std::filesystem::exists(FsPath(older)));
    EXPECT_EQ(Log("next"), line);
    EXPECT_TRUE(ReadAll(older) == earlier + line);
    EXPECT_EQ(ReadAll(path_), line);

    // The next time, NAME.1 is the client's own: replaced.
    std::ofstream(FsPath(path_), std::ios::binary | std::ios::app) << OwnLines();
    EXPECT_EQ(Log("third"), "probe: third\n");
    EXPECT_TRUE(ReadAll(older) == line + OwnLines());
    EXPECT_EQ(ReadAll(path_), "probe: third\n");
}

// A NAME.1 that is not the client's is kept, and so is the full file: its lines go only to
// stderr, and one line says why.
TEST_F(LogLineTest, AFullFileIsKeptWhenNameDot1IsSomeoneElses) {
    const std::string notes = dir_ + "/notes";
    WriteFile(notes, "probe: looks like ours, but is reached by a link\n");
    struct Row {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Row rows[] = {
        {"the operator's file",
         [](const std::string& p) { WriteFile(p, "the operator's notes\n"); }},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(FsPath(p)); }},
#ifndef _WIN32
        {"a link to a file that begins like the client's",
         [&](const std::string& p) { ASSERT_EQ(symlink(notes.c_str(), p.c_str()), 0); }},
#endif
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        path_ += "x";  // a new name for each row: a refused name is not tried again
        const std::string older = path_ + ".1";
        row.make(older);
        const auto before = std::filesystem::symlink_status(FsPath(older)).type();
        SetLogVariable(path_);
        WriteFile(path_, OwnLines());
        const std::string said = Log("next");
        EXPECT_EQ(said.rfind("probe: next\nprobe: the log file " + path_ + " is full", 0), 0u)
            << said;
        EXPECT_EQ(Log("again"), "probe: again\n");
        EXPECT_TRUE(ReadAll(path_) == OwnLines());
        EXPECT_EQ(std::filesystem::symlink_status(FsPath(older)).type(), before);
        if (before == std::filesystem::file_type::regular) {
            EXPECT_EQ(ReadAll(older), "the operator's notes\n");
        }
    }
    EXPECT_EQ(ReadAll(notes), "probe: looks like ours, but is reached by a link\n");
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

// What a refused name is told: the line itself, then once why the file does not get it.
void ExpectRefused(const std::string& said, const std::string& path, const std::string& why) {
    EXPECT_EQ(said.rfind("probe: first\nprobe: the log file " + path + " ", 0), 0u) << said;
    EXPECT_NE(said.find(why), std::string::npos) << said;
    EXPECT_EQ(said.find('\n', said.find('\n') + 1) + 1, said.size()) << said;
}

#ifndef _WIN32
// Only a regular file with no other name takes lines. Nothing a link or a second name leads to is
// touched, a FIFO never holds the client up, and the name is not tried again.
TEST_F(LogLineTest, OnlyARegularFileOfItsOwnTakesLines) {
    const std::string target = dir_ + "/target";
    WriteFile(target, "the operator's notes\n");
    const std::string nowhere = dir_ + "/nowhere";
    int reader = -1;
    struct Row {
        const char* what;
        std::function<bool(const std::string&)> make;
        const char* why;
    };
    const Row rows[] = {
        {"a FIFO nobody reads", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
         "is not a regular file"},
        {"a FIFO with a reader",
         [&](const std::string& p) {
             return mkfifo(p.c_str(), 0600) == 0 &&
                    (reader = open(p.c_str(), O_RDONLY | O_NONBLOCK)) >= 0;
         },
         "is not a regular file"},
        {"a symbolic link to a file",
         [&](const std::string& p) { return symlink(target.c_str(), p.c_str()) == 0; },
         "is a symbolic link"},
        {"a symbolic link to nothing",
         [&](const std::string& p) { return symlink(nowhere.c_str(), p.c_str()) == 0; },
         "is a symbolic link"},
        {"a second name of a file",
         [&](const std::string& p) { return link(target.c_str(), p.c_str()) == 0; },
         "has other names"},
        {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; },
         "is a folder"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = dir_ + "/log" + std::to_string(n++);
        ASSERT_TRUE(row.make(path));
        SetLogVariable(path);
        ExpectRefused(Log("first"), path, row.why);
        EXPECT_EQ(Log("second"), "probe: second\n");
    }
    EXPECT_EQ(ReadAll(target), "the operator's notes\n");
    EXPECT_FALSE(std::filesystem::exists(FsPath(nowhere)));
    char buffer[64];
    EXPECT_LE(read(reader, buffer, sizeof buffer), 0);
    close(reader);
}
#else
// Only a file on disk with no other name takes lines: not a pipe, a device, a folder or a link.
TEST_F(LogLineTest, OnlyAFileOnDiskOfItsOwnTakesLines) {
    const std::string target = dir_ + "/target";
    WriteFile(target, "the operator's notes\n");
    const std::wstring pipeName =
        L"\\\\.\\pipe\\nebrisk-log-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_INBOUND,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    struct Row {
        const char* what;
        std::string path;
        std::function<bool(const std::string&)> make;
        const char* why;
    };
    const auto none = [](const std::string&) { return true; };
    const Row rows[] = {
        {"a named pipe", win::ToUtf8(pipeName), none, "is not a file on disk"},
        {"a device", "NUL", none, "is not a file on disk"},
        {"a folder", dir_ + "/folder",
         [](const std::string& p) { return CreateDirectoryW(win::FromUtf8(p).c_str(), nullptr); },
         "is a folder"},
        {"a second name of a file", dir_ + "/second",
         [&](const std::string& p) {
             return CreateHardLinkW(win::FromUtf8(p).c_str(), win::FromUtf8(target).c_str(),
                                    nullptr) != 0;
         },
         "has other names"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.make(row.path));
        SetLogVariable(row.path);
        ExpectRefused(Log("first"), row.path, row.why);
        EXPECT_EQ(Log("second"), "probe: second\n");
    }
    // A symbolic link, where this process may make one (Windows in developer mode; Wine 8 makes
    // none that reads back as a reparse point).
    const std::wstring link = win::FromUtf8(dir_ + "/link");
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const bool linked =
        CreateSymbolicLinkW(link.c_str(), win::FromUtf8(target).c_str(), kUnprivileged) &&
        GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES &&
        (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    if (linked) {
        SetLogVariable(dir_ + "/link");
        ExpectRefused(Log("first"), dir_ + "/link", "is a link");
    } else {
        std::printf("no symbolic link could be made here: that case is not run\n");
    }
    EXPECT_EQ(ReadAll(target), "the operator's notes\n");
    DWORD waiting = 0;
    PeekNamedPipe(server, nullptr, 0, nullptr, &waiting, nullptr);
    EXPECT_EQ(waiting, 0u);
    CloseHandle(server);
}
#endif

}  // namespace
