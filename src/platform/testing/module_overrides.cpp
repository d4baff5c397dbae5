#include "platform/testing/module_overrides.h"

#include <map>
#include <optional>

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

}  // namespace

void win::SetModulePathForTesting(const std::wstring& path) {
    if (path.empty())
        PathOverride().reset();
    else
        PathOverride() = path;
}

std::wstring win::ModuleFilePath() {
    if (PathOverride()) return *PathOverride();
    return FromSystemPath(native::ExecutablePath());
}

void OverrideDialogTemplateForTesting(UINT id, const DialogTemplate* replacement) {
    TemplateOverrides()[id] = replacement;
}

void ResetDialogTemplatesForTesting() {
    TemplateOverrides().clear();
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    if (auto it = TemplateOverrides().find(id); it != TemplateOverrides().end()) return it->second;
    return ExecutableDialogTemplate(id);
}
