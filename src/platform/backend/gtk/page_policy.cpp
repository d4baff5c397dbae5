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
    bool gesture = false;  // started by the player's gesture in the frame that asked
};

struct PolicyState {
    bool silent = false;
    bool hostLoadExpected = false;
    std::wstring hostOrigin;     // origin of the page the host loads (last asked for)
    bool topLoadByHost = false;  // the top frame's current load is the host's own
    std::string shownUri;        // the page the view shows (committed)
    std::wstring shownOrigin;    // and its origin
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
    return n;
}

// An address the view does not load itself goes where the rules say.
void HandOff(const std::string& uri, bool playersClick, bool download) {
    win::HandOffAddress(Wide(uri.c_str()), playersClick, download);
}

bool InHistory(const GList* items, const char* uri) {
    for (const GList* i = items; i; i = i->next) {
        auto* item = static_cast<WebKitBackForwardListItem*>(i->data);
        if (g_strcmp0(webkit_back_forward_list_item_get_uri(item), uri) == 0 ||
            g_strcmp0(webkit_back_forward_list_item_get_original_uri(item), uri) == 0)
            return true;
    }
    return false;
}

// The top page's own address again: the page shown (a reload) or one of the top page's own
// history entries (back, forward). Whoever asked, nothing of another page comes in. (A frame's
// reload of its own address says nothing about the top page: the engine does not say which
// frame a navigation is for, so the address alone must never stand for that.)
bool IsTopPagesOwnAddress(const PolicyState& state, WebKitWebView* view, const char* uri) {
    if (!uri || !*uri) return false;
    if (state.shownUri == uri) return true;
    WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);
    GList* back = webkit_back_forward_list_get_back_list(history);
    GList* forward = webkit_back_forward_list_get_forward_list(history);
    const bool found = InHistory(back, uri) || InHistory(forward, uri);
    g_list_free(back);
    g_list_free(forward);
    return found;
}

// The engine says which load is the top frame's only when its answer arrives, and which frame
// asked for it only by that request's Referer (the asking page's address, kept through
// redirects). So the decision is taken here, from what belongs to this request.
bool MayReplaceTopPage(PolicyState& state, WebKitWebView* view, WebKitURIRequest* request) {
    if (state.topLoadByHost || !request) return true;
    const char* uri = webkit_uri_request_get_uri(request);
    if (IsTopPagesOwnAddress(state, view, uri)) return true;
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    const Navigation* navigation = Find(state, uri ? uri : "");
    if (win::MayNavigateTopFrame(win::OriginOf(Wide(referer)), state.shownOrigin,
                                 navigation && navigation->gesture))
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
            MayReplaceTopPage(*state, view, webkit_response_policy_decision_get_request(response)))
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
    if (newWindow || !win::ShowsInView(Wide(navigation.uri.c_str()))) {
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
        const char* uri = webkit_web_view_get_uri(wv);
        state->shownUri = uri ? uri : "";
        state->shownOrigin = win::OriginOf(Wide(uri));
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
