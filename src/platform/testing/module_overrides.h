#pragma once
// Test programs only: the executable's module with a path, dialog templates, resources and
// system exports a test may replace. The client's executables never contain these (platform/module
// has their module).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/dialog_template.h"

namespace win {

// The path GetModuleFileNameW reports, as if the executable were there; empty: its real path.
void SetModulePathForTesting(const std::wstring& path);
// Adds a resource to the executable's table, found before the embedded ones (odd data);
// removed again by RemoveAddedResources.
void AddResource(unsigned id, const std::wstring& type, std::vector<std::uint8_t> bytes);
void RemoveAddedResources();
// Makes an exported function unavailable to GetProcAddress (a platform without it).
void SetExportAvailable(const char* name, bool available);

}  // namespace win

// FindDialogTemplate(id) gives `replacement` (null: the template is missing) until the
// replacements are reset. The caller keeps `replacement` alive meanwhile.
void OverrideDialogTemplateForTesting(UINT id, const DialogTemplate* replacement);
void ResetDialogTemplatesForTesting();
