/*
 * The launcher's overlay dialog: it places six image buttons and a browser, opens the page named
 * by the client_web key, and offers that page this object's dispatch interface, through which the
 * page reaches outLink. The four link buttons read a config key and pass its value to the shell
 * only when it is a web or mail address, while close and minimize act on the main window as well.
 * The constructor enables automation, which must come before OnInitDialog asks for the dispatch
 * interface; without it GetIDispatch returns null and pages get no host object.
 */
#include "launcher/vel_standard_dlg.h"

#include "app/config.h"
#include "app/resource_ids.h"
#include "launcher/address_rules.h"
#include "platform/afx/cwinapp.h"
#include "platform/afx/log_line.h"
#include "platform/core/text_encoding.h"

namespace {

// The six image buttons: control, normal image, hot image, rectangle in overlay pixels.
struct ButtonPlacement {
    // A member pointer, so one loop in OnInitDialog can image and place every button.
    CMFCButton CVelStandardDlg::*member;
    UINT normal, hot;
    int x, y, w, h;
};

// Home and Recharge sit edge to edge (602 + 128 = 730), and so do Service and Forum with a 2-pixel
// gap (1032 + 128 = 1160). Minimize ends at 1258 + 49 = 1307, which overlaps Close starting at
// 1295.
const ButtonPlacement kButtons[] = {
    {&CVelStandardDlg::m_btnHome, IDB_HOME, IDB_HOME_HOT, 602, 197, 128, 44},
    {&CVelStandardDlg::m_btnRecharge, IDB_RECHARGE, IDB_RECHARGE_HOT, 730, 197, 128, 44},
    {&CVelStandardDlg::m_btnService, IDB_SERVICE, IDB_SERVICE_HOT, 1032, 197, 128, 44},
    {&CVelStandardDlg::m_btnForum, IDB_FORUM, IDB_FORUM_HOT, 1162, 197, 128, 44},
    {&CVelStandardDlg::m_btnMinimize, IDB_MINIMIZE, IDB_MINIMIZE_HOT, 1258, 153, 49, 33},
    {&CVelStandardDlg::m_btnClose, IDB_CLOSE, IDB_CLOSE_HOT, 1295, 142, 49, 49},
};

void OpenLink(const CString& key) {
    CString value = ReadConfigValueOrDefault(key);
    // An empty value is the operator's way of having no link.
    if (value.empty()) return;
    // The default handler would open a path with its application, or run a program: only web
    // and mail addresses leave the launcher.
    if (!IsLinkAddress(value)) {
        // Key and value are logged as UTF-8, and the value is cut to 200 characters so an overlong
        // entry keeps the log line short.
        AfxLogLine(win::ToUtf8(key) + " is not an http, https or mailto address, not opened: " +
                   win::ToUtf8(value.substr(0, 200)));
        return;
    }
    ShellExecuteW(nullptr, L"open", value.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

// EnableAutomation creates the Dispatch object that OnInitDialog later hands to the page.
CVelStandardDlg::CVelStandardDlg(CWnd* pParent)
    : CStandardDialog(IDD_LAUNCHER_CONTROLS, RGB(0, 255, 0), pParent) {
    EnableAutomation();
}

CVelStandardDlg::~CVelStandardDlg() = default;

// In the dispatch map below, outLink is the first entry, so it gets id 1, and its argument 1 (the
// url) is described to pages as an address with kWebAddressPrefixes.
BEGIN_MESSAGE_MAP(CVelStandardDlg, CStandardDialog)
ON_BN_CLICKED(IDC_DEFAULT, OnClickDefault)
ON_BN_CLICKED(IDC_HOME, OnClickHome)
ON_BN_CLICKED(IDC_CLOSE, OnClickClose)
ON_BN_CLICKED(IDC_RECHARGE, OnClickRecharge)
ON_BN_CLICKED(IDC_SERVICE, OnClickService)
ON_BN_CLICKED(IDC_FORUM, OnClickForum)
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_MINIMIZE, OnClickMinimize)
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CVelStandardDlg, CStandardDialog)
DISP_FUNCTION_2VARIANTS_ADDRESS(outLink, outLink, 1, kWebAddressPrefixes)
END_DISPATCH_MAP()

void CVelStandardDlg::DoDataExchange(CDataExchange* pDX) {
    CStandardDialog::DoDataExchange(pDX);
    // DDX_Control skips a member that already has a window, so a second exchange does not subclass
    // any control again.
    DDX_Control(pDX, IDC_DEFAULT, m_btnDefault);
    DDX_Control(pDX, IDC_BROWSER, m_browser);
    DDX_Control(pDX, IDC_HOME, m_btnHome);
    DDX_Control(pDX, IDC_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_RECHARGE, m_btnRecharge);
    DDX_Control(pDX, IDC_SERVICE, m_btnService);
    DDX_Control(pDX, IDC_FORUM, m_btnForum);
    DDX_Control(pDX, IDC_MINIMIZE, m_btnMinimize);
}

BOOL CVelStandardDlg::OnInitDialog() {
    CStandardDialog::OnInitDialog();
    CString page = ReadConfigValueOrDefault(L"client_web");
    // This runs after the base init, when m_hWnd exists. SetExternalDispatch pushes the method
    // list to each child view at that moment.
    SetExternalDispatch(GetIDispatch(TRUE));
    // The browser fills 602..1314 by 261..661, below the button row at y 197..241.
    m_browser.MoveWindow(602, 261, 712, 400, TRUE);
    m_browser.Navigate(page.c_str());
    m_browser.put_Silent(TRUE);
    for (const ButtonPlacement& b : kButtons) {
        CMFCButton& button = this->*b.member;
        button.SetImage(b.normal, b.hot, 0);
        button.m_bTransparent = TRUE;
        button.MoveWindow(b.x, b.y, b.w, b.h, TRUE);
    }
    // Returning TRUE makes CDialog::HandleInitDialog give focus to the first visible child.
    return TRUE;
}

void CVelStandardDlg::OnClickHome() {
    OpenLink(L"home_url");
}
void CVelStandardDlg::OnClickRecharge() {
    OpenLink(L"recharge_url");
}
void CVelStandardDlg::OnClickService() {
    OpenLink(L"service_url");
}
void CVelStandardDlg::OnClickForum() {
    OpenLink(L"forum_url");
}

// The close is sent synchronously, so the main window handles WM_CLOSE before this returns.
// Without a main window, nothing happens.
void CVelStandardDlg::OnClickClose() {
    CWnd* main = AfxGetApp()->m_pMainWnd;
    if (main) ::SendMessageW(main->m_hWnd, WM_CLOSE, 0, 0);
}

// Both the overlay and the main window are minimized, so neither stays on screen alone.
void CVelStandardDlg::OnClickMinimize() {
    ShowWindow(SW_MINIMIZE);
    if (CWnd* main = AfxGetMainWnd()) main->ShowWindow(SW_MINIMIZE);
}

// CDHtmlDialog's handler is called directly. It clears m_hwndBrowser so later Navigate and OnSize
// calls do nothing.
void CVelStandardDlg::OnDestroy() {
    CDHtmlDialog::OnDestroy();
}

void CVelStandardDlg::OnClose() {
    Default();
}
