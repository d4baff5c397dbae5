#include "platform/backend/gtk/web_view_host.h"

#include <sys/random.h>

#include <cstdio>

#include "platform/backend/gtk/page_policy.h"
#include "platform/backend/gtk/web_context.h"
#include "platform/win/ascii_case.h"
#include "platform/win/host_call.h"
#include "platform/win/json_string.h"
#include "platform/win/text_encoding.h"
#include "platform/win/window.h"

namespace gtkdesk {
namespace {

constexpr char kHandlerName[] = "nebriskExternal";
// A page may not pass more arguments than any host method takes; this only bounds the work.
constexpr int kMaxArguments = 64;

// What the desktop keeps for one view, for as long as its widget lives.
struct ViewState {
    HWND view = nullptr;
    // Known only to the host script of this view's top frame: a message without it did not come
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

// The host script's argument that is a game address, by lower-case method name. It mirrors the
// page bridge's rule (web addresses or nothing), so that the page is refused at once: a message
// to the host has no synchronous answer.
struct AddressArgument {
    const char* method;
    int index;
};
constexpr AddressArgument kAddressArguments[] = {{"outlink", 1}};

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

// A JSON string literal; everything outside plain ASCII is escaped so the script stays valid.
std::string JsonString(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>') {
            out += static_cast<char>(c);
            continue;
        }
        auto unit = [&out](unsigned u) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u & 0xFFFF);
            out += buf;
        };
        const auto cp = static_cast<uint32_t>(c);
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return out + "\"";
}

// The page script that defines window.external for `methods`; its messages carry `secret`. It
// refuses a wrong argument count or a value without a text form at once, with the error the host
// would give.
std::string HostObjectScript(const std::vector<win::ExternalMethod>& methods,
                             const std::string& secret) {
    std::string table = "{";
    for (const auto& m : methods) {
        if (table.size() > 1) table += ",";
        const std::wstring lower = win::AsciiLower(m.name);
        int address = -1;
        for (const auto& a : kAddressArguments)
            if (lower == win::FromUtf8(a.method)) address = a.index;
        table += JsonString(lower) + ":[" + JsonString(m.name) + "," +
                 std::to_string(m.parameterCount < 0 ? 0 : m.parameterCount) + "," +
                 std::to_string(address) + "]";
    }
    table += "}";
    const std::string badCount =
        JsonString(win::FromUtf8(win::ScriptErrorText(DISP_E_BADPARAMCOUNT)));
    const std::string mismatch =
        JsonString(win::FromUtf8(win::ScriptErrorText(DISP_E_TYPEMISMATCH)));
    // The secret sits only in this closure and in object literals handed straight to the
    // engine (no setter or prototype of the page's is involved on the way).
    return R"JS((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var post = handlers && handlers.nebriskExternal;
  if (!post) return;
  var send = post.postMessage.bind(post);
  var key = )JS" +
           JsonString(win::FromUtf8(secret)) + R"JS(;
  var table = Object.assign(Object.create(null), )JS" +
           table + R"JS();
  var webAddress = /^https?:\/\//i;
  // An address ends at its first NUL, as the host reads it.
  function isGameAddress(a) {
    if (a === undefined) return true;
    if (typeof a !== 'string') return false;
    var cut = a.indexOf('\u0000');
    if (cut >= 0) a = a.slice(0, cut);
    return a === '' || webAddress.test(a);
  }
  // Names match in any ASCII letter case, as the host matches them.
  function fold(name) {
    return name.replace(/[A-Z]+/g, function (s) { return s.toLowerCase(); });
  }
  function method(entry) {
    return function () {
      var n = arguments.length;
      if (n > entry[1]) throw new Error()JS" +
           badCount + R"JS();
      if (n < entry[1]) throw new Error()JS" +
           mismatch + R"JS();
      var args = [];
      for (var i = 0; i < n; i++) {
        var a = arguments[i], t = typeof a;
        if (i === entry[2] && !isGameAddress(a)) throw new Error()JS" +
           mismatch + R"JS();
        if (t === 'string') args[i] = {t: 's', v: a};
        else if (t === 'number') args[i] = {t: 'n', v: a};
        else if (t === 'boolean') args[i] = {t: 'b', v: a};
        else if (t === 'undefined') args[i] = {t: 'u'};
        else throw new Error()JS" +
           mismatch + R"JS();
      }
      send({k: key, name: entry[0], args: args});
      return undefined;
    };
  }
  var external = new Proxy(Object.create(null), {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      var entry = table[fold(name)];
      return entry ? method(entry) : undefined;
    },
    has: function (target, name) {
      return typeof name === 'string' && (fold(name) in table);
    },
    set: function () { return true; }
  });
  try {
    Object.defineProperty(window, 'external', {value: external, configurable: true, writable: false});
  } catch (e) {}
})();)JS";
}

