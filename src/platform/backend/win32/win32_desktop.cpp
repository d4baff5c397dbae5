#include "platform/backend/win32/win32_desktop.h"

#include <cstdio>

#include "platform/backend/win32/web_engine_setting.h"
#include "platform/core/api.h"
#include "platform/core/hand_off.h"
#include "platform/core/host_call.h"
#include "platform/core/host_script.h"
#include "platform/core/message_filter.h"
#include "platform/core/page_rules.h"
#include "platform/core/shell.h"
#include "platform/core/text_encoding.h"
#include "platform/core/view_style.h"
#include "platform/core/window.h"

namespace win32desk {
namespace {

w32::CoreHandle Core(HWND hwnd) {
    return reinterpret_cast<w32::CoreHandle>(hwnd);
}
HWND Hwnd(w32::CoreHandle core) {
    return reinterpret_cast<HWND>(core);
}

w32::Box ToBox(const RECT& r) {
    return w32::Box{r.left, r.top, r.right, r.bottom};
}
RECT ToRect(const w32::Box& b) {
    return RECT{b.left, b.top, b.right, b.bottom};
}

w32::ToplevelState StateOf(const win::WindowProjection& view) {
    w32::ToplevelState s;
    s.style = view.decoration.style;
    s.exStyle = view.decoration.exStyle;
    s.rect = ToBox(view.normalRect);
    s.maximizedRect = ToBox(view.maximizedRect);
    // Full screen is a maximised window without a frame, covering the screen.
    switch (view.placement) {
        case win::Placement::Normal:
            s.placement = w32::Placement::Normal;
            break;
        case win::Placement::Minimized:
            s.placement = w32::Placement::Minimized;
            break;
        case win::Placement::Maximized:
        case win::Placement::FullScreen:
            s.placement = w32::Placement::Maximized;
            s.fullScreen = view.placement == win::Placement::FullScreen;
            break;
    }
    s.visible = view.visible;
    s.text = view.text;
    return s;
}

w32::ControlKind ControlKindOf(win::WindowKind kind) {
    switch (kind) {
        case win::WindowKind::WebView:
            return w32::ControlKind::WebView;
        case win::WindowKind::FaceButton:
            return w32::ControlKind::FaceButton;
        case win::WindowKind::PushButton:
            return w32::ControlKind::PushButton;
        case win::WindowKind::Toplevel:
        case win::WindowKind::Other:
            break;
    }
    return w32::ControlKind::Other;
}

win::ScriptValue ToScriptValue(const w32::PageValue& v) {
    win::ScriptValue out;
    out.kind = static_cast<win::ScriptValue::Kind>(v.kind);
    out.boolean = v.boolean;
    out.number = v.number;
    out.string = v.string;
    return out;
}
static_assert(static_cast<int>(w32::PageValue::Kind::Object) ==
              static_cast<int>(win::ScriptValue::Kind::Object));

}  // namespace

Win32Desktop::Win32Desktop() {
    started_ = w32::NativeStart(this);
    if (started_) win::SetDesktop(this);
}

Win32Desktop::~Win32Desktop() {
    if (!started_) return;
    w32::NativeStop();
    win::SetDesktop(nullptr);
}

RECT Win32Desktop::ScreenRect() {
    return ToRect(w32::NativeScreenRect());
}

RECT Win32Desktop::WorkArea() {
    return ToRect(w32::NativeWorkArea());
}

RECT Win32Desktop::FrameInsets(const win::Decoration& decoration) {
    return ToRect(w32::NativeFrameInsets(decoration.style, decoration.exStyle));
}

void Win32Desktop::Realize(HWND hwnd, const win::WindowProjection& view) {
    if (view.kind == win::WindowKind::Toplevel) {
        if (w32::NativeExists(Core(hwnd))) {
            // Made early as an owner (below): now complete, with all the model says.
            w32::NativeApplyToplevel(Core(hwnd), StateOf(view));
        } else {
            // An owned window may be made while its owner is still being created (the overlay,
            // from the frame's creation): the owner's native window comes first, so the owned
            // one is never without it, not even for its first message (no taskbar button).
            if (view.owner && !w32::NativeExists(Core(view.owner)))
                Realize(view.owner, win::ProjectWindow(view.owner));
            if (!IsWindow(hwnd)) return;
            w32::NativeCreateToplevel(Core(hwnd), StateOf(view), Core(view.owner));
        }
        if (view.colorKey) w32::NativeSetColorKey(Core(hwnd), *view.colorKey);
        return;
    }
    const w32::ControlKind kind = ControlKindOf(view.kind);
    if (kind == w32::ControlKind::Other) return;
    w32::NativeCreateControl(Core(hwnd), kind, Core(view.toplevel), ToBox(view.rectInToplevel),
                             view.text, view.visible);
}

void Win32Desktop::Sync(HWND hwnd, const win::WindowProjection& view, unsigned flags) {
    if (view.kind != win::WindowKind::Toplevel) {
        w32::NativeApplyControl(Core(hwnd), ToBox(view.rectInToplevel), view.visible, view.text);
        return;
    }
    if (flags & (win::kSyncGeometry | win::kSyncVisibility | win::kSyncStyle | win::kSyncText))
        w32::NativeApplyToplevel(Core(hwnd), StateOf(view));
    if ((flags & win::kSyncIcon) && view.icon) w32::NativeSetIcon(Core(hwnd), *view.icon);
    if (flags & win::kSyncZOrder) w32::NativeRaise(Core(hwnd));
    if ((flags & win::kSyncColorKey) && view.colorKey)
        w32::NativeSetColorKey(Core(hwnd), *view.colorKey);
}

void Win32Desktop::Unrealize(HWND hwnd) {
    hostMethods_.erase(hwnd);
    w32::NativeDestroy(Core(hwnd));
}

void Win32Desktop::BeginMoveDrag(HWND hwnd) {
    w32::NativeBeginMoveDrag(Core(win::ProjectWindow(hwnd).toplevel));
}

void Win32Desktop::PushLayeredPicture(HWND hwnd, const imaging::PixelImage& picture, POINT dst) {
    w32::NativePushLayered(Core(hwnd), picture, dst.x, dst.y);
}

void Win32Desktop::DeliverKey(HWND hwnd, const MSG& msg) {
    if (pageKey_ && hwnd == pageKey_->view && msg.message == pageKey_->message &&
        msg.wParam == pageKey_->virtualKey) {
        // The key being decided for its page: the engine hands it on itself.
        pageKey_->letThrough = true;
        return;
    }
    w32::NativeDeliverKey(Core(hwnd), msg.message, msg.wParam, msg.lParam);
}

void Win32Desktop::SetButtonFace(HWND button, const imaging::PixelImage* normal,
                                 const imaging::PixelImage* hot) {
    w32::NativeSetButtonFaces(Core(button), normal, hot);
}

void Win32Desktop::WebViewNavigate(HWND view, const std::wstring& url) {
    w32::NativeNavigate(Core(view), url);
}

void Win32Desktop::WebViewLoadHtml(HWND view, const std::string& html, const std::wstring&) {
    w32::NativeLoadHtml(Core(view), html);
}

void Win32Desktop::WebViewSetSilent(HWND view, bool silent) {
    w32::NativeSetSilent(Core(view), silent);
}

void Win32Desktop::WebViewSetHostObject(HWND view,
                                        const std::vector<win::ExternalMethod>& methods) {
    // The classic control asks for names and calls by identifier: the dialog answers both
    // (PageLookup, PageInvoke). WebView2 runs the page-side script, which needs the list.
    hostMethods_[view] = methods;
    w32::NativeOfferHostObject(Core(view), true);
}

void Win32Desktop::TrayAdd(HWND owner, UINT id, const imaging::PixelImage& icon,
                           const std::wstring& tip) {
    w32::NativeTrayAdd(Core(owner), id, icon, tip);
}

void Win32Desktop::TrayRemove(HWND owner, UINT id) {
    w32::NativeTrayRemove(Core(owner), id);
}

bool Win32Desktop::TrayShown() {
    return w32::NativeTrayShown();
}

int Win32Desktop::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                             UINT type) {
    return w32::NativeQuestionBox(Core(win::ProjectWindow(owner).toplevel), text, caption, type);
}

