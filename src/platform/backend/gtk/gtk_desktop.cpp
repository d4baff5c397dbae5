#include "platform/backend/gtk/gtk_desktop.h"

#include <algorithm>
#include <cstdlib>

#include "platform/backend/gtk/button_face.h"
#include "platform/backend/gtk/pictures.h"
#include "platform/backend/gtk/tray_icon.h"
#include "platform/backend/gtk/web_context.h"
#include "platform/backend/gtk/web_view_host.h"
#include "platform/backend/gtk/work_area.h"
#include "platform/backend/gtk/workarounds.h"
#include "platform/core/api.h"
#include "platform/core/shell.h"
#include "platform/core/text_encoding.h"
#include "platform/core/window.h"

namespace gtkdesk {
namespace {

GtkDesktop* g_instance = nullptr;

// The window manager draws a frame for captioned windows only.
bool IsDecorated(const win::Decoration& decoration) {
    return decoration.frame == win::Frame::Caption;
}

RECT RectOf(const GdkRectangle& r) {
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

GdkMonitor* PrimaryMonitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return nullptr;
    GdkMonitor* m = gdk_display_get_primary_monitor(display);
    return m ? m : gdk_display_get_monitor(display, 0);
}

// Owned windows stay above their owner and have no taskbar entry of their own.
void MarkOwned(GtkWindow* owned, GtkWindow* owner) {
    gtk_window_set_transient_for(owned, owner);
    gtk_window_set_skip_taskbar_hint(owned, TRUE);
    gtk_window_set_skip_pager_hint(owned, TRUE);
}

}  // namespace

// Signal trampolines: every handler gets the core handle and looks the window up again, so a
// late signal for a destroyed window does nothing.
struct Signals {
    static Native* Find(gpointer data) {
        return g_instance ? g_instance->natives_.Find(HandleOf(data)) : nullptr;
    }

    static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data) {
        if (Native* n = Find(data)) g_instance->surfaces_.Paint(*n, cr);
        return FALSE;  // the window's own handler draws the controls on top
    }

