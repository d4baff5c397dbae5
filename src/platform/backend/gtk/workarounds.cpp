#include "platform/backend/gtk/workarounds.h"

#include <X11/Xlib.h>
#include <malloc.h>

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

GtkStatusIcon* NewStatusIcon() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return gtk_status_icon_new();
    G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace gtkdesk::workaround

// The MIT-SHM question the header describes; only cairo asks it in this process.
extern "C" Bool XShmQueryExtension(Display*) {
    return False;
}
