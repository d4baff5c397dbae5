#pragma once
// The few things the core takes from Windows itself, as plain functions of plain types. Only the
// .cpp files of this folder include <windows.h>: its names clash with the core's own declarations
// of the same API, so no file may see both. Built for Windows only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace native {

// The full path of the running executable; empty when Windows does not give it.
std::wstring ExecutablePath();

// The whole content of a regular file on disk, opened by its UTF-16 path. nullopt when it can't be
// opened or read completely, is not a disk file (a directory, pipe or device), or is larger than
// maxBytes.
std::optional<std::string> ReadRegularFile(const std::wstring& path, std::size_t maxBytes);

// Decodes a PNG held in memory with Windows' own decoder (WIC) to straight-alpha pixels, each a
// native 0xAARRGGBB word, rows top-down. Refuses images above maxPixels before decoding them.
// False on any failure, with `pixels` empty.
bool DecodePngStraightArgb(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                           std::uint32_t& width, std::uint32_t& height,
                           std::vector<std::uint32_t>& pixels);

// Hands a line to the debugger output (seen in a debugger or a tool such as DebugView).
void DebugOutput(const std::wstring& line);

}  // namespace native
