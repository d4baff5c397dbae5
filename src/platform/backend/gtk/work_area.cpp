#include "platform/backend/gtk/work_area.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <array>
#include <string>

#include "platform/backend/gtk/workarounds.h"

namespace gtkdesk {
namespace {

struct Kept {
    bool watching = false;
    bool announced = false;  // the root's changes reach us
    bool valid = false;
    GdkMonitor* monitor = nullptr;
    GdkRectangle area{};
    // The root properties the work area is read from: the window manager's areas and current
    // desktop, and GTK's own per-desktop areas (of the first desktops; more are rare).
    std::array<Atom, 6> sources{};
};

Kept& State() {
    static Kept kept;
    return kept;
}

GdkFilterReturn OnRootEvent(GdkXEvent* native, GdkEvent*, gpointer) {
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type == PropertyNotify)
        for (Atom a : State().sources)
            if (event->xproperty.atom == a) State().valid = false;
    return GDK_FILTER_CONTINUE;
}

void Forget(GdkScreen*, gpointer) {
    State().valid = false;
}

void Watch() {
    Kept& k = State();
    k.watching = true;
    GdkDisplay* display = gdk_display_get_default();
    GdkScreen* screen = gdk_screen_get_default();
    if (!GDK_IS_X11_DISPLAY(display) || !screen) return;
    const char* names[] = {"_NET_WORKAREA",     "_NET_CURRENT_DESKTOP", "_GTK_WORKAREAS_D0",
                           "_GTK_WORKAREAS_D1", "_GTK_WORKAREAS_D2",    "_GTK_WORKAREAS_D3"};
    for (std::size_t i = 0; i < k.sources.size(); ++i)
        k.sources[i] = gdk_x11_get_xatom_by_name_for_display(display, names[i]);
    // Property changes of the root window reach this process only when it asks for them; what
    // others (GDK among them) asked for stays selected.
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const Window root = GDK_ROOT_WINDOW();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x, root, &attributes)) return;
    XSelectInput(x, root, attributes.your_event_mask | PropertyChangeMask);
    gdk_window_add_filter(gdk_screen_get_root_window(screen), OnRootEvent, nullptr);
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(Forget), nullptr);
    g_signal_connect(screen, "size-changed", G_CALLBACK(Forget), nullptr);
    k.announced = true;
}

}  // namespace

void CurrentWorkArea(GdkMonitor* monitor, GdkRectangle* area) {
    Kept& k = State();
    if (!k.watching) Watch();
    if (!k.valid || k.monitor != monitor) {
        workaround::GetWorkArea(monitor, &k.area);
        k.monitor = monitor;
        // Without the root's announcements nothing would tell a stale area: read it every time.
        k.valid = k.announced;
    }
    *area = k.area;
}

}  // namespace gtkdesk
