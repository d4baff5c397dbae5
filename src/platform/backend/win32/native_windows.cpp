// Native windows for the core's model: top-level windows and their placement, controls, icons.
// Layered pictures and colour keys, image buttons, and keys with the pump sit beside it
// (native_layered.cpp, native_face_buttons.cpp, native_keys.cpp).
#include <algorithm>
#include <map>

#include "platform/backend/win32/native_internal.h"
#include "platform/backend/win32/workarounds.h"
#include "platform/core/identity.h"
#include "platform/imaging/pixel_image.h"

namespace w32 {
namespace {

// The window classes, named after the application (registered in NativeStart).
std::wstring g_toplevelClass;
std::wstring g_webViewClass;

NativeEvents* g_events = nullptr;
std::map<CoreHandle, std::unique_ptr<NativeWindow>> g_windows;
std::map<HWND, CoreHandle> g_byHwnd;
HCURSOR g_arrow = nullptr;
int g_applying = 0;

constexpr DWORD kShowBits = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;
// Posted to a window once it is maximised, to tell the core where the system put it.
constexpr UINT kReportMaximizedMessage = WM_APP + 2;

DWORD NativeStyle(std::uint32_t style) {
    // The low word of a dialog's style holds dialog-only bits; the show state is applied apart.
    return (style & 0xFFFF0000u) & ~(kShowBits | WS_DISABLED | WS_CHILD);
}

// Full screen covers the monitor; where to put it is not the system's choice.
bool IsFullScreen(const ToplevelState& s) {
    return s.placement == Placement::Maximized && s.fullScreen;
}

RECT ToRect(const Box& b) {
    return RECT{b.left, b.top, b.right, b.bottom};
}
Box ToBox(const RECT& r) {
    return Box{r.left, r.top, r.right, r.bottom};
}

// Owned windows stay above their owner, also when the owner is shown after them.
void RaiseOwned(CoreHandle owner, bool restate) {
    NativeWindow* o = FindNative(owner);
    if (!o) return;
    for (auto& [core, n] : g_windows) {
        if (!n->toplevel || GetWindow(n->hwnd, GW_OWNER) != o->hwnd || !IsWindowVisible(n->hwnd))
            continue;
        Applying applying;
        if (restate) workaround::RestateOwner(n->hwnd);
        SetWindowPos(n->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// ---- Window procedures ----

void ReportGeometry(NativeWindow& n) {
    if (Applying::Active() || !IsWindowVisible(n.hwnd) || IsIconic(n.hwnd) || IsZoomed(n.hwnd))
        return;
    RECT r;
    GetWindowRect(n.hwnd, &r);
    const Box box = ToBox(r);
    if (box == n.state.rect) return;
    n.state.rect = box;
    Events().Moved(n.core, box);
}

// A maximised window's rectangle is the system's choice; the core hears it once the change
// that made it is complete.
void ReportMaximized(NativeWindow& n) {
    if (Applying::Active() || !IsWindowVisible(n.hwnd) || !IsZoomed(n.hwnd)) return;
    RECT r;
    GetWindowRect(n.hwnd, &r);
    if (!IsFullScreen(n.state)) n.systemMaximized = ToBox(r);
    Events().Moved(n.core, ToBox(r));
}

// A keyed window is see-through and click-through on its key pixels, and the system hit-tests
// it on its own surface. WebView2 composes its pages over the window (DirectComposition) and
// never paints into that surface, so wherever the key colour lay under a view the page showed
// but every click on it fell through (WebView2Feedback#118, #997). Under each web view the
// surface holds another colour, so both what is seen and what is clicked there are the page's;
// the key elsewhere stays see-through. The classic control paints over it anyway.
void KeepKeyFromUnderViews(const NativeWindow& top, HDC dc) {
    HBRUSH under =
        CreateSolidBrush(top.key == RGB(255, 255, 255) ? RGB(0, 0, 0) : RGB(255, 255, 255));
    for (const auto& [core, child] : g_windows) {
        if (child->top != top.core || !child->web || !IsWindowVisible(child->hwnd)) continue;
        RECT r{};
        GetWindowRect(child->hwnd, &r);
        MapWindowPoints(nullptr, top.hwnd, reinterpret_cast<POINT*>(&r), 2);
        FillRect(dc, &r, under);
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    DeleteObject(under);
}

LRESULT CALLBACK ToplevelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        g_byHwnd[hwnd] = reinterpret_cast<CoreHandle>(cs->lpCreateParams);
        if (NativeWindow* n = FindNative(reinterpret_cast<CoreHandle>(cs->lpCreateParams)))
            n->hwnd = hwnd;
    }
    if (message == TaskbarCreatedMessage() && message != 0) {
        TrayShellRestarted();
        return 0;
    }
    NativeWindow* n = FindNative(hwnd);
    if (!n) return DefWindowProcW(hwnd, message, wParam, lParam);
    const CoreHandle core = n->core;
    switch (message) {
        case WM_WINDOWPOSCHANGED: {
            const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
            if (NativeWindow* again = FindNative(core)) ReportGeometry(*again);
            return r;
        }
        case WM_SIZE:
            if (!Applying::Active()) {
                Placement p = wParam == SIZE_MINIMIZED   ? Placement::Minimized
                              : wParam == SIZE_MAXIMIZED ? Placement::Maximized
                                                         : Placement::Normal;
                if ((wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED ||
                     wParam == SIZE_RESTORED) &&
                    !workaround::IsPlacementEcho(*n, p) && p != n->state.placement) {
                    n->state.placement = p;
                    Events().PlacementChanged(core, p);
                }
            }
            return 0;
        case kReportMaximizedMessage:
            ReportMaximized(*n);
            return 0;
        case WM_GETMINMAXINFO: {
            // A captioned window is maximised where the system puts it; full screen covers the
            // whole monitor (panels included), as the model says.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            const Box& m = n->state.maximizedRect;
            if (IsFullScreen(n->state) && m.Width() > 0 && m.Height() > 0) {
                info->ptMaxPosition = POINT{m.left, m.top};
                info->ptMaxSize = POINT{m.Width(), m.Height()};
                info->ptMaxTrackSize.x = std::max<LONG>(info->ptMaxTrackSize.x, m.Width());
                info->ptMaxTrackSize.y = std::max<LONG>(info->ptMaxTrackSize.y, m.Height());
            }
            return 0;
        }
        case WM_SYSCOMMAND:
            // The window manager's requests go to the core, which decides and applies them.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    Events().CloseRequested(core);
                    return 0;
                case SC_MINIMIZE:
                    if (!workaround::IsPlacementEcho(*n, Placement::Minimized))
                        Events().PlacementChanged(core, Placement::Minimized);
                    return 0;
                case SC_MAXIMIZE:
                    if (!workaround::IsPlacementEcho(*n, Placement::Maximized))
                        Events().PlacementChanged(core, Placement::Maximized);
                    return 0;
                case SC_RESTORE:
                    // From minimised, restoring may return to maximised: the core decides.
                    if (!workaround::IsPlacementEcho(*n, Placement::Normal))
                        Events().PlacementChanged(core, Placement::Normal);
                    return 0;
                default:
                    break;
            }
            return DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_CLOSE:
            Events().CloseRequested(core);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: {
            const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP;
            const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
            Events().MouseButton(core, left ? 1 : 2, down, static_cast<short>(LOWORD(lParam)),
                                 static_cast<short>(HIWORD(lParam)));
            return 0;
        }
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            const int saved = SaveDC(dc);
            if (n->hasKey) KeepKeyFromUnderViews(*n, dc);
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH brush = CreateSolidBrush(n->hasKey ? n->key : kDialogFace);
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            RestoreDC(dc, saved);
            return 1;
        }
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            NativeWindow* button = FindNative(item->hwndItem);
            if (!button || button->kind != ControlKind::FaceButton) break;
            DrawFace(*button, item->hDC, item->rcItem);
            return TRUE;
        }
        case WM_COMMAND: {
            NativeWindow* control = FindNative(reinterpret_cast<HWND>(lParam));
            if (control && HIWORD(wParam) == BN_CLICKED &&
                (control->kind == ControlKind::FaceButton ||
                 control->kind == ControlKind::PushButton)) {
                Events().ButtonClicked(control->core);
                return 0;
            }
            break;
        }
        case WM_SETFOCUS:
            // The page takes keys without a click first.
            for (auto& [c, child] : g_windows)
                if (child->top == core && child->web && IsWindowVisible(child->hwnd)) {
                    FocusWebHost(child->web);
                    break;
                }
            return 0;
        case kTrayCallbackMessage:
            TrayCallback(hwnd, wParam, lParam);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// What WM_PARENTNOTIFY names for a press: a mouse button, or a pointer (touch, pen).
bool IsPressNotice(UINT event) {
    constexpr UINT kPointerDown = 0x0246;  // WM_POINTERDOWN
    return event == WM_LBUTTONDOWN || event == WM_MBUTTONDOWN || event == WM_RBUTTONDOWN ||
           event == WM_XBUTTONDOWN || event == kPointerDown;
}

LRESULT CALLBACK WebViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* n = FindNative(hwnd);
    switch (message) {
        case WM_SIZE:
            if (n && n->web) ResizeWebHost(n->web, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_SETFOCUS:
            if (n && n->web) FocusWebHost(n->web);
            return 0;
        case WM_PARENTNOTIFY:
            // WebView2's windows are children of this one in its browser process: a press on
            // them is told to their ancestors from there. Presses in this thread's own windows
            // (the classic control's) were seen in the pump already.
            if (n && n->web && IsPressNotice(LOWORD(wParam)) && InSendMessage())
                Events().PlayerPressed();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Records are found by handle; a message for a window whose record went is passed on unseen.
void Forget(NativeWindow& n) {
    g_byHwnd.erase(n.hwnd);
}

}  // namespace

NativeEvents& Events() {
    return *g_events;
}

NativeWindow* FindNative(CoreHandle core) {
    auto it = g_windows.find(core);
    return it == g_windows.end() ? nullptr : it->second.get();
}

NativeWindow* FindNative(HWND hwnd) {
    auto it = g_byHwnd.find(hwnd);
    return it == g_byHwnd.end() ? nullptr : FindNative(it->second);
}

Applying::Applying() {
    ++g_applying;
}
Applying::~Applying() {
    --g_applying;
}
bool Applying::Active() {
    return g_applying > 0;
}

std::vector<NativeWindow*> AllNatives() {
    std::vector<NativeWindow*> all;
    for (auto& [core, n] : g_windows) all.push_back(n.get());
    return all;
}

std::vector<WebHost*> AllWebHosts() {
    std::vector<WebHost*> hosts;
    for (auto& [core, n] : g_windows)
        if (n->web) hosts.push_back(n->web);
    return hosts;
}

bool NativeStart(NativeEvents* events) {
    g_events = events;
    // The browser control needs a single-threaded apartment with OLE (in-place activation).
    if (FAILED(OleInitialize(nullptr))) return false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    g_arrow = LoadCursorW(nullptr, IDC_ARROW);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ToplevelProc;
    wc.hInstance = instance;
    wc.hCursor = g_arrow;
    g_toplevelClass = win::AppIdentity().displayName + L"Window";
    g_webViewClass = win::AppIdentity().displayName + L"WebView";
    const unsigned icon = win::AppIdentity().classIcon;
    wc.hIcon = icon ? LoadIconW(instance, MAKEINTRESOURCEW(icon)) : nullptr;
    wc.lpszClassName = g_toplevelClass.c_str();
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    WNDCLASSEXW view{};
    view.cbSize = sizeof view;
    view.lpfnWndProc = WebViewProc;
    view.hInstance = instance;
    view.hCursor = g_arrow;
    view.lpszClassName = g_webViewClass.c_str();
    if (!RegisterClassExW(&view) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    TaskbarCreatedMessage();
    return true;
}

void NativeStop() {
    std::vector<CoreHandle> all;
    for (auto& [core, n] : g_windows) all.push_back(core);
    for (CoreHandle core : all) NativeDestroy(core);
    ReleaseDeferredWebHosts();
    OleUninitialize();
    g_events = nullptr;
}

Box NativeScreenRect() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return ToBox(info.rcMonitor);
}

Box NativeWorkArea() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return ToBox(info.rcWork);
}

Box NativeFrameInsets(std::uint32_t style, std::uint32_t exStyle) {
    RECT r{0, 0, 0, 0};
    AdjustWindowRectEx(&r, NativeStyle(style), FALSE, exStyle);
    return Box{-r.left, -r.top, r.right, r.bottom};
}

void NativeCreateToplevel(CoreHandle window, const ToplevelState& state, CoreHandle owner) {
    auto record = std::make_unique<NativeWindow>();
    record->core = window;
    record->toplevel = true;
    NativeWindow* n = record.get();
    g_windows[window] = std::move(record);
    NativeWindow* o = FindNative(owner);
    Applying applying;
    const RECT r = ToRect(state.rect);
    HWND hwnd = CreateWindowExW(state.exStyle, g_toplevelClass.c_str(), state.text.c_str(),
                                NativeStyle(state.style), r.left, r.top, r.right - r.left,
                                r.bottom - r.top, o ? o->hwnd : nullptr, nullptr,
                                GetModuleHandleW(nullptr), reinterpret_cast<void*>(window));
    if (!hwnd) {
        g_windows.erase(window);
        return;
    }
    n->hwnd = hwnd;
    n->state = state;
    n->state.visible = false;
    n->state.placement = Placement::Normal;
    NativeApplyToplevel(window, state);
}

bool NativeExists(CoreHandle window) {
    return FindNative(window) != nullptr;
}

void NativeCreateControl(CoreHandle control, ControlKind kind, CoreHandle toplevel, const Box& rect,
                         const std::wstring& text, bool visible) {
    NativeWindow* top = FindNative(toplevel);
    if (!top || !top->toplevel) return;
    auto record = std::make_unique<NativeWindow>();
    record->core = control;
    record->kind = kind;
    record->top = toplevel;
    NativeWindow* n = record.get();
    g_windows[control] = std::move(record);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
    HWND hwnd = nullptr;
    Applying applying;
    switch (kind) {
        case ControlKind::WebView:
            hwnd = CreateWindowExW(0, g_webViewClass.c_str(), L"", style | WS_CLIPCHILDREN,
                                   rect.left, rect.top, rect.Width(), rect.Height(), top->hwnd,
                                   nullptr, instance, nullptr);
            break;
        case ControlKind::FaceButton:
            hwnd = CreateWindowExW(0, L"BUTTON", text.c_str(), style | BS_OWNERDRAW, rect.left,
                                   rect.top, rect.Width(), rect.Height(), top->hwnd, nullptr,
                                   instance, nullptr);
            break;
        case ControlKind::PushButton:
            hwnd = CreateWindowExW(0, L"BUTTON", text.c_str(), style | BS_PUSHBUTTON, rect.left,
                                   rect.top, rect.Width(), rect.Height(), top->hwnd, nullptr,
                                   instance, nullptr);
            break;
        case ControlKind::Other:
            break;
    }
    if (!hwnd) {
        g_windows.erase(control);
        return;
    }
    n->hwnd = hwnd;
    g_byHwnd[hwnd] = control;
    if (kind == ControlKind::FaceButton)
        n->buttonProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FaceButtonProc)));
    if (kind == ControlKind::PushButton)
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                     FALSE);
    if (kind == ControlKind::WebView) {
        n->web = CreateWebHost(hwnd, control);
        if (n->web && GetFocus() == top->hwnd) FocusWebHost(n->web);
    }
}

