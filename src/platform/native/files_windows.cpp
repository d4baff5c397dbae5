// Windows side of os_services.h: the executable's path, a path from the environment and reading
// a file by its UTF-16 path, as Windows names it: no detour through UTF-8 and the ANSI code page.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/native/os_services.h"
#include "platform/native/read_to_end.h"

namespace native {

std::wstring ExecutablePath() {
    // Paths may exceed MAX_PATH (long-path aware installs); grow until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) return std::wstring();
        path.resize(path.size() * 2);
    }
}

PathString EnvironmentPath(const std::string& name) {
    // Read wide, so a path in any script arrives whole.
    const wchar_t* value = _wgetenv(std::wstring(name.begin(), name.end()).c_str());
    return value ? PathString(value) : PathString();
}

std::optional<std::string> ReadRegularFile(const std::wstring& path, std::size_t maxBytes) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) return std::nullopt;
    // Shared with writers and deleters: an editor holding the file open must not make the
    // client fall back to defaults. Directories fail to open without backup semantics.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> result;
    LARGE_INTEGER size{};
    // Pipes and devices (\\.\pipe\..., CON) are not files: reading them could block or never end.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
        static_cast<unsigned long long>(size.QuadPart) <= maxBytes)
        result = ReadToEnd(static_cast<std::size_t>(size.QuadPart), maxBytes,
                           [file](char* buffer, std::size_t count) -> long long {
                               DWORD n = 0;
                               const DWORD want =
                                   static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
                               return ReadFile(file, buffer, want, &n, nullptr) ? n : -1;
                           });
    CloseHandle(file);
    return result;
}

void ReleaseFilePages(const void*, std::size_t) {
    // Windows maps an executable's sections as images and pages them by itself.
}

}  // namespace native
