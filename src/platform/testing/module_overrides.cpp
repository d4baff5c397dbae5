/*
 * Keeps process-wide test replacements for the executable's module: a module path, dialog
 * templates by id, extra resources and withdrawn export names. Each store is a function-local
 * static, built on its first call, and lives until the process ends. The setters fill or clear
 * these stores. The lookups (ModuleFilePath, FindDialogTemplate, AddedResourceBytes,
 * ExportWithdrawn) consult them first. The first two fall back to the real executable's path or
 * template when nothing is set.
 */
#include "platform/testing/module_overrides.h"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/core/ascii_case.h"
#include "platform/core/resources.h"
#include "platform/core/system_path.h"

namespace {

std::optional<std::wstring>& PathOverride() {
    static std::optional<std::wstring> path;
    return path;
}

std::map<UINT, const DialogTemplate*>& TemplateOverrides() {
    static std::map<UINT, const DialogTemplate*> overrides;
    return overrides;
}

struct AddedResource {
    unsigned id;
    std::wstring type;
    std::vector<std::uint8_t> bytes;
};

std::vector<AddedResource>& AddedResources() {
    static std::vector<AddedResource> added;
    return added;
}

std::set<std::string>& WithdrawnExports() {
    static std::set<std::string> withdrawn;
    return withdrawn;
}

}  // namespace

void win::SetModulePathForTesting(const std::wstring& path) {
    if (path.empty())
        PathOverride().reset();
    else
        PathOverride() = path;
}

std::wstring win::ModuleFilePath() {
    // A set override wins outright. Otherwise the running executable's path comes from the native
    // layer and is converted by FromSystemPath.
    if (PathOverride()) return *PathOverride();
    return FromSystemPath(native::ExecutablePath());
}

void OverrideDialogTemplateForTesting(UINT id, const DialogTemplate* replacement) {
    // Setting the same id again replaces the earlier replacement.
    TemplateOverrides()[id] = replacement;
}

void ResetDialogTemplatesForTesting() {
    TemplateOverrides().clear();
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    // An id overridden with null still returns null here, so a test can make a template look
    // missing instead of falling back to the executable's own.
    if (auto it = TemplateOverrides().find(id); it != TemplateOverrides().end()) return it->second;
    return ExecutableDialogTemplate(id);
}

void win::AddResource(unsigned id, const std::wstring& type, std::vector<std::uint8_t> bytes) {
    AddedResources().push_back({id, type, std::move(bytes)});
}

void win::RemoveAddedResources() {
    AddedResources().clear();
}

std::optional<std::span<const std::uint8_t>> win::AddedResourceBytes(unsigned id,
                                                                     const std::wstring& type) {
    // The last one added under the id and type wins, as a later definition would.
    std::optional<std::span<const std::uint8_t>> found;
    // Every entry is scanned so the last match is kept. Ids compare exactly and types through
    // SameAsciiName. The span points into the stored bytes and is usable only until
    // RemoveAddedResources clears them.
    for (const AddedResource& r : AddedResources())
        if (r.id == id && SameAsciiName(r.type, type))
            found = std::span<const std::uint8_t>(r.bytes);
    return found;
}

void win::SetExportAvailable(const char* name, bool available) {
    // Withdrawing a name twice, or restoring one never withdrawn, changes nothing.
    if (available)
        WithdrawnExports().erase(name);
    else
        WithdrawnExports().insert(name);
}

bool win::ExportWithdrawn(const char* name) {
    return WithdrawnExports().count(name) > 0;
}