    static gboolean Configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
        if (Native* n = Find(data)) g_instance->wm_.OnConfigure(*n);
        return FALSE;
    }

    static gboolean WindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        if (Native* n = Find(data)) g_instance->wm_.OnWindowState(*n, event->new_window_state);
        return FALSE;
    }

    static gboolean Map(GtkWidget*, GdkEvent*, gpointer data) {
        Native* n = Find(data);
        if (!n) return FALSE;
        g_instance->wm_.OnMap(*n);
        g_instance->surfaces_.ApplyShape(*n);
        g_instance->surfaces_.ScheduleShape(*n);
        return FALSE;
    }

    static gboolean Unmap(GtkWidget*, GdkEvent*, gpointer data) {
        if (Native* n = Find(data)) n->mapped = false;
        return FALSE;
    }

    static gboolean Property(GtkWidget*, GdkEventProperty* event, gpointer data) {
        Native* n = Find(data);
        if (!n) return FALSE;
        if (event->atom == gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"))
            g_instance->wm_.OnFrameExtents(*n);
        if (workaround::IsManagedStateChange(event)) {
            g_instance->RaiseOwnedWindows(n->hwnd);
            if (n->owner) g_instance->RaiseOwnedWindows(n->owner);
        }
        return FALSE;
    }

    static gboolean Delete(GtkWidget*, GdkEvent*, gpointer data) {
        PostMessageW(HandleOf(data), WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }

    static gboolean Button(GtkWidget* widget, GdkEventButton* event, gpointer data) {
        // Presses inside a control's own window that it left unhandled are not the frame's.
        if (event->window != gtk_widget_get_window(widget)) return FALSE;
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
            return workaround::kClaimFramePress;
        if (!Find(data)) return workaround::kClaimFramePress;
        const HWND hwnd = HandleOf(data);
        const bool press = event->type == GDK_BUTTON_PRESS;
        const LPARAM at = MAKELPARAM(static_cast<int>(event->x), static_cast<int>(event->y));
        if (press && event->button == 1) {
            if (g_instance->lastPress_) gdk_event_free(g_instance->lastPress_);
            g_instance->lastPress_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
        }
        if (event->button == 1)
            PostMessageW(hwnd, press ? WM_LBUTTONDOWN : WM_LBUTTONUP, press ? 1 : 0, at);
        if (event->button == 3)
            PostMessageW(hwnd, press ? WM_RBUTTONDOWN : WM_RBUTTONUP, press ? 2 : 0, at);
        return workaround::kClaimFramePress;
    }

    static gboolean Key(GtkWidget*, GdkEventKey* event, gpointer data) {
        Native* n = Find(data);
        return n ? g_instance->keys_.OnKey(*n, event) : FALSE;
    }

    static void ControlShown(GtkWidget*, gpointer data) {
        if (Native* n = Find(data)) g_instance->RestackControls(n->top);
    }

    static void PushButtonClicked(GtkButton*, gpointer data) {
        const HWND hwnd = HandleOf(data);
        if (!IsWindowEnabled(hwnd)) return;
        SendMessageW(GetParent(hwnd), WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
    }
};

ButtonFace* FindButtonFace(HWND hwnd) {
    Native* n = Signals::Find(HandleData(hwnd));
    return n ? n->face.get() : nullptr;
}

GtkDesktop::GtkDesktop() {
    g_instance = this;
    win::SetDesktop(this);
}

GtkDesktop::~GtkDesktop() {
    // Windows still in the model lose their native side first; nothing calls back afterwards.
    while (!natives_.Empty()) Unrealize(natives_.First());
    if (lastPress_) gdk_event_free(lastPress_);
    tray_.reset();
    win::SetDesktop(nullptr);
    g_instance = nullptr;
}

// ---- Desktop geometry ----

RECT GtkDesktop::ScreenRect() {
    GdkMonitor* m = PrimaryMonitor();
    if (!m) return RECT{0, 0, 1920, 1080};
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    return RectOf(r);
}

RECT GtkDesktop::WorkArea() {
    GdkMonitor* m = PrimaryMonitor();
    if (!m) return ScreenRect();
    GdkRectangle r;
    CurrentWorkArea(m, &r);
    return RectOf(r);
}

RECT GtkDesktop::FrameInsets(const win::Decoration& decoration) {
    return IsDecorated(decoration) ? wm_.DecoratedInsets() : RECT{};
}

// ---- Realising ----

void GtkDesktop::Realize(HWND hwnd, const win::WindowProjection& view) {
    if (natives_.Find(hwnd)) return;
    if (view.kind == Kind::Toplevel)
        RealizeToplevel(hwnd, view);
    else
        RealizeChild(hwnd, view);
    Sync(hwnd, view, win::kSyncAll & ~unsigned{win::kSyncZOrder});
}

WebKitWebView* GtkDesktop::WebProcessRelative() {
    // The newest live view: during a hand-over that is the window going away, whose process
    // the next window's page takes over. Before the first view, the process started with the
    // desktop.
    // A process that does not answer (a page in it never yields) is no one's to share.
    WebKitWebView* relative = StartedWebProcessView();
    for (Native* v : natives_.WebViews())
        if (webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(v->widget)))
            relative = WEBKIT_WEB_VIEW(v->widget);
    return relative;
}

void GtkDesktop::RealizeToplevel(HWND hwnd, const win::WindowProjection& view) {
    auto n = std::make_unique<Native>();
    n->hwnd = hwnd;
    n->kind = Kind::Toplevel;
    n->owner = view.owner;
    n->family = view.family;
    const NativePool::Toplevel kept = pool_.TakeToplevel(view.family);
    GtkWidget* window = kept.window;
    n->fixed = kept.fixed;
    if (!window) {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_set_app_paintable(window, TRUE);
        gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                          GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                                          GDK_STRUCTURE_MASK | GDK_PROPERTY_CHANGE_MASK);
        n->fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(window), n->fixed);
        gtk_widget_show(n->fixed);
    }
    n->widget = window;
    n->decorated = IsDecorated(view.decoration);
    gtk_window_set_decorated(GTK_WINDOW(window), n->decorated);
    if (Native* owner = natives_.Find(view.owner); owner && owner->kind == Kind::Toplevel)
        MarkOwned(GTK_WINDOW(window), GTK_WINDOW(owner->widget));
    const gpointer data = HandleData(hwnd);
    g_signal_connect(window, "draw", G_CALLBACK(Signals::Draw), data);
    g_signal_connect(window, "configure-event", G_CALLBACK(Signals::Configure), data);
    g_signal_connect(window, "window-state-event", G_CALLBACK(Signals::WindowState), data);
    g_signal_connect(window, "map-event", G_CALLBACK(Signals::Map), data);
    g_signal_connect(window, "unmap-event", G_CALLBACK(Signals::Unmap), data);
    g_signal_connect(window, "property-notify-event", G_CALLBACK(Signals::Property), data);
    g_signal_connect(window, "delete-event", G_CALLBACK(Signals::Delete), data);
    g_signal_connect(window, "button-press-event", G_CALLBACK(Signals::Button), data);
    g_signal_connect(window, "button-release-event", G_CALLBACK(Signals::Button), data);
    // Not _after: the core sees every key before the page does.
    g_signal_connect(window, "key-press-event", G_CALLBACK(Signals::Key), data);
    g_signal_connect(window, "key-release-event", G_CALLBACK(Signals::Key), data);
    n->hasKey = view.colorKey.has_value();
    n->key = view.colorKey.value_or(0);
    n->layered = view.layered;
    // Windows it owns may have been realised first (an overlay made while its owner is being
    // created): they stay above it from now on.
    for (Native* on : natives_.Toplevels())
        if (on->owner == hwnd) MarkOwned(GTK_WINDOW(on->widget), GTK_WINDOW(window));
    natives_.Add(std::move(n));
}

