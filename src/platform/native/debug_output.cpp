// Windows side of os_services.h: the debugger output, where a program with windows can be heard.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/native/os_services.h"

namespace native {

void DebugOutput(const std::wstring& line) {
    OutputDebugStringW(line.c_str());
}

}  // namespace native
