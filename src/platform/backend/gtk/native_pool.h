#pragma once
// The native windows and web views the GTK desktop keeps when the core destroys their windows,
// for the next core window of the same family (WindowProjection::family). GTK, WebKit and the
// GL libraries leave memory behind for every window and view made and destroyed, which they
// never give back: the launcher and the game window, made anew on every round trip, made the
// client grow without end. A kept window is hidden (unmapped: in no taskbar, pager or window
// list) and set back to how a new one starts; a kept view stays hidden inside its window, its
// page blank, and only a window of its window's family gets it again, so the launcher's view
// never serves a game page nor the game's view the launcher.
#include <map>
#include <string>

#include "platform/backend/gtk/gtk.h"

namespace gtkdesk {

class NativePool {
  public:
    struct Toplevel {
        GtkWidget* window = nullptr;
        GtkWidget* fixed = nullptr;  // its container of controls
    };

    NativePool() = default;
    ~NativePool();  // destroys what it keeps
    NativePool(const NativePool&) = delete;
    NativePool& operator=(const NativePool&) = delete;

    // A kept window of `family`, hidden and as a new one but for its kept views; or none.
    Toplevel TakeToplevel(const std::wstring& family);
    // Takes a hidden window no core window uses any more: keeps it when none of its family is
    // kept yet, or destroys it with the views inside.
    void KeepToplevel(const std::wstring& family, Toplevel toplevel);

    // A kept view inside `window`, hidden; null when it has none.
    GtkWidget* TakeWebView(GtkWidget* window);
    // Keeps a released, hidden view where it is, inside `window`.
    void KeepWebView(GtkWidget* window, GtkWidget* view);

  private:
    void Destroy(GtkWidget* window);

    std::map<std::wstring, Toplevel> toplevels_;
    std::multimap<GtkWidget*, GtkWidget*> views_;  // window → the views kept inside it
};

}  // namespace gtkdesk
