// The executable's module as the client has it: its own path, its own dialog templates and
// resources, and the system's exports as they are.
// Only the client's executables link this file; test programs link platform/testing instead.
#include "platform/afx/dialog_template.h"
#include "platform/core/resources.h"
#include "platform/core/system_path.h"

std::wstring win::ModuleFilePath() {
    return FromSystemPath(native::ExecutablePath());
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    return ExecutableDialogTemplate(id);
}

std::optional<std::span<const std::uint8_t>> win::AddedResourceBytes(unsigned,
                                                                     const std::wstring&) {
    return std::nullopt;
}

bool win::ExportWithdrawn(const char*) {
    return false;
}
