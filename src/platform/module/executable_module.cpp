// The executable's module as the client has it: its own path and its own dialog templates.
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