void NativeDestroy(CoreHandle window) {
    auto it = g_windows.find(window);
    if (it == g_windows.end()) return;
    std::unique_ptr<NativeWindow> n = std::move(it->second);
    g_windows.erase(it);
    if (n->toplevel) {
        NativeTrayRemoveAllOf(window);
        // Controls normally go first; any left would dangle inside the destroyed window.
        std::vector<CoreHandle> orphans;
        for (auto& [core, c] : g_windows)
            if (c->top == window) orphans.push_back(core);
        for (CoreHandle c : orphans) NativeDestroy(c);
    }
    bool containerKept = false;
    if (n->web) {
        containerKept = ReleaseWebHost(n->web);
        n->web = nullptr;
    }
    Forget(*n);
    if (containerKept) return;
    Applying applying;
    if (n->hwnd && IsWindow(n->hwnd)) {
        // A native window owned by this one would go with it; the core destroys owned windows
        // itself, so they are only handed back to the desktop here.
        for (auto& [core, other] : g_windows)
            if (other->toplevel && GetWindow(other->hwnd, GW_OWNER) == n->hwnd)
                SetWindowLongPtrW(other->hwnd, GWLP_HWNDPARENT, 0);
        if (n->kind == ControlKind::FaceButton && n->buttonProc)
            SetWindowLongPtrW(n->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(n->buttonProc));
        DestroyWindow(n->hwnd);
    }
    if (n->icon) DestroyIcon(n->icon);
}

