#include "platform/backend/gtk/wm_sync.h"

#include <algorithm>

#include "platform/backend/gtk/workarounds.h"
#include "platform/win/api.h"
#include "platform/win/window.h"

namespace gtkdesk {
namespace {

// How long a geometry or state request of ours may take to come back from the window manager
// before a differing report counts as the user's; the recheck comes just after.
constexpr gint64 kEchoWindowUs = 500 * 1000;
constexpr guint kRecheckMs = 520;

// The one instance, for the recheck timers (a record's timer ends with the record).
WindowManagerSync* g_sync = nullptr;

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

WindowManagerSync::WindowManagerSync(NativeTable& natives) : natives_(natives) {
    g_sync = this;
}

WindowManagerSync::~WindowManagerSync() {
    if (g_sync == this) g_sync = nullptr;
}

void WindowManagerSync::MoveResize(Native& n, const RECT& rect) {
    const RECT in = InsetsOf(n);
    const int width = std::max<LONG>(1, rect.Width() - in.left - in.right);
    const int height = std::max<LONG>(1, rect.Height() - in.top - in.bottom);
    // With the default north-west gravity the position is the frame's corner.
    gtk_window_move(GTK_WINDOW(n.widget), rect.left, rect.top);
    gtk_window_resize(GTK_WINDOW(n.widget), width, height);
    n.applied = rect;
    n.geometryPendingUntil = g_get_monotonic_time() + kEchoWindowUs;
    ScheduleRecheck(n);
}

void WindowManagerSync::ExpectPlacement(Native& n, const RECT& rect) {
    n.applied = rect;
    n.geometryPendingUntil = g_get_monotonic_time() + kEchoWindowUs;
    n.placementPendingUntil = g_get_monotonic_time() + kEchoWindowUs;
    ScheduleRecheck(n);
}

void WindowManagerSync::OnMap(Native& n) {
    n.mapped = true;
    if (n.decorated) MeasureFrame(n);
}

void WindowManagerSync::OnConfigure(Native& n) {
    if (!n.mapped || workaround::IsIconicShuffle(gtk_widget_get_window(n.widget))) return;
    if (n.decorated) MeasureFrame(n);
    RECT r;
    if (FrameRect(n, &r)) ReportGeometry(n.hwnd, r);
}

void WindowManagerSync::OnWindowState(Native& n, GdkWindowState state) {
    ReportPlacement(n.hwnd, state);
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
    frameMeasured_ = true;
    frameInsets_ = insets;
}

bool WindowManagerSync::FrameRect(Native& n, RECT* rect) {
    GdkWindow* gw = gtk_widget_get_window(n.widget);
    if (!gw || !n.mapped) return false;
    int x = 0, y = 0;
    gdk_window_get_origin(gw, &x, &y);
    const RECT in = InsetsOf(n);
    *rect = RECT{x - in.left, y - in.top, x + gdk_window_get_width(gw) + in.right,
                 y + gdk_window_get_height(gw) + in.bottom};
    return true;
}

void WindowManagerSync::ReportGeometry(HWND hwnd, const RECT& actual) {
    Native* n = natives_.Find(hwnd);
    RECT model{};
    if (!n || !IsWindowVisible(hwnd) || IsIconic(hwnd) || !GetWindowRect(hwnd, &model)) return;
    if (actual == model) {
        n->geometryPendingUntil = 0;
        return;
    }
    // Steps on the way to a placement we asked for are not the user's doing.
    if (!(actual == n->applied) && g_get_monotonic_time() < n->geometryPendingUntil) return;
    n->geometryPendingUntil = 0;
    n->applied = actual;
    win::DesktopMovedWindow(hwnd, actual);
}

void WindowManagerSync::ReportPlacement(HWND hwnd, GdkWindowState state) {
    Native* n = natives_.Find(hwnd);
    if (!n || (state & GDK_WINDOW_STATE_WITHDRAWN) || !IsWindowVisible(hwnd)) return;
    const int native = PlacementOf(state);
    // While our own requests settle, the window manager passes through their intermediate
    // states (leaving full screen: normal, maximised, normal, maximised); a match on the way
    // is no sign that it is done. The recheck after the settling time reports what stuck.
    if (native == PlacementOf(win::ProjectWindow(hwnd).placement) ||
        g_get_monotonic_time() < n->placementPendingUntil)
        return;
    win::DesktopChangedPlacement(hwnd, native);
}

void WindowManagerSync::ScheduleRecheck(Native& n) {
    if (n.recheckSource) g_source_remove(n.recheckSource);
    n.recheckSource = g_timeout_add(kRecheckMs, RecheckSource, HandleData(n.hwnd));
}

gboolean WindowManagerSync::RecheckSource(gpointer data) {
    if (!g_sync) return G_SOURCE_REMOVE;
    if (Native* n = g_sync->natives_.Find(HandleOf(data))) n->recheckSource = 0;
    g_sync->Recheck(HandleOf(data));
    return G_SOURCE_REMOVE;
}

void WindowManagerSync::Recheck(HWND hwnd) {
    // After our own requests settled: whatever still differs was decided by the window manager.
    Native* n = natives_.Find(hwnd);
    if (!n || !n->mapped) return;
    ReportPlacement(hwnd, gdk_window_get_state(gtk_widget_get_window(n->widget)));
    n = natives_.Find(hwnd);
    RECT r;
    if (n && FrameRect(*n, &r)) ReportGeometry(hwnd, r);
}

}  // namespace gtkdesk
