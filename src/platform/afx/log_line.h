#pragma once
// The framework's name for the client's diagnostics line (platform/core/log_line.h).
#include <string_view>

#include "platform/core/log_line.h"

inline void AfxLogLine(std::string_view text) {
    win::LogLine(text);
}