void NativeApplyToplevel(CoreHandle window, const ToplevelState& want) {
    NativeWindow* n = FindNative(window);
    if (!n || !n->toplevel) return;
    HWND hwnd = n->hwnd;
    Applying applying;
    // Windows adds bits of its own (WS_CLIPSIBLINGS, WS_EX_WINDOWEDGE, our WS_EX_LAYERED): only
    // the bits the core sets, now or before, are compared and changed.
    const DWORD style = NativeStyle(want.style);
    const DWORD currentStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD styleMask = (style | NativeStyle(n->state.style)) & ~kShowBits;
    bool frameChanged = false;
    if ((currentStyle & styleMask) != style) {
        SetWindowLongPtrW(hwnd, GWL_STYLE, (currentStyle & ~styleMask) | style);
        frameChanged = true;
    }
    const DWORD currentEx = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    const DWORD exMask = want.exStyle | n->state.exStyle;
    if ((currentEx & exMask) != want.exStyle) {
        SetWindowLongPtrW(hwnd, GWL_EXSTYLE, (currentEx & ~exMask) | want.exStyle);
        frameChanged = true;
    }
    if (frameChanged)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (want.text != n->state.text) SetWindowTextW(hwnd, want.text.c_str());

    const bool wasVisible = IsWindowVisible(hwnd) != FALSE;
    const RECT r = ToRect(want.rect);
    if (want.placement != n->state.placement) workaround::PlacementRequested(*n, want.placement);
    n->state = want;
    if (!want.visible) {
        if (wasVisible) ShowWindow(hwnd, SW_HIDE);
        if (want.placement == Placement::Normal)
            SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    switch (want.placement) {
        case Placement::Normal:
            if (IsIconic(hwnd) || IsZoomed(hwnd)) ShowWindow(hwnd, SW_RESTORE);
            SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            if (!wasVisible) ShowWindow(hwnd, SW_SHOWNORMAL);
            break;
        case Placement::Maximized: {
            if (!IsZoomed(hwnd) || !wasVisible) ShowWindow(hwnd, SW_MAXIMIZE);
            if (IsFullScreen(want)) {
                // Full screen covers what the model says, also when the frame just changed.
                RECT now;
                GetWindowRect(hwnd, &now);
                const RECT m = ToRect(want.maximizedRect);
                if (m.right > m.left && !EqualRect(&now, &m))
                    SetWindowPos(hwnd, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
            } else if (frameChanged && n->systemMaximized.Width() > 0) {
                // Back from full screen, the frame has changed but the placement has not: the
                // window returns to where the system last maximised it with its caption.
                const RECT m = ToRect(n->systemMaximized);
                SetWindowPos(hwnd, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            // The system's rectangle, which may reach past the work area (Windows keeps the
            // resize borders off screen), is the one the core lays the page out in.
            PostMessageW(hwnd, kReportMaximizedMessage, 0, 0);
            break;
        }
        case Placement::Minimized:
            if (!IsIconic(hwnd)) ShowWindow(hwnd, wasVisible ? SW_MINIMIZE : SW_SHOWMINNOACTIVE);
            break;
    }
    if (!wasVisible) RaiseOwned(window, true);
}

void NativeRaise(CoreHandle window) {
    NativeWindow* n = FindNative(window);
    if (!n || !n->toplevel || !IsWindowVisible(n->hwnd)) return;
    Applying applying;
    SetForegroundWindow(n->hwnd);
    BringWindowToTop(n->hwnd);
    RaiseOwned(window, false);
}

HICON IconFromPicture(const imaging::PixelImage& icon) {
    if (!icon.Drawable()) return nullptr;
    // A 32-bit icon: where the colour has alpha, the mask is not used.
    BITMAPV5HEADER h{};
    h.bV5Size = sizeof h;
    h.bV5Width = icon.width;
    h.bV5Height = -icon.height;
    h.bV5Planes = 1;
    h.bV5BitCount = 32;
    h.bV5Compression = BI_BITFIELDS;
    h.bV5RedMask = 0x00FF0000;
    h.bV5GreenMask = 0x0000FF00;
    h.bV5BlueMask = 0x000000FF;
    h.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color || !bits) {
        if (color) DeleteObject(color);
        return nullptr;
    }
    // Icons take straight alpha.
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(icon.width) * icon.height; ++i)
        out[i] = imaging::UnpremultiplyArgb(icon.pixels[i]);
    HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON made = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(color);
    return made;
}

void NativeSetIcon(CoreHandle window, const imaging::PixelImage& icon) {
    NativeWindow* n = FindNative(window);
    if (!n || !n->toplevel) return;
    HICON made = IconFromPicture(icon);
    if (!made) return;
    SendMessageW(n->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made));
    SendMessageW(n->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made));
    if (n->icon) DestroyIcon(n->icon);
    n->icon = made;
}

