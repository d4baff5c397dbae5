#include "platform/core/resources.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "platform/core/api.h"
#include "platform/core/ascii_case.h"
#include "platform/core/layered.h"
#include "platform/core/resource_table.h"
#include "platform/core/text_encoding.h"
#include "platform/native/os_services.h"

namespace win {
namespace {

struct ModuleState {
    std::map<std::uintptr_t, std::pair<const std::uint8_t*, std::size_t>> found;
    std::uintptr_t nextFound = 0x30000;
    std::multiset<std::uintptr_t> loaded;  // a resource may be loaded by several users at once
    int libraryRefs = 0;
};

ModuleState& State() {
    static ModuleState s;
    return s;
}

// The executable's own module handle: any fixed non-null value.
HMODULE ExecutableModule() {
    return reinterpret_cast<HMODULE>(0x400000);
}
HMODULE User32Module() {
    return reinterpret_cast<HMODULE>(0x7E0000);
}

// Integer resource types we carry under a name. Names match in any ASCII letter case.
std::wstring TypeName(LPCWSTR type) {
    if (!type) return L"";
    if (!IS_INTRESOURCE(type)) return type;
    switch (reinterpret_cast<std::uintptr_t>(type)) {
        case 2:
            return L"#BITMAP";
        case 14:
            return L"ICON";
        case 23:
            return L"HTML";
        default:
            return L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(type));
    }
}

std::optional<unsigned> IdOf(LPCWSTR name) {
    if (name && IS_INTRESOURCE(name))
        return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
    return std::nullopt;
}

// The whole pages of an embedded resource are pages of the executable file, never written: once
// nobody has the resource loaded, they are given back and read from the file again if it is
// loaded again. A decoded picture then does not keep its compressed bytes in memory as well.
void ReleaseEmbeddedPages(const std::uint8_t* data, std::size_t size) {
    bool embedded = false;
    for (std::size_t i = 0; i < kEmbeddedResourceCount && !embedded; ++i)
        embedded = kEmbeddedResources[i].begin == data;
    if (embedded) native::ReleaseFilePages(data, size);
}

}  // namespace

std::span<const BYTE> ResourceBytes(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC res = FindResourceW(module, name, type);
    if (!res) return {};
    // The bytes stay readable for the process's life, as a module's resources do; they are not
    // loaded on anybody's behalf, so no release of their pages is due.
    const auto& [bytes, size] = State().found[reinterpret_cast<std::uintptr_t>(res)];
    if (!bytes) return {};
    return {bytes, size};
}

int LoadedResourceCount() {
    return static_cast<int>(State().loaded.size());
}
int LibraryReferenceCount() {
    return State().libraryRefs;
}

}  // namespace win

HMODULE GetModuleHandleW(LPCWSTR name) {
    if (!name) return win::ExecutableModule();
    return win::SameAsciiName(name, L"user32.dll") ? win::User32Module() : nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0 || (module && module != win::ExecutableModule())) return 0;
    const std::wstring path = win::ModuleFilePath();
    if (path.empty()) return 0;
    // Truncated like the original: size - 1 characters and a terminator.
    DWORD copy = std::min<DWORD>(static_cast<DWORD>(path.size()), size - 1);
    std::wmemcpy(buffer, path.data(), copy);
    buffer[copy] = L'\0';
    return copy;
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (module && module != win::ExecutableModule()) return nullptr;
    auto id = win::IdOf(name);
    if (!id) return nullptr;
    std::wstring t = win::TypeName(type);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool found = false;
    if (auto added = win::AddedResourceBytes(*id, t)) {
        data = added->data();
        size = added->size();
        found = true;
    }
    for (std::size_t i = 0; !found && i < win::kEmbeddedResourceCount; ++i) {
        const auto& r = win::kEmbeddedResources[i];
        if (r.id == *id && win::SameAsciiName(r.type, t)) {
            data = r.begin;
            size = static_cast<std::size_t>(r.end - r.begin);
            found = true;
        }
    }
    if (!found) return nullptr;
    // One handle per resource, however often it is looked up, so the table stays small.
    for (auto& [handle, entry] : win::State().found)
        if (entry.first == data && entry.second == size) return reinterpret_cast<HRSRC>(handle);
    auto h = win::State().nextFound++;
    win::State().found[h] = {data, size};
    return reinterpret_cast<HRSRC>(h);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    auto it = win::State().found.find(reinterpret_cast<std::uintptr_t>(resource));
    return it == win::State().found.end() ? 0 : static_cast<DWORD>(it->second.second);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    auto key = reinterpret_cast<std::uintptr_t>(resource);
    if (!win::State().found.count(key)) return nullptr;
    win::State().loaded.insert(key);
    return reinterpret_cast<HGLOBAL>(key);
}

LPVOID LockResource(HGLOBAL loaded) {
    auto key = reinterpret_cast<std::uintptr_t>(loaded);
    if (!win::State().loaded.count(key)) return nullptr;
    return const_cast<std::uint8_t*>(win::State().found[key].first);
}

BOOL FreeResource(HGLOBAL loaded) {
    auto& set = win::State().loaded;
    auto it = set.find(reinterpret_cast<std::uintptr_t>(loaded));
    if (it == set.end()) return FALSE;
    const auto key = *it;
    set.erase(it);
    if (!set.count(key)) {
        const auto& [data, size] = win::State().found[key];
        win::ReleaseEmbeddedPages(data, size);
    }
    return TRUE;
}

HMODULE LoadLibraryW(LPCWSTR name) {
    HMODULE m = name ? GetModuleHandleW(name) : nullptr;
    if (m == win::User32Module()) ++win::State().libraryRefs;
    return m == win::User32Module() ? m : nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module != win::User32Module() || !name || win::ExportWithdrawn(name)) return nullptr;
    if (std::strcmp(name, "UpdateLayeredWindow") == 0)
        return reinterpret_cast<FARPROC>(&UpdateLayeredWindow);
    if (std::strcmp(name, "SetLayeredWindowAttributes") == 0)
        return reinterpret_cast<FARPROC>(&SetLayeredWindowAttributes);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    if (module != win::User32Module() || win::State().libraryRefs == 0) return FALSE;
    --win::State().libraryRefs;
    return TRUE;
}
