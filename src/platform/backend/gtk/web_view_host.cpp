#include "platform/backend/gtk/web_view_host.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/backend/gtk/page_policy.h"
#include "platform/backend/gtk/web_context.h"
#include "platform/backend/gtk/workarounds.h"
#include "platform/core/host_call.h"
#include "platform/core/host_script.h"
#include "platform/core/log_line.h"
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
    // The host's load that has not shown its page yet, to be asked for again in a new web
    // process; empty when the view shows what it was asked to.
    std::function<void(WebKitWebView*)> pendingLoad;
};
constexpr char kViewState[] = "nebrisk-view-state";
// Set on a view whose web process died (workaround::kKeepViewsThatLostTheirProcess).
constexpr char kLostProcess[] = "nebrisk-lost-process";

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

// The host's message channel lives in a script world of its own, which no page script can
// reach: a frame that may not have the host object cannot post to it at all. The host script in
// the page hands each message, as text, to the relay in that world by an event on its document;
// the relay passes on only texts of bounded size, and only in the frames the object is for.
constexpr char kHostWorld[] = "nebrisk-host";
constexpr char kHostCallEvent[] = "nebrisk-host-call";
// The relay's way to post: the channel, seen only in the host's world.
constexpr char kRelayPostFunction[] =
    "(function () { var h = window.webkit && window.webkit.messageHandlers &&"
    " window.webkit.messageHandlers.nebriskExternal; return h && h.postMessage.bind(h); })()";

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    const auto* state = static_cast<const ViewState*>(data);
    const HWND view = state->view;
    // A late message from a page whose window is already gone has nobody to go to.
    if (!win::FindWindowRecord(view) || state->secret.empty()) return;
    // Only the relay can post here, and it posts text.
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!message || !jsc_value_is_string(message)) return;
    GBytes* bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::wstring name;
    std::vector<win::ScriptValue> args;
    const bool read =
        text && win::ReadHostScriptMessage(std::string_view(text, size), state->secret, name, args);
    g_bytes_unref(bytes);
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
    g_object_set_data(G_OBJECT(wv), kLostProcess, GINT_TO_POINTER(1));
    if (state->reloadedAfterCrash) {
        state->stoppedAfterCrash = true;
        return;
    }
    state->reloadedAfterCrash = true;
    ExpectHostLoad(GTK_WIDGET(wv), CurrentUri(wv));
    webkit_web_view_reload(wv);
}

// The view waits for a page of the host's and its web process does not answer: another page in
// that process holds it (a game page that never yields, an unload handler that loops). The
// view's own page cannot be the cause, since it has not been shown yet. The process is ended
// (the pages it held are ones the client has let go of, or this one's predecessor) and the
// host's load asked for again, which starts a new one.
void OnResponsiveness(WebKitWebView* wv, GParamSpec*, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    if (webkit_web_view_get_is_web_process_responsive(wv) || !state->pendingLoad) return;
    win::LogLine("a page does not let the web process answer; the next page gets a new one");
    g_object_set_data(G_OBJECT(wv), kLostProcess, GINT_TO_POINTER(1));
    webkit_web_view_terminate_web_process(wv);
    const auto load = state->pendingLoad;
    load(wv);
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

namespace {

// Released views whose pages go blank once another view's page has come, or after a while: a
// page closed while the next one loads in the same web process slows that load down. Until then
// the released view is hidden and muted, and its page reaches nothing (BlankingPolicy below).
constexpr guint kBlankAtLatestMs = 2000;
std::vector<GtkWidget*> g_toBlank;
guint g_blankTimer = 0;

void Forget(gpointer, GObject* gone) {
    g_toBlank.erase(std::remove(g_toBlank.begin(), g_toBlank.end(), GTK_WIDGET(gone)),
                    g_toBlank.end());
}

void CancelBlank(GtkWidget* widget) {
    auto it = std::find(g_toBlank.begin(), g_toBlank.end(), widget);
    if (it == g_toBlank.end()) return;
    g_toBlank.erase(it);
    g_object_weak_unref(G_OBJECT(widget), Forget, nullptr);
}

void BlankPending() {
    if (g_blankTimer) g_source_remove(g_blankTimer);
    g_blankTimer = 0;
    std::vector<GtkWidget*> views;
    views.swap(g_toBlank);
    for (GtkWidget* widget : views) {
        g_object_weak_unref(G_OBJECT(widget), Forget, nullptr);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(widget), "about:blank");
    }
}

gboolean OnBlankTimer(gpointer) {
    g_blankTimer = 0;
    BlankPending();
    return G_SOURCE_REMOVE;
}

void BlankLater(GtkWidget* widget) {
    g_toBlank.push_back(widget);
    g_object_weak_ref(G_OBJECT(widget), Forget, nullptr);
    if (!g_blankTimer) g_blankTimer = g_timeout_add(kBlankAtLatestMs, OnBlankTimer, nullptr);
}

void OnPageCommitted(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    static_cast<ViewState*>(data)->pendingLoad = nullptr;
    BlankPending();
}

// A view's signals for the core window `view`, with state of its own; whatever a view had for
// an earlier window is gone (ReleaseWebView).
void Attach(GtkWidget* widget, HWND view) {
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
    g_signal_connect(widget, "load-changed", G_CALLBACK(OnPageCommitted), state);
    g_signal_connect(widget, "notify::is-web-process-responsive", G_CALLBACK(OnResponsiveness),
                     state);
    ConnectPagePolicy(widget);
}

// Until a released view is blank, the page it had may still run (its timers, its unload
// handlers): it opens nothing, asks nothing and sends the view nowhere else.
gboolean OnBlankingPolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
        g_strcmp0(uri, "about:blank") == 0)
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The blank page is there: the history forgets the pages before it, and with them whatever the
// engine kept of them for going back.
void OnBlankLoaded(WebKitWebView* wv, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED && BlankHistory())
        webkit_web_view_restore_session_state(wv, BlankHistory());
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
    Attach(widget, view);
    return widget;
}

