#include "platform/backend/win32/win32_desktop.h"

#include <cstdio>

#include "platform/win/api.h"
#include "platform/win/host_call.h"
#include "platform/win/shell.h"
#include "platform/win/window.h"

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

w32::Picture ToPicture(const imaging::PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height)
        return w32::Picture{};
    return w32::Picture{image.width, image.height, image.pixels.data()};
}

bool IsToplevel(const win::Window& w) {
    return (w.style & WS_CHILD) == 0;
}

HWND ToplevelOf(HWND hwnd) {
    win::Window* w = win::FindWindowRecord(hwnd);
    while (w && !IsToplevel(*w)) w = win::FindWindowRecord(w->parent);
    return w ? w->handle : nullptr;
}

w32::ToplevelState StateOf(HWND hwnd, const win::Window& w) {
    w32::ToplevelState s;
    s.style = w.style;
    s.exStyle = w.exStyle;
    const bool iconic = (w.style & WS_MINIMIZE) != 0;
    const bool zoomed = !iconic && (w.style & WS_MAXIMIZE);
    // A minimised or maximised window returns to its normal rectangle.
    s.rect = ToBox(iconic || zoomed ? w.restoreRect : w.rect);
    s.maximizedRect = ToBox(win::MaximizedRect(w.style));
    s.placement = iconic   ? w32::Placement::Minimized
                  : zoomed ? w32::Placement::Maximized
                           : w32::Placement::Normal;
    s.visible = IsWindowVisible(hwnd) != FALSE;
    s.text = w.text;
    return s;
}

// A control's rectangle in its top-level window's client area, and whether it is seen there.
w32::Box ControlBox(const win::Window& w, bool* visible) {
    RECT r = w.rect;
    bool seen = (w.style & WS_VISIBLE) != 0;
    for (win::Window* p = win::FindWindowRecord(w.parent); p && !IsToplevel(*p);
         p = win::FindWindowRecord(p->parent)) {
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
        seen = seen && (p->style & WS_VISIBLE);
    }
    if (visible) *visible = seen;
    return ToBox(r);
}

w32::ControlKind KindOf(const win::Window& w) {
    if (w.className == L"WebView") return w32::ControlKind::WebView;
    if (w.className == L"MfcButton") return w32::ControlKind::FaceButton;
    if (w.className == L"Button") return w32::ControlKind::PushButton;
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

RECT Win32Desktop::FrameInsets(DWORD style, DWORD exStyle) {
    return ToRect(w32::NativeFrameInsets(style, exStyle));
}

void Win32Desktop::Realize(HWND hwnd) {
    win::Window* w = win::FindWindowRecord(hwnd);
    if (!w) return;
    if (IsToplevel(*w)) {
        if (w32::NativeExists(Core(hwnd))) {
            // Made early as an owner (below): now complete, with all the model says.
            w32::NativeApplyToplevel(Core(hwnd), StateOf(hwnd, *w));
        } else {
            // An owned window may be made while its owner is still being created (the overlay,
            // from the frame's creation): the owner's native window comes first, so the owned
            // one is never without it, not even for its first message (no taskbar button).
            if (w->owner && !w32::NativeExists(Core(w->owner))) Realize(w->owner);
            w = win::FindWindowRecord(hwnd);
            if (!w) return;
            w32::NativeCreateToplevel(Core(hwnd), StateOf(hwnd, *w), Core(w->owner));
        }
        if (w->hasColorKey) w32::NativeSetColorKey(Core(hwnd), w->colorKey);
        return;
    }
    const w32::ControlKind kind = KindOf(*w);
    if (kind == w32::ControlKind::Other) return;
    bool visible = false;
    const w32::Box box = ControlBox(*w, &visible);
    w32::NativeCreateControl(Core(hwnd), kind, Core(ToplevelOf(hwnd)), box, w->text, visible);
}

void Win32Desktop::Sync(HWND hwnd, unsigned flags) {
    win::Window* w = win::FindWindowRecord(hwnd);
    if (!w) return;
    if (!IsToplevel(*w)) {
        bool visible = false;
        const w32::Box box = ControlBox(*w, &visible);
        w32::NativeApplyControl(Core(hwnd), box, visible, w->text);
        return;
    }
    if (flags & (win::kSyncGeometry | win::kSyncVisibility | win::kSyncStyle | win::kSyncText))
        w32::NativeApplyToplevel(Core(hwnd), StateOf(hwnd, *w));
    if (flags & win::kSyncIcon) {
        w = win::FindWindowRecord(hwnd);
        const imaging::PixelImage* icon = w ? win::IconImage(w->bigIcon) : nullptr;
        if (icon) w32::NativeSetIcon(Core(hwnd), ToPicture(*icon));
    }
    if (flags & win::kSyncZOrder) w32::NativeRaise(Core(hwnd));
    w = win::FindWindowRecord(hwnd);
    if ((flags & win::kSyncColorKey) && w && w->hasColorKey)
        w32::NativeSetColorKey(Core(hwnd), w->colorKey);
}

void Win32Desktop::Unrealize(HWND hwnd) {
    w32::NativeDestroy(Core(hwnd));
}

void Win32Desktop::BeginMoveDrag(HWND hwnd) {
    w32::NativeBeginMoveDrag(Core(ToplevelOf(hwnd)));
}

void Win32Desktop::PushLayeredPicture(HWND hwnd, const imaging::PixelImage& picture, POINT dst) {
    w32::NativePushLayered(Core(hwnd), ToPicture(picture), dst.x, dst.y);
}

void Win32Desktop::DeliverKey(HWND hwnd, const MSG& msg) {
    w32::NativeDeliverKey(Core(hwnd), msg.message, msg.wParam, msg.lParam);
}

void Win32Desktop::SetButtonFace(HWND button, const imaging::PixelImage* normal,
                                 const imaging::PixelImage* hot) {
    const w32::Picture n = normal ? ToPicture(*normal) : w32::Picture{};
    const w32::Picture h = hot ? ToPicture(*hot) : w32::Picture{};
    w32::NativeSetButtonFaces(Core(button), normal ? &n : nullptr, hot ? &h : nullptr);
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

void Win32Desktop::WebViewSetHostObject(HWND view, const std::vector<win::ExternalMethod>&) {
    // The control asks for names and calls by identifier: the dialog answers both (PageLookup,
    // PageInvoke), so the list of methods is not kept here.
    w32::NativeOfferHostObject(Core(view), true);
}

void Win32Desktop::TrayAdd(HWND owner, UINT id, const imaging::PixelImage& icon,
                           const std::wstring& tip) {
    w32::NativeTrayAdd(Core(owner), id, ToPicture(icon), tip);
}

void Win32Desktop::TrayRemove(HWND owner, UINT id) {
    w32::NativeTrayRemove(Core(owner), id);
}

bool Win32Desktop::TrayShown() {
    return w32::NativeTrayShown();
}

int Win32Desktop::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                             UINT type) {
    return w32::NativeQuestionBox(Core(ToplevelOf(owner)), text, caption, type);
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

bool Win32Desktop::CoreWorkPending() {
    MSG m;
    return PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

}  // namespace win32desk
