#pragma once
// Paths between the core's wide strings and the operating system's own (native::PathString).
#include <string>
#include <type_traits>

#include "platform/core/text_encoding.h"
#include "platform/native/os_services.h"

namespace win {

template <class Path = native::PathString>
Path ToSystemPath(const std::wstring& path) {
    if constexpr (std::is_same_v<Path, std::wstring>)
        return path;
    else
        return ToUtf8(path);
}

template <class Path = native::PathString>
std::wstring FromSystemPath(const Path& path) {
    if constexpr (std::is_same_v<Path, std::wstring>)
        return path;
    else
        return FromUtf8(path);
}

}  // namespace win
