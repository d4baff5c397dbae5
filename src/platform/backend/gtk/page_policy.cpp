#include "platform/backend/gtk/page_policy.h"

#include <deque>

#include "platform/backend/gtk/workarounds.h"
#include "platform/core/desktop.h"
#include "platform/core/hand_off.h"
#include "platform/core/log_line.h"
#include "platform/core/page_rules.h"
#include "platform/core/text_encoding.h"

namespace gtkdesk {
namespace {

// One navigation the engine asked about, in any frame of the view.
struct Navigation {
    std::string uri;
    bool gesture = false;    // started by the player's gesture in the frame that asked
    std::wstring initiator;  // the asking page's origin, as its Referer names it
    bool historyOrReload = false;
};

struct PolicyState {
    bool silent = false;
    bool hostLoadExpected = false;
    std::wstring hostOrigin;     // origin of the page the host loads (last asked for)
    bool topLoadByHost = false;  // the top frame's current load is the host's own
    std::wstring shownOrigin;    // origin of the page the view shows (committed)
    std::wstring shownAddress;   // and its address
    // The newest last; an address appears once (the newest navigation to it).
    std::deque<Navigation> recent;
};
constexpr std::size_t kKeptNavigations = 64;
constexpr char kPolicyState[] = "nebrisk-page-policy";

PolicyState* StateOf(gpointer widget) {
    return static_cast<PolicyState*>(g_object_get_data(G_OBJECT(widget), kPolicyState));
}

std::wstring Wide(const char* utf8) {
    return win::FromUtf8(utf8 ? utf8 : "");
}

Navigation* Find(PolicyState& state, const std::string& uri) {
    for (auto it = state.recent.rbegin(); it != state.recent.rend(); ++it)
        if (it->uri == uri) return &*it;
    return nullptr;
}

void Remember(PolicyState& state, Navigation navigation) {
    for (auto it = state.recent.begin(); it != state.recent.end(); ++it) {
        if (it->uri == navigation.uri) {
            state.recent.erase(it);
            break;
        }
    }
    state.recent.push_back(std::move(navigation));
    if (state.recent.size() > kKeptNavigations) state.recent.pop_front();
}

Navigation Read(WebKitNavigationAction* action) {
    Navigation n;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    n.uri = uri ? uri : "";
    n.gesture = webkit_navigation_action_is_user_gesture(action);
    SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
    const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    n.initiator = win::OriginOf(Wide(referer));
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    n.historyOrReload = type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD ||
                        type == WEBKIT_NAVIGATION_TYPE_RELOAD ||
                        type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
    return n;
}

// An address the view does not load itself goes where the rules say.
void HandOff(const std::string& uri, bool playersClick, bool download) {
    win::HandOffAddress(Wide(uri.c_str()), playersClick, download);
}

// The engine tells which load is the top frame's only when its answer arrives, and which frame
// asked for it only by the Referer (the asking page's address, kept through redirects).
bool MayReplaceTopPage(PolicyState& state, WebKitURIRequest* request) {
    if (state.topLoadByHost || !request) return true;
    const char* uri = webkit_uri_request_get_uri(request);
    const Navigation* navigation = Find(state, uri ? uri : "");
    if (navigation && navigation->historyOrReload) return true;
    if (win::IsInFolderOf(Wide(uri), state.shownAddress)) return true;  // a file: page's own
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    const std::wstring initiator = referer      ? win::OriginOf(Wide(referer))
                                   : navigation ? navigation->initiator
                                                : L"";
    if (win::MayNavigateTopFrame(initiator, state.shownOrigin, navigation && navigation->gesture))
        return true;
    win::LogLine(std::string("a frame of another origin may not send the page to ") +
                 std::string(uri ? uri : "").substr(0, 200));
    return false;
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    auto* state = static_cast<PolicyState*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response) ||
            MayReplaceTopPage(*state, webkit_response_policy_decision_get_request(response)))
            return FALSE;
        webkit_policy_decision_ignore(decision);  // the page shown stays
        return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    Navigation navigation = Read(action);
    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                           (webkit_navigation_action_get_navigation_type(action) ==
                                WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                            webkit_navigation_action_get_mouse_button(action) == 2);
    const std::wstring address = Wide(navigation.uri.c_str());
    // The client's own loads (its launcher page, the game address, F5) are no page's asking:
    // the engine names the address being loaded as the view's.
    const char* loading = webkit_web_view_get_uri(view);
    const bool hostsOwn = state->hostLoadExpected && loading && navigation.uri == loading;
    const bool shown =
        hostsOwn || win::ShowsInView(address) || win::IsInFolderOf(address, state->shownAddress);
    if (newWindow || !shown) {
        // The page stays where it is: no new view, no error page for a scheme it cannot show.
        webkit_policy_decision_ignore(decision);
        HandOff(navigation.uri, navigation.gesture, false);
        return TRUE;
    }
    Remember(*state, std::move(navigation));
    return FALSE;
}

