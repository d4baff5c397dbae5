// Web views as the native half drives them, whatever their engine: the calls that reach a
// view's host, and its release, held back while a page's call is running.
#include "platform/backend/win32/native_internal.h"
#include "platform/backend/win32/web_host.h"

namespace w32 {
namespace {

// While a page's call runs, hosts let go of are kept and released once it has returned.
std::vector<WebHost*> g_deferred;
int g_pageCallDepth = 0;

}  // namespace

PageCallScope::PageCallScope() {
    ++g_pageCallDepth;
}
PageCallScope::~PageCallScope() {
    --g_pageCallDepth;
}

void ResizeWebHost(WebHost* host, int width, int height) {
    host->Resize(width, height);
}

void FocusWebHost(WebHost* host) {
    host->Focus();
}

bool WebHostTranslateKey(WebHost* host, MSG* msg) {
    return host->TranslateKey(msg);
}

void NavigateWebHost(WebHost* host, const std::wstring& url) {
    host->Navigate(url);
}

void LoadHtmlInWebHost(WebHost* host, const std::string& html) {
    host->LoadHtml(html);
}

void SetWebHostSilent(WebHost* host, bool silent) {
    host->SetSilent(silent);
}

void OfferHostObject(WebHost* host, bool offered) {
    host->OfferHostObject(offered);
}

bool ReleaseWebHost(WebHost* host) {
    host->OfferHostObject(false);
    if (g_pageCallDepth > 0) {
        // The control is inside a call out of its page: closing it now would pull the page
        // from under the running script. Keep it, parked away from the closing window.
        if (HWND container = host->Container()) {
            ShowWindow(container, SW_HIDE);
            SetParent(container, HWND_MESSAGE);
        }
        g_deferred.push_back(host);
        return true;
    }
    host->Close();
    host->Drop();
    return false;
}

void ReleaseDeferredWebHosts() {
    if (g_pageCallDepth > 0 || g_deferred.empty()) return;
    std::vector<WebHost*> hosts;
    hosts.swap(g_deferred);
    for (WebHost* host : hosts) {
        HWND container = host->Container();
        host->Close();
        host->Drop();
        if (container && IsWindow(container)) DestroyWindow(container);
    }
}

}  // namespace w32
