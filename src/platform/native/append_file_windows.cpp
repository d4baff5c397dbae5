// Windows side of append_file.h.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/native/append_file.h"

namespace native {
namespace {

bool UsableName(const PathString& path) {
    return !path.empty() && path.find(L'\0') == PathString::npos;
}

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Shared with readers, writers and deleters: the operator may read, move or remove the file
// while the client runs. FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction itself,
// not what it names, so that it can be refused.
HANDLE OpenUnfollowed(const PathString& path, DWORD access, DWORD disposition) {
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

// Why an open handle is not a plain file on disk; empty when it is one. Pipes and devices
// (\\.\pipe\..., CON, NUL, COM1) could block a write or take lines nobody keeps.
std::string NotAPlainFile(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK) return "is not a file on disk (a pipe or a device)";
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return "cannot be examined";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "is a link (a reparse point)";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder";
    // Lines appended under one name would show up in another file of the same content.
    if (info.nNumberOfLinks > 1) return "has other names (hard links)";
    return {};
}

}  // namespace

std::optional<AppendFile> AppendFile::Open(const PathString& path, std::string& why) {
    if (!UsableName(path)) {
        why = "is not a file name";
        return std::nullopt;
    }
    // Append access only: every write lands at the end, whoever else writes to the file. What
    // is there is opened as it is (pipes want that), and only a missing file is made.
    constexpr DWORD kAccess = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    HANDLE handle = OpenUnfollowed(path, kAccess, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
        handle = OpenUnfollowed(path, kAccess, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        why = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                  ? "is a folder"
                  : "cannot be opened (error " + std::to_string(error) + ")";
        return std::nullopt;
    }
    AppendFile file(reinterpret_cast<std::intptr_t>(handle));
    why = NotAPlainFile(handle);
    if (!why.empty()) return std::nullopt;
    return file;
}

void AppendFile::Close(std::intptr_t handle) {
    if (handle != kNone) CloseHandle(AsHandle(handle));
}

std::uint64_t AppendFile::Size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(AsHandle(handle_), &size) || size.QuadPart < 0) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool AppendFile::Append(std::string_view bytes) {
    while (!bytes.empty()) {
        // Both offsets all ones: at the end of the file, as the handle's append access has it.
        OVERLAPPED at{};
        at.Offset = at.OffsetHigh = 0xFFFFFFFF;
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(AsHandle(handle_), bytes.data(), want, &written, &at) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

std::optional<std::string> ReadFileStart(const PathString& path, std::size_t count) {
    if (!UsableName(path)) return std::nullopt;
    HANDLE file = OpenUnfollowed(path, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> result;
    if (NotAPlainFile(file).empty()) {
        std::string data(count, '\0');
        std::size_t got = 0;
        DWORD n = 0;
        while (got < count &&
               ReadFile(file, data.data() + got, static_cast<DWORD>(count - got), &n, nullptr) &&
               n > 0)
            got += n;
        data.resize(got);
        result = std::move(data);
    }
    CloseHandle(file);
    return result;
}

bool NothingNamed(const PathString& path) {
    if (!UsableName(path) || GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool RenameReplacing(const PathString& from, const PathString& to) {
    return UsableName(from) && UsableName(to) &&
           MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace native
