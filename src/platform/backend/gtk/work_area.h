#pragma once
// The work area of a monitor as the window manager gives it, kept between reads.
#include "platform/backend/gtk/gtk.h"

namespace gtkdesk {

// Reading the work area costs several synchronous round trips to the X server, and each one
// waits behind whatever the server is busy with: just after a maximised window is mapped that
// is 50-100 ms, during which the web views' requests to this process (the next page's
// navigation among them) wait too. The core asks for it on every window it projects, so it is
// read once and again only after the root window announces a change of a property it comes
// from, or the monitors change.
void CurrentWorkArea(GdkMonitor* monitor, GdkRectangle* area);

}  // namespace gtkdesk
