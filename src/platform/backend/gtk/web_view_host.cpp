#include "platform/backend/gtk/web_view_host.h"

#include <sys/random.h>

#include <cstdio>

#include "platform/backend/gtk/page_policy.h"
#include "platform/backend/gtk/web_context.h"
#include "platform/core/host_call.h"
#include "platform/core/host_script.h"
#include "platform/core/view_style.h"
#include "platform/core/window.h"

namespace gtkdesk {
namespace {

constexpr char kHandlerName[] = "nebriskExternal";

// What the desktop keeps for one view, for as long as its widget lives.
struct ViewState {
    HWND view = nullptr;
    // Known only to the host script in this view's pages: a message without it did not come
    // from that script. Empty while the view offers no host object.
    std::string secret;
    bool reloadedAfterCrash = false;  // the one automatic reload of this navigation is used
    bool stoppedAfterCrash = false;   // stopped again after that reload: waits for a click
    bool followsToplevel = false;     // page full screen ends with the window's
};
constexpr char kViewState[] = "nebrisk-view-state";

ViewState* StateOf(GtkWidget* widget) {
    return static_cast<ViewState*>(g_object_get_data(G_OBJECT(widget), kViewState));
}

std::string RandomSecret() {
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof bytes)  // no kernel randomness: still unguessable enough for one session
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(g_random_int());
    std::string out;
    for (unsigned char b : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
    }
    return out;
}

// The engine's way for the host script to post a message, given to the core's script.
constexpr char kPostFunction[] =
    "(function () { var h = window.webkit && window.webkit.messageHandlers &&"
    " window.webkit.messageHandlers.nebriskExternal; return h && h.postMessage.bind(h); })()";

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    const auto* state = static_cast<const ViewState*>(data);
    const HWND view = state->view;
    // A late message from a page whose window is already gone has nobody to go to.
    if (!win::FindWindowRecord(view) || state->secret.empty()) return;
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    char* json = message && jsc_value_is_object(message) ? jsc_value_to_json(message, 0) : nullptr;
    std::wstring name;
    std::vector<win::ScriptValue> args;
    const bool read = json && win::ReadHostScriptMessage(json, state->secret, name, args);
    g_free(json);
    if (!read) return;
    // The page has had its answer already (the message is posted): the outcome goes nowhere.
    // This may create or close windows (and views) re-entrantly; nothing is used afterwards.
    win::HostCall call = win::MakeHostCall(std::move(name), args);
    win::CallHostObject(view, call);
}

gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    // A silent view shows no boxes: confirm answers no, prompt answers null, leaving is allowed.
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
        default:
            break;
    }
    return TRUE;
}

std::string CurrentUri(WebKitWebView* wv) {
    const char* uri = webkit_web_view_get_uri(wv);
    return uri ? uri : "";
}

// A page whose web process died keeps its last picture but no longer reacts, and the launcher
// has no reload key: load it again, once. A page that brings its process down again stays as it
// is, so a dying page cannot loop; F5, the host's next navigation or the player's next click in
// it load it again.
void OnWebProcessTerminated(WebKitWebView* wv, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    if (state->reloadedAfterCrash) {
        state->stoppedAfterCrash = true;
        return;
    }
    state->reloadedAfterCrash = true;
    ExpectHostLoad(GTK_WIDGET(wv), CurrentUri(wv));
    webkit_web_view_reload(wv);
}

// A click in a stopped page is the player asking for it: one more load, so the client never
// has to be restarted for a page to come back.
gboolean OnButtonPress(GtkWidget* widget, GdkEventButton*, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    if (state->stoppedAfterCrash) {
        state->stoppedAfterCrash = false;
        ExpectHostLoad(widget, CurrentUri(WEBKIT_WEB_VIEW(widget)));
        webkit_web_view_reload(WEBKIT_WEB_VIEW(widget));
    }
    return FALSE;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // The player's own navigation: a crash after it is worth one reload again.
    if (webkit_navigation_action_is_user_gesture(action))
        static_cast<ViewState*>(data)->reloadedAfterCrash = false;
    return FALSE;  // the page policy decides
}

// A page's full screen is the window's full screen: the request goes to the view's dialog, which
// switches the way its own keys do. The engine never resizes the window itself (returns TRUE).
void LeavePageFullScreen(WebKitWebView* wv) {
    static constexpr char kLeave[] =
        "if (document.fullscreenElement) document.exitFullscreen().catch(function () {});";
    webkit_web_view_evaluate_javascript(wv, kLeave, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

gboolean OnToplevelState(GtkWidget*, GdkEventWindowState* event, gpointer view) {
    // The window left full screen (a key, the tray, the dialog): the page's element follows.
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) &&
        !(event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN))
        LeavePageFullScreen(WEBKIT_WEB_VIEW(view));
    return FALSE;
}

gboolean OnEnterFullScreen(WebKitWebView* wv, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(wv));
    if (!state->followsToplevel && gtk_widget_is_toplevel(top)) {
        state->followsToplevel = true;
        g_signal_connect_object(top, "window-state-event", G_CALLBACK(OnToplevelState), wv,
                                static_cast<GConnectFlags>(0));
    }
    win::RequestPageFullScreen(state->view, true);
    return TRUE;
}

gboolean OnLeaveFullScreen(WebKitWebView*, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    win::RequestPageFullScreen(state->view, false);
    return TRUE;
}

