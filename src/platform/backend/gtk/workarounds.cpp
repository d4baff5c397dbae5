#include "platform/backend/gtk/workarounds.h"

#include <malloc.h>

#include <vector>

namespace gtkdesk::workaround {

void KeepLargeBlocksUnmappedWhenFreed() {
#ifdef M_MMAP_THRESHOLD
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
}

void ReturnedKeys::HandedOver(const GdkEventKey& event) {
    handedOver_.push_back({event.type, event.time, event.hardware_keycode});
    if (handedOver_.size() > kKept) handedOver_.pop_front();
}

bool ReturnedKeys::IsReturned(const GdkEventKey& event) {
    for (auto it = handedOver_.begin(); it != handedOver_.end(); ++it) {
        if (it->type == event.type && it->time == event.time &&
            it->keycode == event.hardware_keycode) {
            handedOver_.erase(it);
            return true;
        }
    }
    return false;
}

void SetInputShape(GdkWindow* window, const cairo_region_t* region) {
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
    if (region) gdk_window_input_shape_combine_region(window, region, 0, 0);
}

void RestateOwnership(GdkWindow* owned, GdkWindow* owner) {
    if (owner) gdk_window_set_transient_for(owned, owner);
    gdk_window_raise(owned);
}

bool IsManagedStateChange(const GdkEventProperty* event) {
    return event->atom == gdk_atom_intern_static_string("WM_STATE");
}

bool IsIconicShuffle(GdkWindow* window) {
    return (gdk_window_get_state(window) &
            (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) != 0;
}

namespace {

// A CARDINAL list property of the root window, as C longs; empty when unset.
std::vector<long> RootCardinals(const char* name) {
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    std::vector<long> values;
    if (!gdk_property_get(gdk_get_default_root_window(), gdk_atom_intern(name, FALSE),
                          gdk_atom_intern_static_string("CARDINAL"), 0, 1024, FALSE, &type, &format,
                          &length, &data))
        return values;
    if (format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        values.assign(v, v + length / static_cast<gint>(sizeof(long)));
    }
    g_free(data);
    return values;
}

}  // namespace

void GetWorkArea(GdkMonitor* monitor, GdkRectangle* area) {
    gdk_monitor_get_workarea(monitor, area);
    const std::vector<long> current = RootCardinals("_NET_CURRENT_DESKTOP");
    const std::vector<long> areas = RootCardinals("_NET_WORKAREA");
    const std::size_t desktop = current.empty() ? 0 : static_cast<std::size_t>(current[0]);
    if (areas.size() < 4 * (desktop + 1)) return;
    const long* a = &areas[4 * desktop];
    GdkRectangle work{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                      static_cast<int>(a[3])};
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    if (gdk_rectangle_intersect(&geometry, &work, &work)) *area = work;
}

GtkStatusIcon* NewStatusIcon() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return gtk_status_icon_new();
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace gtkdesk::workaround
