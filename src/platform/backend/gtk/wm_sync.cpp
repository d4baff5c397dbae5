#include "platform/backend/gtk/wm_sync.h"

#include <algorithm>

#include "platform/backend/gtk/workarounds.h"
#include "platform/core/api.h"
#include "platform/core/window.h"

namespace gtkdesk {
namespace {

// The show command that reaches a placement of the model; full screen is a maximised window.
int PlacementOf(win::Placement placement) {
    switch (placement) {
        case win::Placement::Minimized:
            return SW_MINIMIZE;
        case win::Placement::Maximized:
        case win::Placement::FullScreen:
            return SW_MAXIMIZE;
        case win::Placement::Normal:
            break;
    }
    return SW_RESTORE;
}

int PlacementOf(GdkWindowState state) {
    if (state & GDK_WINDOW_STATE_ICONIFIED) return SW_MINIMIZE;
    if (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return SW_MAXIMIZE;
    return SW_RESTORE;
}

// A placement as the echo rule compares it; a minimised window's frame is not compared.
win::NativePlacement AsNative(int show, const RECT& rect) {
    using Show = win::NativePlacement::Show;
    if (show == SW_MINIMIZE) return {Show::Minimized};
    return {show == SW_MAXIMIZE ? Show::Maximized : Show::Normal, rect.left, rect.top, rect.right,
            rect.bottom};
}

// _NET_FRAME_EXTENTS of a managed window (left, right, top, bottom), when the WM has set it.
bool ReadFrameExtents(GdkWindow* window, RECT* insets) {
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    if (!gdk_property_get(window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                          gdk_atom_intern_static_string("CARDINAL"), 0, 4 * 4, FALSE, &type,
                          &format, &length, &data))
        return false;
    // The length asked for counts bytes of the property; format-32 items arrive as C longs.
    bool ok = format == 32 && length >= static_cast<gint>(4 * sizeof(long));
    if (ok) {
        const long* v = reinterpret_cast<const long*>(data);
        *insets = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[2]), static_cast<LONG>(v[1]),
                       static_cast<LONG>(v[3])};
    }
    g_free(data);
    return ok;
}

}  // namespace

WindowManagerSync::WindowManagerSync(NativeTable& natives) : natives_(natives) {}

void WindowManagerSync::MoveResize(Native& n, const RECT& rect) {
    const RECT in = InsetsOf(n);
    const int width = std::max<LONG>(1, rect.Width() - in.left - in.right);
    const int height = std::max<LONG>(1, rect.Height() - in.top - in.bottom);
    // With the default north-west gravity the position is the frame's corner.
    gtk_window_move(GTK_WINDOW(n.widget), rect.left, rect.top);
    gtk_window_resize(GTK_WINDOW(n.widget), width, height);
    n.applied = rect;
    n.echoes.Requested(AsNative(SW_RESTORE, rect));
}

void WindowManagerSync::ExpectNormalOnTheWay(Native& n) {
    n.echoes.Requested(AsNative(SW_RESTORE, RECT{}));
}

void WindowManagerSync::ExpectPlacement(Native& n, int show, const RECT& rect) {
    n.applied = rect;
    n.echoes.Requested(AsNative(show, rect));
}

void WindowManagerSync::UserTookOver(Native& n) {
    n.echoes.Forget();
}

void WindowManagerSync::OnMap(Native& n) {
    n.mapped = true;
    if (n.decorated) MeasureFrame(n);
    // Shown again by the window manager (a taskbar's deiconify) without a move: no configure.
    Report(n, gdk_window_get_state(gtk_widget_get_window(n.widget)));
}

void WindowManagerSync::OnConfigure(Native& n) {
    GdkWindow* gw = gtk_widget_get_window(n.widget);
    if (!n.mapped || workaround::IsIconicShuffle(gw)) return;
    if (n.decorated) MeasureFrame(n);
    Report(n, gdk_window_get_state(gw));
}

void WindowManagerSync::OnWindowState(Native& n, GdkWindowState state) {
    Report(n, state);
}

void WindowManagerSync::OnFrameExtents(Native& n) {
    if (n.decorated) MeasureFrame(n);
}

