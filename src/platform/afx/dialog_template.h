#pragma once
// Dialog templates: the resource a dialog window and its controls are made from. Sizes are in
// dialog units, which depend on the template's font.
#include <string>
#include <vector>

#include "platform/core/types.h"

struct DialogControl {
    int id;
    const wchar_t* className;  // "Button", "MfcButton", "WebView"
    const wchar_t* text;
    DWORD style;  // WS_CHILD is implied
    int x, y, cx, cy;
};

struct DialogTemplate {
    UINT id;
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy;
    const wchar_t* caption;
    const wchar_t* fontName;
    int pointSize;
    std::vector<DialogControl> controls;
};

// The template with this id that a dialog is made from, or null. Defined apart from the table
// (platform/module): the client's executables give the table's own, test programs may replace
// one (platform/testing).
const DialogTemplate* FindDialogTemplate(UINT id);
// The executable's own template with this id (resources/dialog_templates.cpp), or null.
const DialogTemplate* ExecutableDialogTemplate(UINT id);
// Pixels per dialog unit for the template's font: horizontal units are quarters of the
// average character width, vertical units eighths of the character height.
POINT DialogBaseUnits(const DialogTemplate& t);
