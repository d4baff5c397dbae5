#pragma once
// Temporary directories and paths for tests that touch files. Paths are kept as UTF-8 strings
// and handed to the file system as such, so non-ASCII names work on Linux and Windows alike.
#include <filesystem>
#include <random>
#include <string>

#include "platform/core/text_encoding.h"

namespace testing_support {

inline std::filesystem::path FsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

// The path as the core's wide-string API takes it.
inline std::wstring WidePath(const std::filesystem::path& path) {
    return win::FromUtf8(Utf8Path(path));
}

// A new, empty directory under the system's temporary directory; "" when none could be made.
inline std::string MakeTempDir(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return "";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path dir = base / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(dir, ec)) return Utf8Path(dir);
    }
    return "";
}

}  // namespace testing_support
