#pragma once
// The few things the core takes from the operating system itself, as plain functions of plain
// types: the *_posix.cpp files on POSIX systems, the others on Windows. Only the
// Windows files include <windows.h>: its names clash with the core's own declarations of the
// same API, so no file may see both.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace native {

// A path as the system names files: UTF-16 on Windows, bytes (normally UTF-8) elsewhere.
#ifdef _WIN32
using PathString = std::wstring;
#else
using PathString = std::string;
#endif

// The full path of the running executable; empty when the system does not give it.
PathString ExecutablePath();

// The path an environment variable names (its name in ASCII); empty when it is unset or empty.
PathString EnvironmentPath(const std::string& name);

// The whole content of a regular file on disk. nullopt when it can't be opened or read
// completely, is not a disk file (a directory, pipe or device), or is larger than maxBytes.
std::optional<std::string> ReadRegularFile(const PathString& path, std::size_t maxBytes);

// Gives back the whole pages within a piece of the executable's own read-only data; they are
// read from the file again when touched. Nothing where the system maps them otherwise.
void ReleaseFilePages(const void* data, std::size_t size);

#ifdef _WIN32
// Decodes a PNG held in memory with Windows' own decoder (WIC) to straight-alpha pixels, each a
// native 0xAARRGGBB word, rows top-down. Refuses images above maxPixels before decoding them.
// False on any failure, with `pixels` empty.
bool DecodePngStraightArgb(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                           std::uint32_t& width, std::uint32_t& height,
                           std::vector<std::uint32_t>& pixels);
#endif

// Hands a line to the debugger output (seen in a debugger or a tool such as DebugView).
void DebugOutput(const std::wstring& line);

}  // namespace native
