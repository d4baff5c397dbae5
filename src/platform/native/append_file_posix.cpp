// POSIX side of append_file.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/native/append_file.h"

namespace native {
namespace {

bool UsableName(const PathString& path) {
    return !path.empty() && path.find('\0') == PathString::npos;
}

// What an open that refused tells about the name.
std::string RefusedOpen(int error) {
    switch (error) {
        case ELOOP:  // O_NOFOLLOW's answer for a symbolic link
            return "is a symbolic link";
        case EISDIR:
            return "is a folder";
        case ENXIO:  // a FIFO without a reader, a socket, a device that is not there
            return "is not a regular file";
        default:
            return std::string("cannot be opened (") + std::strerror(error) + ")";
    }
}

}  // namespace

std::optional<AppendFile> AppendFile::Open(const PathString& path, std::string& why) {
    if (!UsableName(path)) {
        why = "is not a file name";
        return std::nullopt;
    }
    // O_NONBLOCK: a FIFO fails at once without a reader, and with one is refused below; the open
    // never waits. O_NOFOLLOW: a link is refused, not followed to whatever it names.
    int fd = -1;
    do {
        fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = RefusedOpen(errno);
        return std::nullopt;
    }
    AppendFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is not a regular file";
        return std::nullopt;
    }
    // Lines appended under one name would show up in another file of the same content.
    if (st.st_nlink > 1) {
        why = "has other names (hard links)";
        return std::nullopt;
    }
    // A regular file's writes do not wait on another program: ordinary writes from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        why = std::string("cannot be written (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    return file;
}

void AppendFile::Close(std::intptr_t handle) {
    if (handle != kNone) ::close(static_cast<int>(handle));
}

std::uint64_t AppendFile::Size() const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool AppendFile::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadFileStart(const PathString& path, std::size_t count) {
    if (!UsableName(path)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
        std::string data(count, '\0');
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = ::read(fd, data.data() + got, count - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        data.resize(got);
        result = std::move(data);
    }
    ::close(fd);
    return result;
}

bool NothingNamed(const PathString& path) {
    struct stat st {};
    return UsableName(path) && ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool RenameReplacing(const PathString& from, const PathString& to) {
    return UsableName(from) && UsableName(to) && ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace native