void WindowManagerSync::MeasureFrame(Native& n) {
    GdkWindow* gw = gtk_widget_get_window(n.widget);
    // A maximised frame drops its borders; the insets that matter are those of a normal one, and
    // the first measurement is kept so that rectangles already in the model keep their meaning.
    constexpr auto kNotNormal = GdkWindowState(
        GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED);
    RECT insets;
    if (frameMeasured_ || !gw || (gdk_window_get_state(gw) & kNotNormal) ||
        !ReadFrameExtents(gw, &insets))
        return;
    // No frame at all is that of a window the window manager has not decorated yet (leaving
    // full screen quickly passes through the normal state before the frame comes back).
    if (insets == RECT{}) return;
    frameMeasured_ = true;
    frameInsets_ = insets;
}

bool WindowManagerSync::ClientRect(Native& n, RECT* rect) {
    GdkWindow* gw = gtk_widget_get_window(n.widget);
    if (!gw || !n.mapped || !workaround::IsOnScreen(gw)) return false;
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    *rect = RECT{x, y, x + gdk_window_get_width(gw), y + gdk_window_get_height(gw)};
    return true;
}

bool WindowManagerSync::FrameRect(Native& n, RECT* rect) {
    if (!ClientRect(n, rect)) return false;
    // The frame as it is now: a maximised one has fewer borders than a normal one.
    RECT in = InsetsOf(n);
    if (n.decorated) ReadFrameExtents(gtk_widget_get_window(n.widget), &in);
    *rect = RECT{rect->left - in.left, rect->top - in.top, rect->right + in.right,
                 rect->bottom + in.bottom};
    return true;
}

void WindowManagerSync::FollowClientArea(Native& n, GdkWindowState state,
                                         const win::WindowProjection& view) {
    // Only once the window shows the model's placement with the frame the window manager gives
    // it: a size on the way (a full-screen one, just maximised) would make the page larger than
    // the window, and a window never gets smaller than its page.
    const bool full = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    const bool maximized = !full && (state & GDK_WINDOW_STATE_MAXIMIZED);
    if (view.placement == win::Placement::FullScreen
            ? !full
            : view.placement != win::Placement::Maximized || !maximized)
        return;
    RECT frame{}, client{};
    if (!FrameRect(n, &frame) || !(frame == view.maximizedRect) || !ClientRect(n, &client)) return;
    // A maximised frame has fewer borders than a normal one (openbox drops the border and the
    // handle), while the core takes the normal frame's insets off every frame: to the core, a
    // maximised frame is its client area with those insets around it, as Windows keeps a
    // maximised window's borders off the screen.
    const RECT in = InsetsOf(n);
    const RECT rect{client.left - in.left, client.top - in.top, client.right + in.right,
                    client.bottom + in.bottom};
    RECT model{};
    GetWindowRect(n.hwnd, &model);
    if (!(rect == model)) win::DesktopMovedWindow(n.hwnd, rect);
}

void WindowManagerSync::FollowClientArea(Native& n) {
    if (GdkWindow* gw = gtk_widget_get_window(n.widget); gw && n.mapped)
        FollowClientArea(n, gdk_window_get_state(gw), win::ProjectWindow(n.hwnd));
}

void WindowManagerSync::Report(Native& n, GdkWindowState state) {
    const win::WindowProjection view = win::ProjectWindow(n.hwnd);
    if (!view.visible || (state & GDK_WINDOW_STATE_WITHDRAWN)) return;
    const int show = PlacementOf(state);
    RECT rect{};
    if (show != SW_MINIMIZE && !FrameRect(n, &rect)) return;
    const bool echo = n.echoes.IsEcho(AsNative(show, rect));
    const HWND hwnd = n.hwnd;
    if (!echo && show != PlacementOf(view.placement)) {
        win::DesktopChangedPlacement(hwnd, show);
        return;
    }
    // The window manager decides a maximised or full-screen window's frame, also when it does
    // what we asked: the core lays the page out in the client area the window really got.
    if (show == SW_MAXIMIZE) return FollowClientArea(n, state, view);
    if (echo) return;
    // A normal window's rectangle is the user's to change (a minimised one has none).
    if (show == SW_RESTORE && !(rect == view.normalRect)) {
        n.applied = rect;
        win::DesktopMovedWindow(hwnd, rect);
    }
}

}  // namespace gtkdesk
