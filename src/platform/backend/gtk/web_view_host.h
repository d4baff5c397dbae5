#pragma once
// Web views of the core ("WebView" windows) as WebKitGTK views: loading, silence, full screen,
// and the host object the launcher's page reaches as window.external.

#include <string>
#include <vector>

#include "platform/backend/gtk/gtk.h"
#include "platform/core/desktop.h"

namespace gtkdesk {

// A new web view for the core window `view`; its signals carry `view` and end in ReleaseWebView.
// With a live `relative`, it shares that view's web process instead of starting one; it keeps
// its own settings and user content (no host object) all the same.
GtkWidget* CreateWebView(HWND view, WebKitWebView* relative);
// Disconnects everything that could call back for the view's core window and stops its page at
// once: no script of it runs any more (timers, handlers, unload handlers), nothing loads, nothing
// sounds or plays, nothing shows. The view is destroyed here, once the next view's page has come
// (or after 2 s at the latest).
void ReleaseWebView(GtkWidget* widget);

void NavigateWebView(GtkWidget* widget, const std::string& urlUtf8);
void LoadHtmlInWebView(GtkWidget* widget, const std::string& html, const std::string& baseUtf8);
void SetWebViewSilent(GtkWidget* widget, HWND view, bool silent);
void SetWebViewHostObject(GtkWidget* widget, HWND view,
                          const std::vector<win::ExternalMethod>& methods);

}  // namespace gtkdesk
