#pragma once
// How a web view applies the page rules (platform/core/page_rules.h): who may send the top page
// elsewhere, which navigations and new windows are handed to other programs, who may show a
// login box, and which downloads the player started. The rules decide; this only gathers what
// WebKit tells about each event and applies the answer.
#include <string>

#include "platform/backend/gtk/gtk.h"

namespace gtkdesk {

// Connects the view's navigation, new-window and authentication signals; the state they keep
// lives and dies with the widget.
void ConnectPagePolicy(GtkWidget* webView);
// Nothing of the view's policy calls back any more (the view is being released).
void DisconnectPagePolicy(GtkWidget* webView);
// A silent view asks for no logins.
void SetPagePolicySilent(GtkWidget* webView, bool silent);
// The next page the view starts to load is the host's own (a configured address, a reload) at
// `uri`: it is loaded whoever else asked for a navigation.
void ExpectHostLoad(GtkWidget* webView, const std::string& uri);
// True when the navigation that became a download of `uri` in `view` carried the player's
// gesture. The navigation is forgotten: a download is answered once.
bool DownloadStartedByPlayer(WebKitWebView* view, const std::string& uri);

}  // namespace gtkdesk
