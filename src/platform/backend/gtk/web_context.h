#pragma once
// The one web engine context both windows' views share: where website data lives, how much
// memory a page may take, and what happens to downloads.

#include "platform/backend/gtk/gtk.h"

namespace gtkdesk {

// Created on first use; lives as long as the process.
WebKitWebContext* SharedWebContext();

// What the player's last click in `view` asked for, so a download it turns into can be told from
// one a page started by itself.
void RememberClickedAddress(WebKitWebView* view, const char* uri);
void ForgetClickedAddress(WebKitWebView* view);

}  // namespace gtkdesk
