// Windows side of native.h: the executable's path and reading a file by its wide path.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>

#include "platform/native/native.h"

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
        static_cast<unsigned long long>(size.QuadPart) <= maxBytes) {
        std::string data(static_cast<std::size_t>(size.QuadPart), '\0');
        std::size_t got = 0;
        bool ok = true;
        // Read until end of file, allowing for a file that grew since its size was taken.
        for (;;) {
            if (got == data.size()) {
                if (data.size() > maxBytes) {
                    ok = false;
                    break;
                }
                data.resize(std::min<std::size_t>(maxBytes + 1, got + 4096));
            }
            DWORD n = 0;
            const DWORD want =
                static_cast<DWORD>(std::min<std::size_t>(data.size() - got, 1u << 30));
            if (!ReadFile(file, data.data() + got, want, &n, nullptr)) {
                ok = false;
                break;
            }
            if (n == 0) break;
            got += n;
        }
        if (ok && got <= maxBytes) {
            data.resize(got);
            result = std::move(data);
        }
    }
    CloseHandle(file);
    return result;
}

}  // namespace native