void GtkDesktop::RealizeChild(HWND hwnd, const win::WindowProjection& view) {
    auto n = std::make_unique<Native>();
    n->hwnd = hwnd;
    Native* topNative = natives_.Find(view.toplevel);
    n->top = view.toplevel;
    GtkWidget* kept = nullptr;  // a view its window kept from an earlier core window
    if (topNative && topNative->kind == Kind::Toplevel) {
        n->kind = view.kind;
        if (n->kind == Kind::WebView) {
            kept = pool_.TakeWebView(topNative->widget);
            if (kept && !webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(kept))) {
                gtk_widget_destroy(kept);  // its page would wait for a process that is stuck
                kept = nullptr;
            }
            if (kept) {
                n->widget = kept;
                AdoptWebView(kept, hwnd);
            } else {
                n->widget = CreateWebView(hwnd, WebProcessRelative());
                // The blank page that started the web process has done its part.
                DropStartedWebProcessView();
            }
        } else if (n->kind == Kind::FaceButton) {
            n->face = std::make_unique<ButtonFace>();
            n->face->SetKey(KeyPixelOf(topNative->hasKey, topNative->key));
            n->widget = CreateFaceButton(hwnd);
        } else if (n->kind == Kind::PushButton) {
            n->widget = gtk_button_new_with_label(win::ToUtf8(view.text).c_str());
            g_signal_connect(n->widget, "clicked", G_CALLBACK(Signals::PushButtonClicked),
                             HandleData(hwnd));
        }
        if (n->widget) {
            if (!kept) {
                gtk_fixed_put(GTK_FIXED(topNative->fixed), n->widget, 0, 0);
                gtk_widget_set_no_show_all(n->widget, TRUE);
            }
            // Showing a control's own window raises it above its siblings; the core's order
            // is put back each time one is shown.
            g_signal_connect_after(n->widget, "map", G_CALLBACK(Signals::ControlShown),
                                   HandleData(hwnd));
        }
    }
    const bool isView = n->kind == Kind::WebView;
    GtkWidget* widget = n->widget;
    natives_.Add(std::move(n));
    // The page takes keys without a click first, unless something else has the focus.
    if (isView && !gtk_window_get_focus(GTK_WINDOW(topNative->widget)))
        gtk_widget_grab_focus(widget);
}

void GtkDesktop::RestackControls(HWND top) {
    // The core's stacking order, put back from the bottom up.
    const std::vector<HWND> order = win::StackedControls(top);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Native* c = natives_.Find(*it);
        if (!c || !c->widget || !gtk_widget_get_realized(c->widget)) continue;
        GdkWindow* own = gtk_widget_get_window(c->widget);
        GtkWidget* container = gtk_widget_get_parent(c->widget);
        // A control without a window of its own draws in its parent's and has nothing to stack.
        if (own && (!container || own != gtk_widget_get_window(container))) gdk_window_raise(own);
    }
}

