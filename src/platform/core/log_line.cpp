#include "platform/core/log_line.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/core/identity.h"
#include "platform/core/log_file.h"
#include "platform/core/text_encoding.h"
#include "platform/native/os_services.h"

namespace win {
namespace {

// "name: " and `text` with control characters as '?', ending in a line break.
std::string FormatLine(std::string_view text) {
    const std::string& name = AppIdentity().programName;
    std::string line = name.empty() ? std::string() : name + ": ";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    line += '\n';
    return line;
}

// Where the lines go whatever the operator asks for.
void WriteToConsoles(const std::string& line) {
    // One write, so lines from elsewhere do not interleave with it.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    native::DebugOutput(win::FromUtf8(line));
}

}  // namespace

void LogLine(std::string_view text) {
    const std::string line = FormatLine(text);
    WriteToConsoles(line);
    const Identity& identity = AppIdentity();
    if (identity.logFileVariable.empty() || identity.programName.empty()) return;
    static std::mutex guard;
    static LogFile file(kLogFileLimit);
    std::string why;
    {
        const std::lock_guard<std::mutex> lock(guard);
        why = file.Append(native::EnvironmentPath(identity.logFileVariable), line,
                          identity.programName + ": ");
    }
    if (!why.empty()) WriteToConsoles(FormatLine(why));
}

}  // namespace win
