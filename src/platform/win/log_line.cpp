#include "platform/win/log_line.h"

#include <cstdio>
#include <string>

namespace win {

void LogLine(std::string_view text) {
    std::string line = "nebrisk: ";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    line += '\n';
    // One write, so lines from elsewhere do not interleave with it.
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace win