void GtkDesktop::Unrealize(HWND hwnd) {
    std::unique_ptr<Native> n = natives_.Remove(hwnd);
    if (!n) return;
    if (n->kind == Kind::Toplevel) {
        // Controls normally go first; any left would dangle inside the destroyed window.
        std::vector<HWND> orphans;
        for (Native* c : natives_.ControlsOf(hwnd)) orphans.push_back(c->hwnd);
        for (HWND h : orphans) Unrealize(h);
        if (trayOwner_ == hwnd && tray_) tray_->Hide();
    }
    if (n->widget) g_signal_handlers_disconnect_by_data(n->widget, HandleData(hwnd));
    Native* top = n->kind == Kind::Toplevel ? nullptr : natives_.Find(n->top);
    if (n->kind == Kind::Toplevel) {
        pool_.KeepToplevel(n->family, NativePool::Toplevel{n->widget, n->fixed});
    } else if (n->kind == Kind::WebView && ReleaseWebView(n->widget, hwnd) && top) {
        // Kept inside its window, where its window's next core window finds it.
        pool_.KeepWebView(top->widget, n->widget);
    } else if (n->widget) {
        gtk_widget_destroy(n->widget);
    }
    if (top) surfaces_.ScheduleShape(*top);
}

// ---- Following the model ----

void GtkDesktop::Sync(HWND hwnd, const win::WindowProjection& view, unsigned flags) {
    Native* n = natives_.Find(hwnd);
    if (!n) return;
    if (n->kind == Kind::Toplevel)
        SyncToplevel(*n, view, flags);
    else
        SyncChild(*n, view, flags);
}

void GtkDesktop::SyncToplevel(Native& n, const win::WindowProjection& view, unsigned flags) {
    GtkWindow* window = GTK_WINDOW(n.widget);
    n.layered = view.layered;
    if (flags & win::kSyncStyle) {
        const bool decorated = IsDecorated(view.decoration);
        if (decorated != n.decorated) {
            n.decorated = decorated;
            gtk_window_set_decorated(window, decorated);
            n.applied = RECT{};  // the client size changes with the frame
            flags |= win::kSyncGeometry;
        }
    }
    if (flags & win::kSyncText) gtk_window_set_title(window, win::ToUtf8(view.text).c_str());
    if (flags & win::kSyncIcon) ApplyIcon(n, view.icon);
    if ((flags & win::kSyncColorKey) && view.colorKey) surfaces_.ApplyColorKey(n, *view.colorKey);
    if (flags & (win::kSyncGeometry | win::kSyncVisibility | win::kSyncStyle)) {
        // A window on screen gets the placement the model has once the core's steps are done
        // (leaving full screen is a move, a restore and a maximise): the window manager then
        // sees one change, not steps whose echoes look like the final one.
        if (n.shown && view.visible) {
            if (!n.placementSource)
                n.placementSource = g_idle_add_full(G_PRIORITY_HIGH_IDLE, ApplyPlacementSource,
                                                    HandleData(n.hwnd), nullptr);
        } else {
            ApplyPlacement(n);
        }
    }
    if ((flags & win::kSyncZOrder) && n.shown) gtk_window_present(window);
}

gboolean GtkDesktop::ApplyPlacementSource(gpointer data) {
    if (!g_instance) return G_SOURCE_REMOVE;
    if (Native* n = g_instance->natives_.Find(HandleOf(data))) {
        n->placementSource = 0;
        if (IsWindow(n->hwnd)) g_instance->ApplyPlacement(*n);
    }
    return G_SOURCE_REMOVE;
}

