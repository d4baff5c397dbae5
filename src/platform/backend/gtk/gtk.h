#pragma once
// GTK 3, GDK and WebKitGTK for the desktop's sources, and how a core handle travels as GLib
// user data. Every source of the GTK desktop includes these through this header only, because
// of one clash: GLib defines TRUE and FALSE as macros, and the core declares constants of those
// names. The core's types come first, so its declarations are seen before the macros exist.
#include "platform/core/types.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace gtkdesk {

// Signal handlers get the core handle, never a pointer to a record, and look the window up again:
// a late signal for a destroyed window then finds nothing.
inline gpointer HandleData(HWND hwnd) {
    return static_cast<gpointer>(hwnd);
}
inline HWND HandleOf(gpointer data) {
    return static_cast<HWND>(data);
}

}  // namespace gtkdesk