bool Win32Desktop::OpenUri(const std::wstring& uri) {
    return w32::NativeOpenAddress(uri);
}

void Win32Desktop::WaitForEvents() {
    w32::NativeWaitForEvents();
}

// ---- Reports from the native half ----

void Win32Desktop::Moved(w32::CoreHandle window, const w32::Box& windowRect) {
    win::DesktopMovedWindow(Hwnd(window), ToRect(windowRect));
}

void Win32Desktop::PlacementChanged(w32::CoreHandle window, w32::Placement placement) {
    win::Window* w = win::FindWindowRecord(Hwnd(window));
    if (!w) return;
    const int command = placement == w32::Placement::Minimized   ? SW_MINIMIZE
                        : placement == w32::Placement::Maximized ? SW_MAXIMIZE
                                                                 : SW_RESTORE;
    win::DesktopChangedPlacement(Hwnd(window), command);
}

void Win32Desktop::CloseRequested(w32::CoreHandle window) {
    PostMessageW(Hwnd(window), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void Win32Desktop::MouseButton(w32::CoreHandle window, int button, bool down, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    if (button == 1)
        PostMessageW(Hwnd(window), down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? 1 : 0, at);
    if (button == 2)
        PostMessageW(Hwnd(window), down ? WM_RBUTTONDOWN : WM_RBUTTONUP, down ? 2 : 0, at);
}

void Win32Desktop::PlayerPressed() {
    win::DesktopPlayerPressed();
}

unsigned long long Win32Desktop::PlayerPressCount() {
    return win::PlayerPressCount();
}

void Win32Desktop::Key(w32::CoreHandle toplevel, w32::CoreHandle focused, unsigned message,
                       std::uintptr_t virtualKey, std::intptr_t lParam) {
    const HWND top = Hwnd(toplevel);
    if (!IsWindow(top)) return;
    // The native focus names the focused core window (a web view the user clicked into).
    const HWND hint = Hwnd(focused);
    if (hint && hint != top && IsChild(top, hint) && GetFocus() != hint)
        win::DesktopFocusChanged(hint);
    const HWND f = GetFocus();
    const HWND target = f && (f == top || IsChild(top, f)) ? f : top;
    // Through the core's queue and its running loop: pre-translation sees every key first.
    PostMessageW(target, message, virtualKey, lParam);
}

void Win32Desktop::ButtonHover(w32::CoreHandle button, bool inside) {
    SendMessageW(Hwnd(button), inside ? WM_MOUSEMOVE : WM_MOUSELEAVE, 0, 0);
}

void Win32Desktop::ButtonClicked(w32::CoreHandle button) {
    const HWND h = Hwnd(button);
    if (!IsWindow(h) || !IsWindowEnabled(h)) return;
    // The parent may close windows or run a question box from here; nothing is used afterwards.
    SendMessageW(GetParent(h), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), BN_CLICKED),
                 reinterpret_cast<LPARAM>(h));
}

