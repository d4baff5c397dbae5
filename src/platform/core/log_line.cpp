#include "platform/core/log_line.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/identity.h"
#include "platform/core/text_encoding.h"
#include "platform/native/os_services.h"

namespace win {
namespace {

// The file the operator asked for, or an empty path.
std::filesystem::path RequestedLogFile() {
    const std::string& variable = AppIdentity().logFileVariable;
    if (variable.empty()) return {};
    return std::filesystem::path(native::EnvironmentPath(variable));
}

void AppendToFile(const std::filesystem::path& path, const std::string& line) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const bool restart = !ec && size + line.size() > kLogFileLimit;
    std::ofstream file(path, std::ios::binary | (restart ? std::ios::trunc : std::ios::app));
    file << line;
}

}  // namespace

void LogLine(std::string_view text) {
    const std::string& name = AppIdentity().programName;
    std::string line = name.empty() ? std::string() : name + ": ";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    line += '\n';
    // One write, so lines from elsewhere do not interleave with it.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    native::DebugOutput(win::FromUtf8(line));
    if (const std::filesystem::path file = RequestedLogFile(); !file.empty())
        AppendToFile(file, line);
}

}  // namespace win