void AdoptWebView(GtkWidget* widget, HWND view) {
    WebKitWebView* wv = WEBKIT_WEB_VIEW(widget);
    CancelBlank(widget);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnBlankingPolicy),
                                         nullptr);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnBlankLoaded),
                                         nullptr);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnScriptDialog),
                                         nullptr);
    // Its blank page may not have come yet: the history is cut short here as well.
    webkit_web_view_restore_session_state(wv, BlankHistory());
    webkit_web_view_set_is_muted(wv, FALSE);
    Attach(widget, view);
    // As a new view: boxes and full screen allowed until the core says otherwise.
    SetWebViewSilent(widget, view, false);
}

bool ReleaseWebView(GtkWidget* widget, HWND) {
    if (!widget) return false;
    WebKitWebView* wv = WEBKIT_WEB_VIEW(widget);
    ViewState* state = StateOf(widget);
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(wv);
    g_signal_handlers_disconnect_by_data(ucm, state);
    if (!state->secret.empty())
        webkit_user_content_manager_unregister_script_message_handler_in_world(ucm, kHandlerName,
                                                                               kHostWorld);
    state->secret.clear();
    webkit_user_content_manager_remove_all_scripts(ucm);
    g_signal_handlers_disconnect_by_data(widget, state);
    // Page full screen followed the window the view was in, which may serve another one now.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (state->followsToplevel && gtk_widget_is_toplevel(top))
        g_signal_handlers_disconnect_by_func(top, reinterpret_cast<gpointer>(OnToplevelState), wv);
    state->followsToplevel = false;
    DisconnectPagePolicy(widget);
    webkit_web_view_stop_loading(wv);
    gtk_widget_hide(widget);
    // Nothing of the page runs, sounds or stays to go back to; without a blank history to
    // give it, the view cannot be cleared and is not kept. Nor is a view whose web process does
    // not answer: its next page would wait for that process.
    if (!BlankHistory() || !webkit_web_view_get_is_web_process_responsive(wv)) return false;
    if (!workaround::kKeepViewsThatLostTheirProcess &&
        g_object_get_data(G_OBJECT(widget), kLostProcess))
        return false;
    webkit_web_view_set_is_muted(wv, TRUE);
    SetPagePolicySilent(widget, true);
    g_signal_connect(widget, "script-dialog", G_CALLBACK(OnScriptDialog), nullptr);
    g_signal_connect(widget, "decide-policy", G_CALLBACK(OnBlankingPolicy), nullptr);
    g_signal_connect(widget, "load-changed", G_CALLBACK(OnBlankLoaded), nullptr);
    BlankLater(widget);
    return true;
}

namespace {

// Starts a load of the host's own, and keeps it until its page is shown.
void StartHostLoad(GtkWidget* widget, const std::string& uri,
                   std::function<void(WebKitWebView*)> load) {
    ViewState* state = StateOf(widget);
    state->reloadedAfterCrash = false;
    state->stoppedAfterCrash = false;
    state->pendingLoad = [uri, load = std::move(load)](WebKitWebView* wv) {
        ExpectHostLoad(GTK_WIDGET(wv), uri);
        load(wv);
    };
    const auto start = state->pendingLoad;
    start(WEBKIT_WEB_VIEW(widget));
}

}  // namespace

void NavigateWebView(GtkWidget* widget, const std::string& urlUtf8) {
    StartHostLoad(widget, urlUtf8,
                  [urlUtf8](WebKitWebView* wv) { webkit_web_view_load_uri(wv, urlUtf8.c_str()); });
}

void LoadHtmlInWebView(GtkWidget* widget, const std::string& html, const std::string& baseUtf8) {
    // Bytes, not a C string: the page's own meta charset decides how they are read.
    std::shared_ptr<GBytes> bytes(g_bytes_new(html.data(), html.size()), g_bytes_unref);
    StartHostLoad(widget, baseUtf8, [bytes, baseUtf8](WebKitWebView* wv) {
        webkit_web_view_load_bytes(wv, bytes.get(), "text/html", nullptr, baseUtf8.c_str());
    });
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
        webkit_user_content_manager_register_script_message_handler_in_world(ucm, kHandlerName,
                                                                             kHostWorld);
        g_signal_connect(ucm, "script-message-received::nebriskExternal",
                         G_CALLBACK(OnScriptMessage), state);
    }
    const std::string source =
        win::HostObjectScript(methods, state->secret, win::HostRelaySender(kHostCallEvent));
    const std::string relay = win::HostRelayScript(kHostCallEvent, kRelayPostFunction);
    webkit_user_content_manager_remove_all_scripts(ucm);
    // Every frame: the scripts themselves decide which frames get the object.
    WebKitUserScript* scripts[] = {
        webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kHostWorld,
                                         nullptr, nullptr),
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)};
    for (WebKitUserScript* script : scripts) {
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }
    // A page that is already there gets the object too (the scripts above cover later ones).
    // A view that has loaded nothing is left alone: running script starts the script engine in
    // this process too, which costs megabytes.
    if (webkit_web_view_get_uri(wv)) {
        webkit_web_view_evaluate_javascript(wv, relay.c_str(), static_cast<gssize>(relay.size()),
                                            kHostWorld, nullptr, nullptr, nullptr, nullptr);
        webkit_web_view_evaluate_javascript(wv, source.c_str(), static_cast<gssize>(source.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

}  // namespace gtkdesk
