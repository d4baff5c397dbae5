// Prints what Windows itself reads from an executable's resources, as UTF-8 lines: whether the
// icon group 155 is there, the version strings, and the manifest. Usage: resource_probe EXE
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Print(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n,
                        nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    HMODULE exe =
        LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!exe) return 1;
    Print(std::wstring(L"icon155=") +
          (FindResourceW(exe, MAKEINTRESOURCEW(155), MAKEINTRESOURCEW(14)) ? L"1" : L"0"));

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
    std::vector<BYTE> info(size);
    if (size && GetFileVersionInfoW(argv[1], 0, size, info.data())) {
        for (const wchar_t* name : {L"FileVersion", L"ProductVersion", L"ProductName",
                                    L"OriginalFilename", L"FileDescription"}) {
            void* value = nullptr;
            UINT length = 0;
            const std::wstring query = std::wstring(L"\\StringFileInfo\\080404B0\\") + name;
            if (VerQueryValueW(info.data(), query.c_str(), &value, &length) && length)
                Print(std::wstring(name) + L"=" + static_cast<const wchar_t*>(value));
        }
    }

    HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (manifest) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(exe, manifest)));
        std::fputs("manifest=", stdout);
        std::fwrite(text, 1, SizeofResource(exe, manifest), stdout);
        std::fputc('\n', stdout);
    }
    FreeLibrary(exe);
    return 0;
}