// Reads a message the host script posted. False when it lacks the view's `secret`, is malformed
// or carries a value the host cannot turn into text (the page has already been told so).
bool ReadScriptCall(JSCValue* message, const std::string& secret, std::wstring& callName,
                    std::vector<win::ScriptValue>& callArgs) {
    if (!message || !jsc_value_is_object(message) || secret.empty()) return false;
    // Anything but the host script of the view's own top frame is refused unread.
    JSCValue* key = jsc_value_object_get_property(message, "k");
    char* keyText = jsc_value_is_string(key) ? jsc_value_to_string(key) : nullptr;
    const bool fromHostScript = keyText && secret == keyText;
    g_free(keyText);
    g_object_unref(key);
    if (!fromHostScript) return false;
    JSCValue* name = jsc_value_object_get_property(message, "name");
    JSCValue* args = jsc_value_object_get_property(message, "args");
    bool ok = jsc_value_is_string(name) && jsc_value_is_array(args);
    if (ok) {
        char* text = jsc_value_to_string(name);
        callName = win::FromUtf8(text ? text : "");
        g_free(text);
        JSCValue* length = jsc_value_object_get_property(args, "length");
        const int n = jsc_value_to_int32(length);
        g_object_unref(length);
        ok = n >= 0 && n <= kMaxArguments;
        for (int i = 0; ok && i < n; ++i) {
            JSCValue* arg = jsc_value_object_get_property_at_index(args, i);
            JSCValue* tag =
                jsc_value_is_object(arg) ? jsc_value_object_get_property(arg, "t") : nullptr;
            JSCValue* v =
                jsc_value_is_object(arg) ? jsc_value_object_get_property(arg, "v") : nullptr;
            char* t = tag && jsc_value_is_string(tag) ? jsc_value_to_string(tag) : nullptr;
            win::ScriptValue value;
            // Only text, numbers, booleans and undefined can become the host's text arguments.
            if (t && v && std::string(t) == "s" && jsc_value_is_string(v)) {
                // As JSON: the engine's plain text form ends at a lone surrogate.
                char* s = jsc_value_to_json(v, 0);
                value.kind = win::ScriptValue::Kind::String;
                value.string = win::FromJsonString(s ? s : "");
                g_free(s);
            } else if (t && v && std::string(t) == "n" && jsc_value_is_number(v)) {
                value.kind = win::ScriptValue::Kind::Number;
                value.number = jsc_value_to_double(v);
            } else if (t && v && std::string(t) == "b" && jsc_value_is_boolean(v)) {
                value.kind = win::ScriptValue::Kind::Boolean;
                value.boolean = jsc_value_to_boolean(v);
            } else if (t && std::string(t) == "u") {
                // An explicit undefined converts to empty text.
                value.kind = win::ScriptValue::Kind::Undefined;
            } else {
                ok = false;
            }
            callArgs.push_back(value);
            g_free(t);
            if (v) g_object_unref(v);
            if (tag) g_object_unref(tag);
            g_object_unref(arg);
        }
    }
    g_object_unref(args);
    g_object_unref(name);
    return ok;
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    const auto* state = static_cast<const ViewState*>(data);
    const HWND view = state->view;
    // A late message from a page whose window is already gone has nobody to go to.
    if (!win::FindWindowRecord(view) || state->secret.empty()) return;
    std::wstring name;
    std::vector<win::ScriptValue> args;
    if (!ReadScriptCall(webkit_javascript_result_get_js_value(result), state->secret, name, args))
        return;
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
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        "html{overflow:hidden!important}", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
    const std::string source = HostObjectScript(methods, state->secret);
    webkit_user_content_manager_remove_all_scripts(ucm);
    // The page itself only: frames inside it, whatever their origin, get no host object.
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
