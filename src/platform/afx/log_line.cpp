#include "platform/afx/log_line.h"

#include "platform/win/log_line.h"

void AfxLogLine(std::string_view text) {
    win::LogLine(text);
}
