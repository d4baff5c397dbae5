#pragma once
// The one loop that reads a whole file, for both halves of os_services.h.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace native {

// Reads through `read(buffer, count)` (bytes read, 0 at the end, negative on failure) until the
// end of a file whose size was reported as `reportedSize`. Keeps reading past that size: a file
// may have grown since, and some (under /proc) report 0 but have content. nullopt on a failure
// or when there are more than maxBytes.
template <class Read>
std::optional<std::string> ReadToEnd(std::size_t reportedSize, std::size_t maxBytes, Read read) {
    if (reportedSize > maxBytes) return std::nullopt;
    std::string data(reportedSize, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            if (data.size() > maxBytes) return std::nullopt;
            // A small probe past the reported size usually just confirms the end; only files
            // that keep going grow geometrically.
            const std::size_t grow = got <= reportedSize ? 4096 : got;
            data.resize(std::min(maxBytes + 1, got + grow));
        }
        const long long n = read(data.data() + got, data.size() - got);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) return std::nullopt;
    data.resize(got);
    return data;
}

}  // namespace native
