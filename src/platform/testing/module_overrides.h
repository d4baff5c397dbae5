#pragma once
// Test programs only: the executable's module with a path and dialog templates a test may
// replace. The client's executables never contain these (platform/module has their module).
#include <string>

#include "platform/afx/dialog_template.h"

namespace win {

// The path GetModuleFileNameW reports, as if the executable were there; empty: its real path.
void SetModulePathForTesting(const std::wstring& path);

}  // namespace win

// FindDialogTemplate(id) gives `replacement` (null: the template is missing) until the
// replacements are reset. The caller keeps `replacement` alive meanwhile.
void OverrideDialogTemplateForTesting(UINT id, const DialogTemplate* replacement);
void ResetDialogTemplatesForTesting();
