#pragma once
// Resources of the executable, and the module functions that find and load them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/core/types.h"

HMODULE GetModuleHandleW(LPCWSTR name);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
BOOL FreeResource(HGLOBAL loaded);

// Run-time look-up of functions by module and name.
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

namespace win {

// The bytes of a resource, read in place, or an empty span when it is missing. Resources live as
// long as the module. (FreeResource of the last loader gives an embedded resource's pages back
// to the file; reading them again reads them from there.)
std::span<const BYTE> ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type);

// The module's seam (defined apart from the rest, like ModuleFilePath below): a resource the
// module holds besides the embedded ones, found before them (the client's module: none; a test
// program's: what the test added), and whether the system lacks an exported function.
std::optional<std::span<const std::uint8_t>> AddedResourceBytes(unsigned id,
                                                                const std::wstring& type);
bool ExportWithdrawn(const char* name);
// Counts of loaded resources not yet freed and of open library references.
int LoadedResourceCount();
int LibraryReferenceCount();
// The executable's full path, as GetModuleFileNameW reports it; empty when unknown. Defined
// apart from the rest (platform/module): the client's executables link the real one, test
// programs one they can point at another place (platform/testing).
std::wstring ModuleFilePath();

}  // namespace win
