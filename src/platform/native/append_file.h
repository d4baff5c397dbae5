#pragma once
// Appending to a file someone else names (the log file an environment variable gives): only a
// regular file on disk with no other name, reached without following a link, opened without
// waiting on whatever else the name may stand for (a FIFO nobody reads, a pipe, a device). The
// *_posix.cpp file on POSIX systems, the *_windows.cpp one on Windows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/native/os_services.h"

namespace native {

class AppendFile {
  public:
    // Opens `path` for appending, creating it when nothing has that name; never shortens it.
    // nullopt for anything but a regular file (a link, a folder, a FIFO, a pipe, a device, a
    // file with more than one name), with `why` saying what it is in a few words.
    static std::optional<AppendFile> Open(const PathString& path, std::string& why);

    AppendFile(AppendFile&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    AppendFile& operator=(AppendFile&& other) noexcept {
        if (this != &other) {
            Close(handle_);
            handle_ = std::exchange(other.handle_, kNone);
        }
        return *this;
    }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile() { Close(handle_); }

    // The size now: other programs may append to the same file.
    std::uint64_t Size() const;
    // Writes `bytes` at the end, at once; false when not all of them were written.
    bool Append(std::string_view bytes);

  private:
    // A descriptor on POSIX systems, a HANDLE on Windows: -1 is neither's open file.
    static constexpr std::intptr_t kNone = -1;
    static void Close(std::intptr_t handle);
    explicit AppendFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

// The first `count` bytes (fewer when the file is shorter) of a regular file with one name,
// reached without following a link; nullopt for anything else, or when nothing has that name.
std::optional<std::string> ReadFileStart(const PathString& path, std::size_t count);

// True when nothing at all has that name, not even a link that leads nowhere.
bool NothingNamed(const PathString& path);

// Gives the file `from` the name `to`, replacing what had that name; false when it could not.
bool RenameReplacing(const PathString& from, const PathString& to);

}  // namespace native