void GtkDesktop::ApplyPlacement(Native& n) {
    if (n.placementSource) {
        g_source_remove(n.placementSource);
        n.placementSource = 0;
    }
    // The model as it is now: the placement may have waited for the core's steps to end.
    const win::WindowProjection view = win::ProjectWindow(n.hwnd);
    GtkWindow* window = GTK_WINDOW(n.widget);
    const bool iconic = view.placement == win::Placement::Minimized;
    const bool maximized = view.placement == win::Placement::Maximized;
    const bool fullscreen = view.placement == win::Placement::FullScreen;
    if (view.placement == win::Placement::Normal && !(view.normalRect == n.applied))
        wm_.MoveResize(n, view.normalRect);
    bool changed = false;
    // Leaving full screen, maximised or minimised passes through the normal placement on the
    // way to another one.
    if ((n.wantFullscreen && !fullscreen) || (n.wantMaximized && !maximized) ||
        (n.wantIconified && !iconic))
        wm_.ExpectNormalOnTheWay(n);
    if (fullscreen != n.wantFullscreen) {
        n.wantFullscreen = fullscreen;
        fullscreen ? gtk_window_fullscreen(window) : gtk_window_unfullscreen(window);
        changed = true;
    }
    if (maximized != n.wantMaximized) {
        n.wantMaximized = maximized;
        maximized ? gtk_window_maximize(window) : gtk_window_unmaximize(window);
        changed = true;
    }
    if (iconic != n.wantIconified) {
        n.wantIconified = iconic;
        iconic ? gtk_window_iconify(window) : gtk_window_deiconify(window);
        changed = true;
    }
    if (changed) {
        RECT now{};
        GetWindowRect(n.hwnd, &now);
        wm_.ExpectPlacement(n,
                            iconic                                     ? SW_MINIMIZE
                            : view.placement == win::Placement::Normal ? SW_RESTORE
                                                                       : SW_MAXIMIZE,
                            now);
    }
    const bool visible = view.visible;
    if (visible && !n.shown) {
        n.shown = true;
        LayeredSurfaces::ChooseVisual(n);
        gtk_widget_show(n.widget);
        if (!iconic && changed) gtk_window_present(window);
        RaiseOwnedWindows(n.hwnd);
    } else if (!visible && n.shown) {
        n.shown = false;
        gtk_widget_hide(n.widget);
    } else if (visible && changed && !iconic) {
        gtk_window_present(window);
    }
}

void GtkDesktop::RaiseOwnedWindows(HWND owner) {
    Native* o = natives_.Find(owner);
    GdkWindow* ownerWindow =
        o && o->kind == Kind::Toplevel ? gtk_widget_get_window(o->widget) : nullptr;
    for (Native* on : natives_.Toplevels()) {
        if (on->shown && on->owner == owner)
            if (GdkWindow* gw = gtk_widget_get_window(on->widget))
                workaround::RestateOwnership(gw, ownerWindow);
    }
}

void GtkDesktop::ApplyIcon(Native& n, const imaging::PixelImage* image) {
    GdkPixbuf* pb = nullptr;
    if (image && image->pixels.size() >= static_cast<size_t>(image->width) * image->height)
        pb = PixbufFromArgb(image->width, image->height, imaging::Unpremultiplied(*image).data());
    gtk_window_set_icon(GTK_WINDOW(n.widget), pb);
    if (pb) g_object_unref(pb);
}

void GtkDesktop::SyncChild(Native& n, const win::WindowProjection& view, unsigned flags) {
    Native* top = natives_.Find(n.top);
    if (!n.widget || !top) return;
    if (flags & (win::kSyncGeometry | win::kSyncVisibility)) {
        const RECT& r = view.rectInToplevel;
        gtk_fixed_move(GTK_FIXED(top->fixed), n.widget, r.left, r.top);
        gtk_widget_set_size_request(n.widget, std::max<LONG>(1, r.Width()),
                                    std::max<LONG>(1, r.Height()));
    }
    if (flags & win::kSyncText && n.kind == Kind::PushButton)
        gtk_button_set_label(GTK_BUTTON(n.widget), win::ToUtf8(view.text).c_str());
    const bool visible = view.visible;
    if (visible != (gtk_widget_get_visible(n.widget) != FALSE))
        visible ? gtk_widget_show(n.widget) : gtk_widget_hide(n.widget);
    if (top->hasKey) surfaces_.ScheduleShape(*top);
}

// ---- Pictures, faces and moving ----

void GtkDesktop::PushLayeredPicture(HWND hwnd, const imaging::PixelImage& picture, POINT dst) {
    Native* n = natives_.Find(hwnd);
    if (!n || n->kind != Kind::Toplevel || !surfaces_.SetPicture(*n, picture)) return;
    const RECT r{dst.x, dst.y, dst.x + picture.width, dst.y + picture.height};
    // Pushing a picture also places the window (the move comes back as a report).
    if (win::ProjectWindow(hwnd).placement == win::Placement::Normal && !(r == n->applied))
        wm_.MoveResize(*n, r);
    surfaces_.ApplyShape(*n);
    gtk_widget_queue_draw(n->widget);
}

