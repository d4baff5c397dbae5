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
// Disconnects everything that could call back for `view` and hides the view. True when it may
// be kept for another core window: its page is then going blank (no script, timers or sound
// of the old page, no history to go back to). Otherwise the caller destroys it.
bool ReleaseWebView(GtkWidget* widget, HWND view);
// A kept view serves the core window `view` as a new one would.
void AdoptWebView(GtkWidget* widget, HWND view);

void NavigateWebView(GtkWidget* widget, const std::string& urlUtf8);
void LoadHtmlInWebView(GtkWidget* widget, const std::string& html, const std::string& baseUtf8);
void SetWebViewSilent(GtkWidget* widget, HWND view, bool silent);
void SetWebViewHostObject(GtkWidget* widget, HWND view,
                          const std::vector<win::ExternalMethod>& methods);

}  // namespace gtkdesk