void Win32Desktop::TrayActivated(w32::CoreHandle owner, unsigned id) {
    win::TrayIconActivated(Hwnd(owner), id);
}

w32::Status Win32Desktop::PageLookup(w32::CoreHandle view, const std::wstring& name,
                                     std::int32_t* id) {
    win::HostCall call;
    call.name = name;
    call.lookupOnly = true;
    // A dialog that let go of its window answers nothing: its page finds no names.
    if (!win::CallHostObject(Hwnd(view), call)) return w32::kUnknownName;
    if (call.status == w32::kOk) *id = call.member;
    return call.status;
}

w32::Status Win32Desktop::PageInvoke(w32::CoreHandle view, std::int32_t id,
                                     const std::vector<w32::PageValue>& args) {
    // Identifiers come from a lookup and start at 1; anything else names no member.
    if (id <= 0) return w32::kMemberNotFound;
    win::HostCall call;
    call.member = id;
    for (const w32::PageValue& a : args)
        call.args.push_back(win::ScriptValueToVariant(ToScriptValue(a)));
    // This may create or close windows (and views) re-entrantly; nothing is used afterwards.
    // A late call from an old page reaches nobody and is ignored.
    if (!win::CallHostObject(Hwnd(view), call)) return w32::kOk;
    return call.status;
}

