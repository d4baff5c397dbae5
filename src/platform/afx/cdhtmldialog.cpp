/*
 * A dialog that covers its client area with a web view, optionally fills it from an HTML resource,
 * and answers page calls on window.external through the dispatch object given to
 * SetExternalDispatch. Page calls arrive as WM_HOST_SCRIPTCALL messages carrying a HostCall.
 * WindowProc handles them before any message map, resolving the name and then invoking.
 * SetExternalDispatch needs the window to exist, because it pushes the method list to the child
 * views at that moment. OnSize keeps the view covering the client area, and OnDestroy forgets its
 * handle.
 */
#include "platform/afx/cdhtmldialog.h"

#include <span>
#include <string_view>

#include "platform/afx/cwinapp.h"
#include "platform/core/controls.h"
#include "platform/core/window.h"

CDHtmlDialog::CDHtmlDialog(UINT templateId, UINT htmlResourceId, CWnd* parent)
    : CDialog(templateId, parent), m_nHtmlResID(htmlResourceId) {}

CDHtmlDialog::~CDHtmlDialog() = default;

BEGIN_MESSAGE_MAP(CDHtmlDialog, CDialog)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CDHtmlDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    RECT client;
    GetClientRect(m_hWnd, &client);
    m_hwndBrowser = CreateWindowExW(0, L"WebView", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.Width(),
                                    client.Height(), m_hWnd, 0, DefWindowProcW, nullptr);
    // With resource id 0, the default, the view stays blank until Navigate. A missing or empty
    // resource also loads nothing.
    if (m_hwndBrowser && m_nHtmlResID) {
        std::span<const BYTE> html =
            win::ResourceBytes(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nHtmlResID), RT_HTML);
        if (!html.empty())
            WebView_LoadHtml(
                m_hwndBrowser,
                std::string_view(reinterpret_cast<const char*>(html.data()), html.size()));
    }
    return TRUE;
}

// Only the url reaches the view; flags, frame, headers and post data are ignored. Before creation
// or after destruction, it does nothing.
void CDHtmlDialog::Navigate(LPCWSTR url, DWORD, LPCWSTR, LPCWSTR, LPVOID, DWORD) {
    if (m_hwndBrowser && IsWindow(m_hwndBrowser)) WebView_Navigate(m_hwndBrowser, url);
}

void CDHtmlDialog::SetExternalDispatch(IDispatch* dispatch) {
    m_pExternalDisp = dispatch;
    // The object is always stored, but it is pushed to views only when a window exists. A call
    // made before creation therefore leaves every view without the method list.
    if (!m_hWnd || !dispatch) return;
    std::vector<win::ExternalMethod> methods;
    // When CanAccessExternal is false, each view still gets a call, with an empty method list.
    if (CanAccessExternal()) methods = dispatch->Describe();
    // Every view this dialog hosts offers the object to its pages.
    for (HWND h : win::ChildWindows(m_hWnd)) WebView_SetHostObject(h, methods);
}

LRESULT CDHtmlDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_HOST_SCRIPTCALL) return CDialog::WindowProc(message, wParam, lParam);
    auto* call = reinterpret_cast<win::HostCall*>(lParam);
    // A message without a HostCall returns FALSE and is otherwise ignored.
    if (!call) return FALSE;
    AnswerHostCall(*call);
    return TRUE;
}

void CDHtmlDialog::AnswerHostCall(win::HostCall& call) {
    // The call is marked answered, with an empty result, before any refusal, so every path leaves
    // it answered.
    call.answered = true;
    call.result = VARIANT{};
    if (!m_pExternalDisp || !CanAccessExternal()) {
        call.status = E_NOTIMPL;
        return;
    }
    // A call that already carries a member id skips the name lookup. A lookupOnly call stops after
    // it, with the id in call.member.
    call.status = call.member ? S_OK : m_pExternalDisp->GetIDsOfNames(call.name, &call.member);
    if (call.status != S_OK || call.lookupOnly) return;
    // The automation interface takes its arguments last first.
    std::vector<VARIANT> reversed(call.args.rbegin(), call.args.rend());
    DISPPARAMS params;
    params.rgvarg = reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    call.status = m_pExternalDisp->Invoke(call.member, &params, &call.result);
}

void CDHtmlDialog::OnSize(UINT, int cx, int cy) {
    // Default runs first, then the view is stretched to the new client size cx by cy.
    Default();
    if (m_hwndBrowser && IsWindow(m_hwndBrowser)) ::MoveWindow(m_hwndBrowser, 0, 0, cx, cy, TRUE);
}

void CDHtmlDialog::OnDestroy() {
    Default();
    // The browser goes with the dialog's window; nothing of it is used afterwards.
    m_hwndBrowser = nullptr;
}
