#include "webview2_fixture.h"

#include <memory>

#include "game/vel_game_dlg.h"
#include "launcher/page_bridge.h"
#include "platform/afx/cdhtmldialog.h"
#include "platform/backend/win32/win32_desktop.h"
#include "platform/core/api.h"
#include "platform/core/controls.h"
#include "platform/core/identity.h"
#include "platform/core/message_filter.h"
#include "platform/testing/module_overrides.h"

namespace {

constexpr COLORREF kLauncherKey = RGB(0, 255, 0);

class LauncherDialog : public CDHtmlDialog {
  public:
    LauncherDialog() : CDHtmlDialog(150, 0, nullptr) { EnableAutomation(); }
    BOOL IsExternalDispatchSafe() override { return TRUE; }
    void outLink(const VARIANT& a, const VARIANT& b) {
        calls.emplace_back(PageArgumentText(a), PageArgumentText(b));
        ::DestroyWindow(m_hWnd);  // the hand-over: the launcher goes from inside the call
    }
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(LauncherDialog, CDHtmlDialog)
DISP_FUNCTION_2VARIANTS(outLink, outLink)
END_DISPATCH_MAP()

struct State {
    std::unique_ptr<win32desk::Win32Desktop> desktop;
    std::unique_ptr<LauncherDialog> launcher;
    std::unique_ptr<CVelGameDlg> game;
    std::vector<std::pair<std::wstring, std::wstring>> calls;
};
State g_state;

}  // namespace

namespace wv2fixture {

bool StartDesktop() {
    // A name of the test's own, with the variable that names the log file (webview2_host_test).
    win::SetIdentity({"probe", L"Probe", "PROBE_LOG", 0});
    g_state.desktop = std::make_unique<win32desk::Win32Desktop>();
    // The pre-translation a running modal loop puts in force.
    win::SetPreTranslator(&AfxPreTranslateMessage);
    return g_state.desktop->Started();
}

void SetExecutablePath(const std::wstring& path) {
    win::SetModulePathForTesting(path);
}

void StopAll() {
    g_state.game.reset();
    g_state.launcher.reset();
    g_state.desktop.reset();
    g_state.calls.clear();
    win::SetPreTranslator(nullptr);
}

Handle OpenLauncher(const std::wstring& page) {
    g_state.launcher = std::make_unique<LauncherDialog>();
    if (!g_state.launcher->Create(150, nullptr)) return 0;
    // Keyed as the launcher's overlay is: key-coloured pixels see-through and click-through.
    const HWND dialog = g_state.launcher->m_hWnd;
    SetWindowLongW(dialog, GWL_EXSTYLE,
                   GetWindowLongW(dialog, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
    SetLayeredWindowAttributes(dialog, kLauncherKey, 0, LWA_COLORKEY);
    // Its view inside the keyed background, as the launcher places it.
    RECT client{};
    ::GetClientRect(dialog, &client);
    ::MoveWindow(g_state.launcher->m_hwndBrowser, 16, 16, client.right - 32, client.bottom - 32,
                 TRUE);
    // In the launcher's own order: the host object, its page, then silence.
    g_state.launcher->SetExternalDispatch(g_state.launcher->GetIDispatch(TRUE));
    g_state.launcher->Navigate(page.c_str(), 0, nullptr, nullptr, nullptr, 0);
    WebView_SetSilent(g_state.launcher->m_hwndBrowser, TRUE);
    g_state.launcher->ShowWindow(SW_SHOW);
    return reinterpret_cast<Handle>(g_state.launcher->m_hwndBrowser);
}

Handle OpenGame(const std::wstring& url) {
    g_state.game = std::make_unique<CVelGameDlg>(nullptr);
    g_state.game->SetGameParams(url, L"test");
    if (!g_state.game->Create(150, nullptr)) return 0;
    return reinterpret_cast<Handle>(g_state.game->m_hwndBrowser);
}

void CloseLauncher() {
    if (g_state.launcher && g_state.launcher->m_hWnd) ::DestroyWindow(g_state.launcher->m_hWnd);
}

bool LauncherOpen() {
    return g_state.launcher && g_state.launcher->m_hWnd && IsWindow(g_state.launcher->m_hWnd);
}

std::vector<std::pair<std::wstring, std::wstring>> TakeCalls() {
    if (!g_state.launcher) return {};
    auto calls = std::move(g_state.launcher->calls);
    g_state.launcher->calls.clear();
    return calls;
}

bool GameFullScreen() {
    return g_state.game && g_state.game->m_bFullScreen == 1 &&
           (GetWindowLongW(g_state.game->m_hWnd, GWL_STYLE) & WS_POPUP);
}

bool GameShown() {
    return g_state.game && IsWindowVisible(g_state.game->m_hWnd) && !IsIconic(g_state.game->m_hWnd);
}

void MoveLauncher(int x, int y) {
    if (!g_state.launcher) return;
    RECT r{};
    g_state.launcher->GetWindowRect(&r);
    g_state.launcher->MoveWindow(x, y, r.right - r.left, r.bottom - r.top, TRUE);
}

void ShowGame(int showCommand) {
    if (g_state.game) g_state.game->ShowWindow(showCommand);
}

}  // namespace wv2fixture
