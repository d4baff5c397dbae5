#include "com_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "game/vel_game_dlg.h"
#include "launcher/page_bridge.h"
#include "launcher/vel_standard_dlg.h"
#include "launcher/vel_translucent_dlg.h"
#include "platform/afx/cdhtmldialog.h"
#include "platform/backend/win32/win32_desktop.h"
#include "platform/core/api.h"
#include "platform/core/controls.h"
#include "platform/core/identity.h"
#include "platform/core/resources.h"
#include "platform/testing/module_overrides.h"

namespace {

// A dialog whose host object has the launcher's shape: one method of two arguments, which
// reads them as text the way the launcher does. "closeView" closes the dialog from inside the
// call, as a hand-over does.
class HostDialog : public CDHtmlDialog {
  public:
    HostDialog() : CDHtmlDialog(150, 0, nullptr) { EnableAutomation(); }
    BOOL IsExternalDispatchSafe() override { return TRUE; }
    void outLink(const VARIANT& a, const VARIANT& b) {
        calls.emplace_back(PageArgumentText(a), PageArgumentText(b));
    }
    void closeView(const VARIANT&, const VARIANT&) {
        ::DestroyWindow(m_hWnd);
        calls.emplace_back(L"closed", L"");
    }
    std::vector<std::pair<std::wstring, std::wstring>> calls;
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(HostDialog, CDHtmlDialog)
DISP_FUNCTION_2VARIANTS(outLink, outLink)
DISP_FUNCTION_2VARIANTS(closeView, closeView)
END_DISPATCH_MAP()

struct State {
    std::unique_ptr<win32desk::Win32Desktop> desktop;
    std::unique_ptr<HostDialog> host;
};
State g_state;

struct ClientState {
    std::unique_ptr<win32desk::Win32Desktop> desktop;
    std::unique_ptr<CVelTranslucentDlg> launcher;
    std::unique_ptr<CVelGameDlg> game;
    std::filesystem::path dir;
};
ClientState g_client;

std::uintptr_t Handle(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}
HWND Hwnd(std::uintptr_t handle) {
    return reinterpret_cast<HWND>(handle);
}

}  // namespace

namespace comfixture {

Views Start() {
    g_state.desktop = std::make_unique<win32desk::Win32Desktop>();
    if (!g_state.desktop->Started()) return {};
    g_state.host = std::make_unique<HostDialog>();
    if (!g_state.host->Create(150, nullptr)) return {};
    g_state.host->SetExternalDispatch(g_state.host->GetIDispatch(TRUE));
    WebView_SetSilent(g_state.host->m_hwndBrowser, TRUE);
    return Views{reinterpret_cast<std::uintptr_t>(g_state.host->m_hwndBrowser)};
}

void Stop() {
    g_state.host.reset();
    g_state.desktop.reset();
}

std::vector<std::pair<std::wstring, std::wstring>> TakeCalls() {
    if (!g_state.host) return {};
    auto calls = std::move(g_state.host->calls);
    g_state.host->calls.clear();
    return calls;
}

void CloseHostDialog() {
    if (g_state.host && g_state.host->m_hWnd) ::DestroyWindow(g_state.host->m_hWnd);
}

}  // namespace comfixture

namespace comfixture {

Client StartClient() {
    // A name of the test's own: the desktop names its window classes after it; its log lines go
    // to the file PROBE_LOG names, where a test sets it.
    win::SetIdentity({"probe", L"Probe", "PROBE_LOG", 0});
    g_client.desktop = std::make_unique<win32desk::Win32Desktop>();
    if (!g_client.desktop->Started()) return {};
    std::error_code ec;
    g_client.dir = std::filesystem::temp_directory_path(ec) / "nebrisk-native-test";
    std::filesystem::create_directories(g_client.dir, ec);
    std::ofstream(g_client.dir / "config.ini") << "[tova]\nclient_web=\n";
    win::SetModulePathForTesting((g_client.dir / "nebrisk.exe").wstring());
    g_client.launcher = std::make_unique<CVelTranslucentDlg>(158, L"PNG", nullptr, nullptr);
    if (!g_client.launcher->Create(102, nullptr) || !g_client.launcher->m_pOverlay) return {};
    auto* overlay = static_cast<CVelStandardDlg*>(g_client.launcher->m_pOverlay);
    g_client.game = std::make_unique<CVelGameDlg>();
    g_client.game->SetGameParams(L"", L"Test");
    if (!g_client.game->Create(150, nullptr)) return {};
    return Client{Handle(g_client.launcher->m_hWnd), Handle(overlay->m_hWnd),
                  Handle(overlay->m_browser.m_hWnd), Handle(g_client.game->m_hWnd),
                  Handle(g_client.game->m_hwndBrowser)};
}

void StopClient() {
    if (g_client.game && g_client.game->m_hWnd) ::DestroyWindow(g_client.game->m_hWnd);
    if (g_client.launcher && g_client.launcher->m_hWnd) ::DestroyWindow(g_client.launcher->m_hWnd);
    g_client.game.reset();
    g_client.launcher.reset();
    g_client.desktop.reset();
    win::SetModulePathForTesting(L"");
    std::error_code ec;
    std::filesystem::remove_all(g_client.dir, ec);
}

Rect CoreWindowRect(std::uintptr_t window) {
    RECT r{};
    ::GetWindowRect(Hwnd(window), &r);
    return Rect{r.left, r.top, r.right, r.bottom};
}

void CoreMoveWindow(std::uintptr_t window, int x, int y, int width, int height) {
    ::MoveWindow(Hwnd(window), x, y, width, height, TRUE);
}

void CoreShowWindow(std::uintptr_t window, int command) {
    ::ShowWindow(Hwnd(window), command);
}

void ToggleGameFullScreen() {
    if (g_client.game) g_client.game->ToggleFullScreen();
}

void PumpCore() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

void CloseGame() {
    if (g_client.game && g_client.game->m_hWnd)
        ::SendMessageW(g_client.game->m_hWnd, WM_CLOSE, 0, 0);
}

}  // namespace comfixture