void NativeApplyControl(CoreHandle control, const Box& rect, bool visible,
                        const std::wstring& text) {
    NativeWindow* n = FindNative(control);
    if (!n || n->toplevel) return;
    Applying applying;
    SetWindowPos(n->hwnd, nullptr, rect.left, rect.top, std::max(1, rect.Width()),
                 std::max(1, rect.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
    if (n->kind == ControlKind::PushButton) SetWindowTextW(n->hwnd, text.c_str());
    if (visible != (GetWindowLongPtrW(n->hwnd, GWL_STYLE) & WS_VISIBLE ? true : false))
        ShowWindow(n->hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void NativeBeginMoveDrag(CoreHandle window) {
    NativeWindow* n = FindNative(window);
    if (!n || !n->toplevel || !IsWindowVisible(n->hwnd)) return;
    // A press that was already released when the core got to it (a quick click) drags
    // nothing: the system's loop would otherwise keep the window on the pointer until the
    // next click.
    const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (!(GetAsyncKeyState(primary) & 0x8000)) return;
    // The system's move loop, as a press on a caption starts it; it reports the moves while
    // it runs (WM_WINDOWPOSCHANGED), so owned windows follow at once.
    ReleaseCapture();
    SendMessageW(n->hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void NativeNavigate(CoreHandle view, const std::wstring& url) {
    NativeWindow* n = FindNative(view);
    if (n && n->web) NavigateWebHost(n->web, url);
}

void NativeLoadHtml(CoreHandle view, const std::string& html) {
    NativeWindow* n = FindNative(view);
    if (n && n->web) LoadHtmlInWebHost(n->web, html);
}

void NativeSetSilent(CoreHandle view, bool silent) {
    NativeWindow* n = FindNative(view);
    if (n && n->web) SetWebHostSilent(n->web, silent);
}

void NativeOfferHostObject(CoreHandle view, bool offered) {
    NativeWindow* n = FindNative(view);
    if (n && n->web) OfferHostObject(n->web, offered);
}

}  // namespace w32
