#pragma once
// The client's only log: single lines on stderr, for what it refuses or recovers from.
#include <string_view>

namespace win {

// Writes "nebrisk: " and `text` as one line. Control characters in `text` become '?', so a
// value from a file or a page cannot break the line or steer the terminal.
void LogLine(std::string_view text);

}  // namespace win
