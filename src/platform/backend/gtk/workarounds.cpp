#include "platform/backend/gtk/workarounds.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <malloc.h>

#include <utility>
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

bool IsOnScreen(GdkWindow* window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &attributes) &&
           attributes.map_state == IsViewable;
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

namespace {

void ActivateOpenLink(GSimpleAction*, GVariant*, gpointer data) {
    auto* target = static_cast<std::pair<void (*)(const char*), gchar*>*>(data);
    target->first(target->second);
}

}  // namespace

void OpenLinksInNewWindowThrough(WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                 void (*open)(const char* link)) {
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    if (!webkit_hit_test_result_context_is_link(hit) || !link) return;
    guint position = 0;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next, ++position) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        if (webkit_context_menu_item_get_stock_action(item) !=
            WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW)
            continue;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkAction* stock = webkit_context_menu_item_get_action(item);
        const gchar* label = stock ? gtk_action_get_label(stock) : nullptr;
        G_GNUC_END_IGNORE_DEPRECATIONS
        GSimpleAction* action = g_simple_action_new("nebrisk-open-link-in-new-window", nullptr);
        g_signal_connect_data(
            action, "activate", G_CALLBACK(ActivateOpenLink),
            new std::pair<void (*)(const char*), gchar*>(open, g_strdup(link)),
            [](gpointer p, GClosure*) {
                auto* target = static_cast<std::pair<void (*)(const char*), gchar*>*>(p);
                g_free(target->second);
                delete target;
            },
            static_cast<GConnectFlags>(0));
        WebKitContextMenuItem* replacement = webkit_context_menu_item_new_from_gaction(
            G_ACTION(action), label ? label : "Open Link in New _Window", nullptr);
        g_object_unref(action);
        webkit_context_menu_remove(menu, item);
        webkit_context_menu_insert(menu, replacement, static_cast<gint>(position));
        return;
    }
}

}  // namespace gtkdesk::workaround

// The MIT-SHM question the header describes; only cairo asks it in this process.
extern "C" Bool XShmQueryExtension(Display*) {
    return False;
}
