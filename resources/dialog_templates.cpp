// The executable's dialog templates: the launcher frame, the launcher's control layer and the
// game window.
#include "app/resource_ids.h"
#include "platform/afx/dialog_template.h"

#include "platform/core/constants.h"

namespace {

constexpr DWORD kMfcButton = WS_VISIBLE | WS_TABSTOP;

const DialogTemplate kTemplates[] = {
    {IDD_LAUNCHER_FRAME,
     WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX | DS_SETFONT | DS_FIXEDSYS,
     WS_EX_APPWINDOW,
     0,
     0,
     315,
     208,
     L"Nebrisk",
     L"MS Shell Dlg",
     9,
     {}},
    {IDD_LAUNCHER_CONTROLS,
     WS_POPUP | DS_SETFONT,
     0,
     0,
     0,
     662,
     388,
     L"",
     L"MS Sans Serif",
     9,
     {
         {IDC_DEFAULT, L"Button", L"官方网站", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 7, 50, 14},
         {IDC_BROWSER, L"WebView", L"", WS_VISIBLE | WS_TABSTOP, 344, 130, 406, 200},
         {IDC_HOME, L"MfcButton", L"", kMfcButton, 344, 100, 73, 22},
         {IDC_CLOSE, L"MfcButton", L"", kMfcButton, 740, 71, 28, 25},
         {IDC_RECHARGE, L"MfcButton", L"", kMfcButton, 417, 100, 73, 22},
         {IDC_SERVICE, L"MfcButton", L"", kMfcButton, 590, 100, 73, 22},
         {IDC_FORUM, L"MfcButton", L"", kMfcButton, 664, 100, 73, 22},
         {IDC_MINIMIZE, L"MfcButton", L"", kMfcButton, 718, 78, 28, 17},
     }},
    // The style value as the template stores it: popup, caption, modal frame, centred,
    // shell font; hidden at creation.
    {IDD_GAME, 0x80C008C8, WS_EX_APPWINDOW, 0, 0, 835, 415, L"Nebrisk", L"MS Shell Dlg", 8, {}},
};

}  // namespace

const DialogTemplate* ExecutableDialogTemplate(UINT id) {
    for (const DialogTemplate& t : kTemplates)
        if (t.id == id) return &t;
    return nullptr;
}
