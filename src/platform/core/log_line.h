#pragma once
// The client's only diagnostics: single lines for what it refuses or recovers from. They go to
// stderr and, on Windows, where a program with windows has no stderr to read, to the debugger
// output as well. The client keeps no log of its own: only when the operator names a file in
// the application's log file variable (identity.h) are the lines appended there too, a full file
// being renamed NAME.1 before it would grow past kLogFileLimit bytes (log_file.h says which names
// are files to write). Every layer and desktop logs through here; lines a page causes go through
// page_log.h, which keeps a page from flooding them.
#include <cstddef>
#include <string_view>

namespace win {

inline constexpr std::size_t kLogFileLimit = 1024 * 1024;

// Writes the application's program name, ": " and `text` as one line. Control characters in `text`
// become '?', so a value from a file or a page cannot break the line or steer the terminal.
void LogLine(std::string_view text);

}  // namespace win
