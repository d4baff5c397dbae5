#include "platform/backend/gtk/key_bridge.h"

#include "platform/backend/gtk/key_codes.h"
#include "platform/core/api.h"
#include "platform/core/hand_off.h"
#include "platform/core/window.h"

namespace gtkdesk {

KeyBridge::~KeyBridge() {
    for (GdkEvent*& e : events_)
        if (e) gdk_event_free(e);
}

unsigned KeyBridge::Store(GdkEventKey* event) {
    const unsigned serial = nextSerial_++ & 0xFF;
    if (events_[serial]) gdk_event_free(events_[serial]);
    events_[serial] = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    return serial;
}

HWND KeyBridge::Target(Native& top) {
    // The web view GTK has focused is the focused core window as well.
    if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top.widget))) {
        for (Native* c : natives_.ControlsOf(top.hwnd)) {
            if (c->widget && (c->widget == focus || gtk_widget_is_ancestor(focus, c->widget))) {
                if (GetFocus() != c->hwnd) win::DesktopFocusChanged(c->hwnd);
                break;
            }
        }
    }
    const HWND focused = GetFocus();
    if (focused && (focused == top.hwnd || IsChild(top.hwnd, focused))) return focused;
    return top.hwnd;
}

bool KeyBridge::EngineBoxHasFocus(Native& top) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top.widget));
    if (!focus) return false;
    for (Native* c : natives_.ControlsOf(top.hwnd))
        if (c->kind == Kind::WebView && c->widget && focus != c->widget &&
            gtk_widget_is_ancestor(focus, c->widget))
            return true;
    return false;
}

bool KeyBridge::Composing(Native& top) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top.widget));
    if (!focus || !WEBKIT_IS_WEB_VIEW(focus)) return false;
    WebKitInputMethodContext* context =
        webkit_web_view_get_input_method_context(WEBKIT_WEB_VIEW(focus));
    if (!context) return false;
    gchar* text = nullptr;
    webkit_input_method_context_get_preedit(context, &text, nullptr, nullptr);
    const bool composing = text && *text;
    g_free(text);
    return composing;
}

gboolean KeyBridge::OnKey(Native& top, GdkEventKey* event) {
    if (delivering_ || returned_.IsReturned(*event)) return FALSE;
    // The box answers Enter, Esc and Space itself; the window's keys work again once it is gone.
    if (EngineBoxHasFocus(top)) return FALSE;
    // While an input method composes in the page (pinyin, a compose sequence), every key is the
    // input method's first: Esc cancels the composition instead of closing the window, Enter
    // commits it. Keys go through the window's rules again once nothing is composed.
    if (Composing(top)) return FALSE;
    const bool press = event->type == GDK_KEY_PRESS;
    bool repeat = false;
    if (press)
        repeat = !down_.insert(event->hardware_keycode).second;
    else
        down_.erase(event->hardware_keycode);
    const bool alt = (event->state & GDK_MOD1_MASK) != 0;
    const WPARAM vk = VirtualKeyOf(event);
    const unsigned serial = Store(event);
    LPARAM lp = 1 | (static_cast<LPARAM>(serial) << 16) | (alt ? (LPARAM{1} << 29) : 0);
    if (press && repeat) lp |= LPARAM{1} << 30;
    if (!press) lp |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
    const UINT message =
        press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    PostMessageW(Target(top), message, vk, lp);
    return TRUE;
}

void KeyBridge::DeliverKey(HWND hwnd, const MSG& msg) {
    GdkEvent* event = events_[(static_cast<std::uintptr_t>(msg.lParam) >> 16) & 0xFF];
    if (!event) return;
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    // A stored event overwritten since (256 keys later) is not handed over in its place.
    if (!(down && event->type == GDK_KEY_PRESS) && !(up && event->type == GDK_KEY_RELEASE)) return;
    if (VirtualKeyOf(&event->key) != msg.wParam) return;
    Native* n = natives_.Find(hwnd);
    Native* top = natives_.ToplevelOf(hwnd);
    if (!n || !top) return;
    // Enter or Space that is not auto-repeat, given to a page: a press that may open one address.
    if (n->kind == Kind::WebView && down && (msg.lParam & (LPARAM{1} << 30)) == 0 &&
        (msg.wParam == VK_RETURN || msg.wParam == VK_SPACE))
        win::DesktopPlayerPressed();
    delivering_ = true;
    if (n->kind == Kind::WebView && gtk_window_get_focus(GTK_WINDOW(top->widget)) != n->widget)
        gtk_widget_event(n->widget, event);
    else
        gtk_window_propagate_key_event(GTK_WINDOW(top->widget), &event->key);
    delivering_ = false;
    returned_.HandedOver(event->key);
}

}  // namespace gtkdesk