void GtkDesktop::SetButtonFace(HWND button, const imaging::PixelImage* normal,
                               const imaging::PixelImage* hot) {
    Native* n = natives_.Find(button);
    if (!n || !n->face) return;
    n->face->SetImages(normal, hot);
    gtk_widget_queue_draw(n->widget);
    if (Native* top = natives_.Find(n->top); top && top->hasKey) surfaces_.ScheduleShape(*top);
}

void GtkDesktop::BeginMoveDrag(HWND hwnd) {
    Native* n = natives_.ToplevelOf(hwnd);
    if (!n || !n->shown) return;
    wm_.UserTookOver(*n);
    if (lastPress_) {
        const GdkEventButton& b = lastPress_->button;
        gtk_window_begin_move_drag(GTK_WINDOW(n->widget), static_cast<gint>(b.button),
                                   static_cast<gint>(b.x_root), static_cast<gint>(b.y_root),
                                   b.time);
        return;
    }
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(n->widget));
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(n->widget), 1, x, y, GDK_CURRENT_TIME);
}

void GtkDesktop::DeliverKey(HWND hwnd, const MSG& msg) {
    keys_.DeliverKey(hwnd, msg);
}

// ---- Web views ----

void GtkDesktop::WebViewNavigate(HWND view, const std::wstring& url) {
    Native* n = natives_.Find(view);
    if (n && n->kind == Kind::WebView) NavigateWebView(n->widget, win::ToUtf8(url));
}

void GtkDesktop::WebViewLoadHtml(HWND view, const std::string& html, const std::wstring& baseUrl) {
    Native* n = natives_.Find(view);
    if (n && n->kind == Kind::WebView) LoadHtmlInWebView(n->widget, html, win::ToUtf8(baseUrl));
}

void GtkDesktop::WebViewSetSilent(HWND view, bool silent) {
    Native* n = natives_.Find(view);
    if (n && n->kind == Kind::WebView) SetWebViewSilent(n->widget, view, silent);
}

void GtkDesktop::WebViewSetHostObject(HWND view, const std::vector<win::ExternalMethod>& methods) {
    Native* n = natives_.Find(view);
    if (n && n->kind == Kind::WebView) SetWebViewHostObject(n->widget, view, methods);
}

// ---- Tray, question boxes, addresses ----

void GtkDesktop::TrayAdd(HWND owner, UINT id, const imaging::PixelImage& icon,
                         const std::wstring& tip) {
    trayOwner_ = owner;
    trayId_ = id;
    if (!tray_) {
        // The icon re-registers by itself when a tray host comes (back).
        tray_ = std::make_unique<TrayIcon>([this] {
            if (trayOwner_) win::TrayIconActivated(trayOwner_, trayId_);
        });
    }
    tray_->Show(icon.width, icon.height, imaging::Unpremultiplied(icon), win::ToUtf8(tip));
}

void GtkDesktop::TrayRemove(HWND owner, UINT id) {
    if (!tray_ || owner != trayOwner_ || id != trayId_) return;
    tray_->Hide();
    trayOwner_ = nullptr;
}

bool GtkDesktop::TrayShown() {
    return tray_ && trayOwner_ && tray_->IsShown();
}

int GtkDesktop::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                           UINT type) {
    Native* top = natives_.ToplevelOf(owner);
    GtkWindow* parent = top ? GTK_WINDOW(top->widget) : nullptr;
    return questions_.Run(parent, win::ToUtf8(text), win::ToUtf8(caption), type);
}

bool GtkDesktop::OpenUri(const std::wstring& uri) {
    const std::string u = win::ToUtf8(uri);
    if (u.empty()) return false;
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri(u.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return ok != FALSE;
}

void GtkDesktop::WaitForEvents() {
    g_main_context_iteration(nullptr, TRUE);
}

// ---- Process set-up ----

std::unique_ptr<GtkDesktop> InitDesktop(int* argc, char*** argv) {
    // The client places its own windows, which Wayland does not allow: run on X11 (XWayland).
    setenv("GDK_BACKEND", "x11", 1);
    workaround::KeepLargeBlocksUnmappedWhenFreed();
    // Sizes and pictures are in device pixels.
    setenv("GDK_SCALE", "1", 1);
    setenv("GDK_DPI_SCALE", "1", 1);
    if (!gtk_init_check(argc, argv)) return nullptr;
    // The first page is requested only once its window is built; its web process starts now.
    StartWebProcess();
    return std::make_unique<GtkDesktop>();
}

}  // namespace gtkdesk