// A silent view opens no print dialog either.
gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer) {
    return TRUE;
}

gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
    win::DesktopFocusChanged(static_cast<ViewState*>(data)->view);
    return FALSE;
}

// Dialog views show their page without outer scroll bars, as the embedded browser did, whatever
// the page's own style sheet says: an important user rule wins over every author rule. The
// page's inner elements keep their own scroll bars.
void HideOuterScrollBars(WebKitUserContentManager* ucm) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(win::kViewUserStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(ucm, sheet);
    webkit_user_style_sheet_unref(sheet);
}

}  // namespace

GtkWidget* CreateWebView(HWND view, WebKitWebView* relative) {
    // Settings and user content of the view's own, given at construction: a related view would
    // otherwise take its relative's, and with them the launcher's host object.
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    // Static pages: software rendering halves the web process's memory.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    HideOuterScrollBars(ucm);
    // Both windows' views share one context (the player's logins and the cache) and, through a
    // live relative, one web process: a new view then needs no process start of its own.
    GtkWidget* widget =
        relative
            ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relative,
                                      "user-content-manager", ucm, "settings", settings, nullptr))
            : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", SharedWebContext(),
                                      "user-content-manager", ucm, "settings", settings, nullptr));
    g_object_unref(ucm);  // the view keeps both
    g_object_unref(settings);
    auto* state = new ViewState;
    state->view = view;
    g_object_set_data_full(G_OBJECT(widget), kViewState, state,
                           [](gpointer p) { delete static_cast<ViewState*>(p); });
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(OnFocusIn), state);
    g_signal_connect(widget, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), state);
    g_signal_connect(widget, "decide-policy", G_CALLBACK(OnDecidePolicy), state);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(OnButtonPress), state);
    g_signal_connect(widget, "enter-fullscreen", G_CALLBACK(OnEnterFullScreen), state);
    g_signal_connect(widget, "leave-fullscreen", G_CALLBACK(OnLeaveFullScreen), state);
    ConnectPagePolicy(widget);
    return widget;
}

void ReleaseWebView(GtkWidget* widget, HWND) {
    if (!widget) return;
    WebKitWebView* wv = WEBKIT_WEB_VIEW(widget);
    ViewState* state = StateOf(widget);
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(wv);
    g_signal_handlers_disconnect_by_data(ucm, state);
    if (!state->secret.empty())
        webkit_user_content_manager_unregister_script_message_handler(ucm, kHandlerName);
    state->secret.clear();
    webkit_user_content_manager_remove_all_scripts(ucm);
    g_signal_handlers_disconnect_by_data(widget, state);
    DisconnectPagePolicy(widget);
    webkit_web_view_stop_loading(wv);
}

void NavigateWebView(GtkWidget* widget, const std::string& urlUtf8) {
    StateOf(widget)->reloadedAfterCrash = false;
    StateOf(widget)->stoppedAfterCrash = false;
    ExpectHostLoad(widget, urlUtf8);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(widget), urlUtf8.c_str());
}

void LoadHtmlInWebView(GtkWidget* widget, const std::string& html, const std::string& baseUtf8) {
    StateOf(widget)->reloadedAfterCrash = false;
    StateOf(widget)->stoppedAfterCrash = false;
    ExpectHostLoad(widget, baseUtf8);
    // Bytes, not a C string: the page's own meta charset decides how they are read.
    GBytes* bytes = g_bytes_new(html.data(), html.size());
    webkit_web_view_load_bytes(WEBKIT_WEB_VIEW(widget), bytes, "text/html", nullptr,
                               baseUtf8.c_str());
    g_bytes_unref(bytes);
}

void SetWebViewSilent(GtkWidget* widget, HWND, bool silent) {
    ViewState* state = StateOf(widget);
    SetPagePolicySilent(widget, silent);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnScriptDialog), state);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnPrint), state);
    // Silent: no boxes, no print dialog, and the page cannot take the screen (in the launcher
    // that would tear the page away from the frame it sits in).
    webkit_settings_set_enable_fullscreen(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget)),
                                          !silent);
    if (silent) {
        g_signal_connect(widget, "script-dialog", G_CALLBACK(OnScriptDialog), state);
        g_signal_connect(widget, "print", G_CALLBACK(OnPrint), state);
    }
}

void SetWebViewHostObject(GtkWidget* widget, HWND,
                          const std::vector<win::ExternalMethod>& methods) {
    WebKitWebView* wv = WEBKIT_WEB_VIEW(widget);
    ViewState* state = StateOf(widget);
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(wv);
    // Only a view that offers a host object listens for messages at all.
    if (state->secret.empty()) {
        state->secret = RandomSecret();
        webkit_user_content_manager_register_script_message_handler(ucm, kHandlerName);
        g_signal_connect(ucm, "script-message-received::nebriskExternal",
                         G_CALLBACK(OnScriptMessage), state);
    }
    const std::string source = win::HostObjectScript(methods, state->secret, kPostFunction);
    webkit_user_content_manager_remove_all_scripts(ucm);
    // Every frame: the script itself decides which frames get the object.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
    // A page that is already there gets the object too (the script above covers later ones).
    // A view that has loaded nothing is left alone: running script starts the script engine in
    // this process too, which costs megabytes.
    if (webkit_web_view_get_uri(wv))
        webkit_web_view_evaluate_javascript(wv, source.c_str(), static_cast<gssize>(source.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace gtkdesk
