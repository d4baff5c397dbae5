#pragma once
// The default browser of a test's Wine prefix, made a recorder: Wine's shell hands every address
// it opens to the programs named under HKCU\Software\Wine\WineBrowser "Browsers", here a script
// (tests/CMakeLists.txt, nebrisk_browser_recorder) that appends it to a file.
#include <cstring>
#include <string>

#include "platform/backend/win32/native_internal.h"

namespace recorder {

// The build machine's path of a test file, as the Wine process names it.
inline std::wstring OnWine(const char* path) {
    return L"Z:" + std::wstring(path, path + std::strlen(path));
}

// A small text file's bytes, each as one character (the tests write ASCII).
inline std::wstring ReadText(const std::wstring& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string text(65536, '\0');
    DWORD got = 0;
    ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
    CloseHandle(h);
    return std::wstring(text.begin(), text.begin() + got);
}

// Makes the script `recorder` (a Wine path) the prefix's browser and empties its record.
inline bool UseRecordingBrowser(const std::wstring& recorder, const std::wstring& record) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring unixPath = recorder.substr(2);  // Wine runs the Unix path
    RegSetValueExW(key, L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(unixPath.c_str()),
                   static_cast<DWORD>((unixPath.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    DeleteFileW(record.c_str());
    return true;
}

}  // namespace recorder
