#include "com_fixture.h"

#include <memory>

#include "launcher/page_bridge.h"
#include "platform/afx/cdhtmldialog.h"
#include "platform/backend/win32/win32_desktop.h"
#include "platform/win/api.h"
#include "platform/win/controls.h"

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
    std::unique_ptr<CDHtmlDialog> plain;
};
State g_state;

}  // namespace

namespace comfixture {

Views Start() {
    g_state.desktop = std::make_unique<win32desk::Win32Desktop>();
    if (!g_state.desktop->Started()) return {};
    g_state.host = std::make_unique<HostDialog>();
    g_state.plain = std::make_unique<CDHtmlDialog>(150, 0, nullptr);
    if (!g_state.host->Create(150, nullptr) || !g_state.plain->Create(150, nullptr)) return {};
    g_state.host->SetExternalDispatch(g_state.host->GetIDispatch(TRUE));
    WebView_SetSilent(g_state.host->m_hwndBrowser, TRUE);
    return Views{reinterpret_cast<std::uintptr_t>(g_state.host->m_hwndBrowser),
                 reinterpret_cast<std::uintptr_t>(g_state.plain->m_hwndBrowser)};
}

void Stop() {
    g_state.plain.reset();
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
