#pragma once
// The native windows the GTK desktop keeps when the core destroys their windows, for the next core
// window of the same family (WindowProjection::family). GTK and the GL libraries leave memory
// behind for every window made and destroyed, which they never give back: the launcher and the
// game window, made anew on every round trip, made the client grow without end. A kept window is
// hidden (unmapped: in no taskbar, pager or window list) and set back to how a new one starts.
// Web views are not kept: a page must find nothing of an earlier one (its history, its session
// storage, its window name), and a new view beside a live one shares that one's web process.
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

    // A kept window of `family`, hidden and as a new one; or none.
    Toplevel TakeToplevel(const std::wstring& family);
    // Takes a hidden window no core window uses any more: keeps it when none of its family is
    // kept yet, or destroys it.
    void KeepToplevel(const std::wstring& family, Toplevel toplevel);

  private:
    void Destroy(GtkWidget* window);

    std::map<std::wstring, Toplevel> toplevels_;
};

}  // namespace gtkdesk
