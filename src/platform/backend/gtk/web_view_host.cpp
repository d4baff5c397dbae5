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
#include "platform/core/hand_off.h"
#include "platform/core/host_call.h"
#include "platform/core/host_script.h"
#include "platform/core/page_log.h"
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

gboolean LoadAgain(gpointer view) {
    ViewState* state = StateOf(GTK_WIDGET(view));
    if (state && state->pendingLoad) {
        const auto load = state->pendingLoad;
        load(WEBKIT_WEB_VIEW(view));
    }
    g_object_unref(view);
    return G_SOURCE_REMOVE;
}

// A page whose web process died keeps its last picture but no longer reacts, and the launcher
// has no reload key: load it again, once. A page that brings its process down again stays as it
// is, so a dying page cannot loop; F5, the host's next navigation or the player's next click in
// it load it again.
void OnWebProcessTerminated(WebKitWebView* wv, WebKitWebProcessTerminationReason reason,
                            gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        // The client ended a process that did not answer (OnResponsiveness, OnProbeTimeUp,
        // ReleaseWebView): a page of the host's that was waiting for it is asked for again, in a
        // new one, once the engine has finished with the old one (not from inside its signal).
        if (state->pendingLoad) g_idle_add(LoadAgain, g_object_ref(wv));
        return;
    }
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
// host's load asked for again (OnWebProcessTerminated), which starts a new one.
void LeaveUnansweringProcess(WebKitWebView* wv) {
    win::LogPageLine("a page does not let the web process answer; the next page gets a new one");
    webkit_web_view_terminate_web_process(wv);
}

void OnResponsiveness(WebKitWebView* wv, GParamSpec*, gpointer data) {
    auto* state = static_cast<ViewState*>(data);
    if (!webkit_web_view_get_is_web_process_responsive(wv) && state->pendingLoad)
        LeaveUnansweringProcess(wv);
}

// The engine notices a process that does not answer only for pages it has asked something of,
// never for a new page it adds to a process: a view made beside a live one asks that one's
// process for an answer, and if none comes within the time the engine itself allows a process
// (3 s), the view's page is not waited for there either (OnWebProcessTerminated loads it again).
constexpr guint kAnswerWithinMs = 3000;

// Held by the probe's answer and its time limit, whichever comes last frees it.
struct ProcessProbe {
    GtkWidget* view = nullptr;  // referenced until the time is up
    bool answered = false;
    int holders = 2;
};

void Let(ProcessProbe* probe) {
    if (--probe->holders == 0) delete probe;
}

void OnProbeAnswered(GObject* relative, GAsyncResult* result, gpointer data) {
    auto* probe = static_cast<ProcessProbe*>(data);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(relative), result, nullptr);
    if (value) g_object_unref(value);
    probe->answered = true;
    Let(probe);
}

gboolean OnProbeTimeUp(gpointer data) {
    auto* probe = static_cast<ProcessProbe*>(data);
    GtkWidget* view = probe->view;
    const bool answered = probe->answered;
    Let(probe);  // ending the process answers the probe (with an error)
    ViewState* state = StateOf(view);
    if (!answered && state && state->pendingLoad) LeaveUnansweringProcess(WEBKIT_WEB_VIEW(view));
    g_object_unref(view);
    return G_SOURCE_REMOVE;
}

void ProbeSharedProcess(GtkWidget* view, WebKitWebView* relative) {
    auto* probe = new ProcessProbe{GTK_WIDGET(g_object_ref(view))};
    // In the host's own world: the relative's page sees nothing of it.
    webkit_web_view_evaluate_javascript(relative, "0", -1, kHostWorld, nullptr, nullptr,
                                        OnProbeAnswered, probe);
    g_timeout_add(kAnswerWithinMs, OnProbeTimeUp, probe);
}

// A click in a stopped page is the player asking for it: one more load, so the client never
// has to be restarted for a page to come back.
gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    // Before the engine sees it: what the page does in this click may claim the press.
    if (event->type == GDK_BUTTON_PRESS) win::DesktopPlayerPressed();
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

// Released views, stopped and hidden, are closed once another view's page has come, or after a
// while: a page closed while the next one loads in the same web process slows that load down.
constexpr guint kCloseAtLatestMs = 2000;
std::vector<GtkWidget*> g_toClose;
guint g_closeTimer = 0;

void Forget(gpointer, GObject* gone) {
    g_toClose.erase(std::remove(g_toClose.begin(), g_toClose.end(), GTK_WIDGET(gone)),
                    g_toClose.end());
}

void ClosePending() {
    if (g_closeTimer) g_source_remove(g_closeTimer);
    g_closeTimer = 0;
    std::vector<GtkWidget*> views;
    views.swap(g_toClose);
    for (GtkWidget* widget : views) {
        g_object_weak_unref(G_OBJECT(widget), Forget, nullptr);
        gtk_widget_destroy(widget);
    }
}

gboolean OnCloseTimer(gpointer) {
    g_closeTimer = 0;
    ClosePending();
    return G_SOURCE_REMOVE;
}

void CloseLater(GtkWidget* widget) {
    g_toClose.push_back(widget);
    // Its window may be destroyed first, and the view with it.
    g_object_weak_ref(G_OBJECT(widget), Forget, nullptr);
    if (!g_closeTimer) g_closeTimer = g_timeout_add(kCloseAtLatestMs, OnCloseTimer, nullptr);
}

void OnPageCommitted(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    static_cast<ViewState*>(data)->pendingLoad = nullptr;
    ClosePending();
}

// Media of a released page stops with it (page script no longer runs; this runs in a world of
// the host's own, so the page cannot stand in its way).
constexpr char kPauseMedia[] =
    "document.querySelectorAll('audio, video').forEach(function (m) { m.pause(); });";

// A view's signals for the core window `view`, with state of its own.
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
    if (relative) ProbeSharedProcess(widget, relative);
    return widget;
}

void ReleaseWebView(GtkWidget* widget) {
    WebKitWebView* wv = WEBKIT_WEB_VIEW(widget);
    ViewState* state = StateOf(widget);
    state->pendingLoad = nullptr;
    // Its page stops before anything else is asked of the web process: the settings reach the
    // page ahead of the close that follows, so not even its unload handlers run.
    webkit_web_view_evaluate_javascript(wv, kPauseMedia, -1, kHostWorld, nullptr, nullptr, nullptr,
                                        nullptr);
    webkit_settings_set_enable_javascript(webkit_web_view_get_settings(wv), FALSE);
    webkit_web_view_set_is_muted(wv, TRUE);
    webkit_web_view_stop_loading(wv);
    WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(wv);
    g_signal_handlers_disconnect_by_data(ucm, state);
    if (!state->secret.empty())
        webkit_user_content_manager_unregister_script_message_handler_in_world(ucm, kHandlerName,
                                                                               kHostWorld);
    state->secret.clear();
    g_signal_handlers_disconnect_by_data(widget, state);
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (state->followsToplevel && gtk_widget_is_toplevel(top))
        g_signal_handlers_disconnect_by_func(top, reinterpret_cast<gpointer>(OnToplevelState), wv);
    DisconnectPagePolicy(widget);
    gtk_widget_hide(widget);
    // A process held by a page that never yields would never end by itself; no live view uses
    // it (a view waiting for it has already moved on, OnResponsiveness).
    if (!webkit_web_view_get_is_web_process_responsive(wv)) {
        webkit_web_view_terminate_web_process(wv);
        gtk_widget_destroy(widget);
        return;
    }
    CloseLater(widget);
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