// window.open and the like, when the engine asks for a new view without a policy decision.
GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    const Navigation navigation = Read(action);
    HandOff(navigation.uri, navigation.gesture, false);
    return nullptr;
}

void OnLoadChanged(WebKitWebView* wv, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<PolicyState*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        state->topLoadByHost = state->hostLoadExpected;
        state->hostLoadExpected = false;
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        state->shownAddress = Wide(webkit_web_view_get_uri(wv));
        state->shownOrigin = win::OriginOf(state->shownAddress);
    }
}

// The top page's origin is the shown page's, or while the host loads a page, that page's (the
// engine names the address being loaded only once it has answered).
gboolean OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
    const auto* state = static_cast<const PolicyState*>(data);
    WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
    gchar* asker = origin ? webkit_security_origin_to_string(origin) : nullptr;
    const std::wstring askerOrigin = win::OriginOf(Wide(asker));
    const bool allowed = !webkit_authentication_request_is_for_proxy(request) &&
                         (win::MayAskForLogin(state->silent, askerOrigin, state->shownOrigin) ||
                          (state->topLoadByHost &&
                           win::MayAskForLogin(state->silent, askerOrigin, state->hostOrigin)));
    g_free(asker);
    if (origin) webkit_security_origin_unref(origin);
    if (allowed) return FALSE;  // the engine's own login box
    // No box: the page gets the answer as sent (cancelling would stop the whole load).
    webkit_authentication_request_authenticate(request, nullptr);
    return TRUE;
}

void OpenAsPlayersClick(const char* link) {
    HandOff(link, true, false);
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                       gpointer) {
    workaround::OpenLinksInNewWindowThrough(menu, hit, OpenAsPlayersClick);
    return FALSE;
}

}  // namespace

void ConnectPagePolicy(GtkWidget* webView) {
    auto* state = new PolicyState;
    g_object_set_data_full(G_OBJECT(webView), kPolicyState, state,
                           [](gpointer p) { delete static_cast<PolicyState*>(p); });
    g_signal_connect(webView, "decide-policy", G_CALLBACK(OnDecidePolicy), state);
    g_signal_connect(webView, "create", G_CALLBACK(OnCreate), state);
    g_signal_connect(webView, "load-changed", G_CALLBACK(OnLoadChanged), state);
    g_signal_connect(webView, "authenticate", G_CALLBACK(OnAuthenticate), state);
    g_signal_connect(webView, "context-menu", G_CALLBACK(OnContextMenu), state);
}

void DisconnectPagePolicy(GtkWidget* webView) {
    if (PolicyState* state = StateOf(webView)) g_signal_handlers_disconnect_by_data(webView, state);
}

void SetPagePolicySilent(GtkWidget* webView, bool silent) {
    if (PolicyState* state = StateOf(webView)) state->silent = silent;
}

void ExpectHostLoad(GtkWidget* webView, const std::string& uri) {
    if (PolicyState* state = StateOf(webView)) {
        state->hostLoadExpected = true;
        state->hostOrigin = win::OriginOf(Wide(uri.c_str()));
    }
}

bool DownloadStartedByPlayer(WebKitWebView* view, const std::string& uri) {
    PolicyState* state = StateOf(view);
    if (!state) return false;
    for (auto it = state->recent.begin(); it != state->recent.end(); ++it) {
        if (it->uri == uri) {
            const bool gesture = it->gesture;
            state->recent.erase(it);
            return gesture;
        }
    }
    return false;
}

}  // namespace gtkdesk
