#pragma once
// The one web engine context both windows' views share: where website data lives, how much
// memory a page may take, and what happens to downloads.

#include "platform/backend/gtk/gtk.h"

namespace gtkdesk {

// Created on first use; lives as long as the process.
WebKitWebContext* SharedWebContext();

// Starts the engine's first web process now, for a blank page that no window shows, so that the
// process starts while the client builds its first window instead of after it.
void StartWebProcess();
// The blank page's view while no client view took over its web process, or null.
WebKitWebView* StartedWebProcessView();
// A client view now shares that web process: the blank page is no longer needed.
void DropStartedWebProcessView();

}  // namespace gtkdesk
