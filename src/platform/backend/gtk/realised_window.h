#pragma once
// The GTK desktop's record of each core window it realised (private to the desktop).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/gtk/button_face.h"
#include "platform/backend/gtk/gtk.h"
#include "platform/core/placement_echoes.h"
#include "platform/core/window_projection.h"

namespace gtkdesk {

// What the core made of the window (Other: nothing of its own to show).
using Kind = win::WindowKind;

struct Native {
    HWND hwnd = nullptr;
    Kind kind = Kind::Other;
    GtkWidget* widget = nullptr;
    GtkWidget* fixed = nullptr;  // a toplevel's container of controls
    HWND top = nullptr;          // a control's toplevel
    HWND owner = nullptr;        // a toplevel's owner, which it stays above
    std::wstring family;         // a toplevel's family when it was made (NativePool)

    // Toplevels: what we last asked the window manager for, to tell its echoes of our own
    // requests from the user's changes (see WindowManagerSync).
    bool decorated = false;
    bool shown = false;
    bool mapped = false;
    bool wantIconified = false, wantMaximized = false, wantFullscreen = false;
    RECT applied{};
    win::PlacementEchoes echoes;
    guint placementSource = 0;  // the model's placement waits to be applied

    // Toplevels: the layered picture or colour key, and the input shape that follows them. The
    // picture lives on the display server where it can (a pixmap); `pictureArea` is where it is
    // not see-through.
    cairo_surface_t* picture = nullptr;
    cairo_region_t* pictureArea = nullptr;
    bool layered = false;  // shows nothing of its own until a picture is pushed
    bool hasKey = false;
    COLORREF key = 0;
    guint shapeSource = 0;

    std::unique_ptr<ButtonFace> face;  // image buttons

    Native() = default;
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() {
        if (shapeSource) g_source_remove(shapeSource);
        if (placementSource) g_source_remove(placementSource);
        if (picture) cairo_surface_destroy(picture);
        if (pictureArea) cairo_region_destroy(pictureArea);
    }
};

// Every record, by core handle.
class NativeTable {
  public:
    // The record of a core window, or null once it is gone.
    Native* Find(HWND hwnd) {
        auto it = records_.find(hwnd);
        return it == records_.end() ? nullptr : it->second.get();
    }
    // The record of the toplevel a window is or belongs to.
    Native* ToplevelOf(HWND hwnd) {
        Native* n = Find(hwnd);
        if (!n) return nullptr;
        return n->kind == Kind::Toplevel ? n : Find(n->top);
    }
    // The controls realised in toplevel `top`, in handle order.
    std::vector<Native*> ControlsOf(HWND top) {
        std::vector<Native*> out;
        for (auto& [h, n] : records_)
            if (n->top == top) out.push_back(n.get());
        return out;
    }
    std::vector<Native*> Toplevels() {
        std::vector<Native*> out;
        for (auto& [h, n] : records_)
            if (n->kind == Kind::Toplevel) out.push_back(n.get());
        return out;
    }
    // The realised web views, oldest handle first (handles grow).
    std::vector<Native*> WebViews() {
        std::vector<Native*> out;
        for (auto& [h, n] : records_)
            if (n->kind == Kind::WebView && n->widget) out.push_back(n.get());
        return out;
    }
    void Add(std::unique_ptr<Native> n) { records_[n->hwnd] = std::move(n); }
    std::unique_ptr<Native> Remove(HWND hwnd) {
        auto it = records_.find(hwnd);
        if (it == records_.end()) return nullptr;
        std::unique_ptr<Native> n = std::move(it->second);
        records_.erase(it);
        return n;
    }
    bool Empty() const { return records_.empty(); }
    HWND First() const { return records_.begin()->first; }

  private:
    std::map<HWND, std::unique_ptr<Native>> records_;
};

}  // namespace gtkdesk
