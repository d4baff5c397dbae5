#include "platform/backend/gtk/native_pool.h"

#include <vector>

namespace gtkdesk {
namespace {

// What a window carried for the core window it served that a new one does not have.
void Reset(GtkWindow* window) {
    gtk_window_set_transient_for(window, nullptr);
    gtk_window_set_skip_taskbar_hint(window, FALSE);
    gtk_window_set_skip_pager_hint(window, FALSE);
    gtk_window_set_title(window, "");
    gtk_window_set_icon(window, nullptr);
    gtk_window_set_focus(window, nullptr);
    // Hidden, these only change the state the window is mapped with next time.
    gtk_window_unfullscreen(window);
    gtk_window_unmaximize(window);
    gtk_window_deiconify(window);
}

}  // namespace

NativePool::~NativePool() {
    std::vector<GtkWidget*> windows;
    for (auto& [family, t] : toplevels_) windows.push_back(t.window);
    toplevels_.clear();
    for (GtkWidget* w : windows) Destroy(w);
}

NativePool::Toplevel NativePool::TakeToplevel(const std::wstring& family) {
    auto it = toplevels_.find(family);
    if (it == toplevels_.end()) return {};
    const Toplevel t = it->second;
    toplevels_.erase(it);
    return t;
}

void NativePool::KeepToplevel(const std::wstring& family, Toplevel toplevel) {
    gtk_widget_hide(toplevel.window);
    if (family.empty() || toplevels_.count(family)) {
        Destroy(toplevel.window);
        return;
    }
    Reset(GTK_WINDOW(toplevel.window));
    toplevels_[family] = toplevel;
}

void NativePool::Destroy(GtkWidget* window) {
    gtk_widget_destroy(window);
}

}  // namespace gtkdesk
