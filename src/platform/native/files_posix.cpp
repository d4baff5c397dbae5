// POSIX side of os_services.h: the executable's path, a path from the environment, reading a
// file by its path, and giving back pages of the executable's own read-only data.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/native/os_services.h"
#include "platform/native/read_to_end.h"

namespace native {

PathString ExecutablePath() {
    // Links resolved, so that config.ini is found beside the real file. Grown until the whole
    // path fits: readlink cuts it silently.
    std::vector<char> link(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", link.data(), link.size());
        if (n <= 0) return PathString();
        if (static_cast<std::size_t>(n) < link.size())
            return PathString(link.data(), static_cast<std::size_t>(n));
        if (link.size() >= (1u << 20)) return PathString();
        link.resize(link.size() * 2);
    }
}

PathString EnvironmentPath(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? PathString(value) : PathString();
}

std::optional<std::string> ReadRegularFile(const PathString& path, std::size_t maxBytes) {
    if (path.empty() || path.find('\0') != PathString::npos) return std::nullopt;
    // O_NONBLOCK keeps a FIFO at that path from hanging the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
        result = ReadToEnd(static_cast<std::size_t>(st.st_size), maxBytes,
                           [fd](char* buffer, std::size_t count) -> long long {
                               for (;;) {
                                   const ssize_t n = ::read(fd, buffer, count);
                                   if (n >= 0 || errno != EINTR) return n;
                               }
                           });
    ::close(fd);
    return result;
}

void ReleaseFilePages(const void* data, std::size_t size) {
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) return;
    const auto mask = ~(static_cast<std::uintptr_t>(page) - 1);
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & mask;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + size) & mask;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void DebugOutput(const std::wstring&) {
    // No debugger channel here: standard error, where the line went already, is the place.
}

}  // namespace native
