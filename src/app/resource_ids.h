// The executable's resource and control ids, named once: the dialogs, the dialog templates, the
// resource table (cmake/Resources.cmake) and the Windows resource script all use these names.
// Plain #defines, so that the resource compiler reads this file as well.
#pragma once

// Dialog templates.
#define IDD_LAUNCHER_FRAME 102
#define IDD_LAUNCHER_CONTROLS 103
#define IDD_GAME 150

// The game window's blank page (HTML) and icon, which is also its tray icon's id.
#define IDR_GAME_PAGE 106
#define IDI_GAME 155

// Launcher pictures (PNG): the background and each button's normal and hot face.
#define IDB_LAUNCHER_BACKGROUND 158
#define IDB_CLOSE_HOT 137
#define IDB_CLOSE 138
#define IDB_HOME 139
#define IDB_HOME_HOT 140
#define IDB_FORUM 141
#define IDB_FORUM_HOT 142
#define IDB_RECHARGE 143
#define IDB_RECHARGE_HOT 144
#define IDB_SERVICE 145
#define IDB_SERVICE_HOT 147
#define IDB_MINIMIZE 159
#define IDB_MINIMIZE_HOT 160

// Controls of the launcher's control layer.
#define IDC_DEFAULT 104
#define IDC_CLOSE 1004
#define IDC_BROWSER 1005
#define IDC_HOME 1006
#define IDC_RECHARGE 1008
#define IDC_SERVICE 1009
#define IDC_FORUM 1010
#define IDC_MINIMIZE 1012