w32::WebEngine Win32Desktop::WebEngineSetting() {
    return ConfiguredWebEngine();
}

bool Win32Desktop::KeyForPage(w32::CoreHandle view, unsigned message, std::uintptr_t virtualKey,
                              std::intptr_t lParam) {
    const HWND target = Hwnd(view);
    if (!IsWindow(target)) return true;
    // The engine has the keyboard: the view is the focused core window.
    if (GetFocus() != target) win::DesktopFocusChanged(target);
    MSG msg{};
    msg.hwnd = target;
    msg.message = message;
    msg.wParam = virtualKey;
    msg.lParam = lParam;
    PageKey key{target, message, virtualKey, false};
    PageKey* outer = pageKey_;
    pageKey_ = &key;
    // The same pre-translation as keys through the queue, run now: the engine waits for it.
    win::HandleMessageNow(msg);
    pageKey_ = outer;
    return key.letThrough;
}

std::string Win32Desktop::HostScript(w32::CoreHandle view, const std::string& secret,
                                     const std::string& postFunction) {
    auto it = hostMethods_.find(Hwnd(view));
    if (it == hostMethods_.end() || secret.empty()) return {};
    return win::HostObjectScript(it->second, secret, postFunction);
}

void Win32Desktop::PageMessage(w32::CoreHandle view, const std::wstring& json,
                               const std::string& secret) {
    // A late message from a page whose window is already gone has nobody to go to.
    if (secret.empty() || !win::FindWindowRecord(Hwnd(view))) return;
    std::wstring name;
    std::vector<win::ScriptValue> args;
    if (!win::ReadHostScriptMessage(win::ToUtf8(json), secret, name, args)) return;
    win::HostCall call = win::MakeHostCall(std::move(name), args);
    // This may create or close windows (and views) re-entrantly; nothing is used afterwards.
    win::CallHostObject(Hwnd(view), call);
}

std::string Win32Desktop::ViewStyleScript() {
    // WebView2 has no user style sheets: a constructed sheet adopted before the page's own
    // comes close (an important rule of the same weight, after the page's).
    return std::string(
               "(function () {\n"
               "  try {\n"
               "    var sheet = new CSSStyleSheet();\n"
               "    sheet.replaceSync('") +
           win::kViewUserStyle +
           "');\n"
           "    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);\n"
           "  } catch (e) {}\n"
           "})();";
}

void Win32Desktop::PageHandsOff(const std::wstring& address, bool playersClick, bool download,
                                unsigned long long press) {
    win::HandOffAddress(address, playersClick, download, press);
}

bool Win32Desktop::MayAskForLogin(bool silentView, const std::wstring& requestAddress,
                                  const std::wstring& topAddress) {
    return win::MayAskForLogin(silentView, win::OriginOf(requestAddress),
                               win::OriginOf(topAddress));
}

void Win32Desktop::PageFullScreen(w32::CoreHandle view, bool enter) {
    win::RequestPageFullScreen(Hwnd(view), enter);
}

bool Win32Desktop::CoreWorkPending() {
    MSG m;
    return PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

}  // namespace win32desk
