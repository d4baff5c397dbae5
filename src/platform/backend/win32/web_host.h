#pragma once
// One web view's engine, as the native half drives it: the classic browser control
// (classic_web_host.cpp) or WebView2 (webview2/). Native half only: sees <windows.h>.
#include <string>

#include "platform/backend/win32/native_internal.h"

namespace w32 {

class WebHost {
  public:
    virtual void Resize(int width, int height) = 0;
    virtual void Focus() = 0;
    // A key the core let through: true when the engine took it.
    virtual bool TranslateKey(MSG* msg) = 0;
    virtual void Navigate(const std::wstring& url) = 0;
    virtual void LoadHtml(const std::string& html) = 0;
    virtual void SetSilent(bool silent) = 0;
    virtual void OfferHostObject(bool offered) = 0;
    virtual HWND Container() const = 0;
    // The host that shows the pages: this one, or the one it handed the view to.
    virtual WebHost* Engine() { return this; }
    // Lets go of the engine; nothing calls back for the view afterwards.
    virtual void Close() = 0;
    // Drops the native window's hold; the host goes once nothing else holds it.
    virtual void Drop() = 0;

  protected:
    ~WebHost() = default;
};

// The classic browser control in `container`, or null when it cannot be made.
WebHost* CreateClassicWebHost(HWND container, CoreHandle view);

// While a page's call into the core runs, hosts let go of are kept and released once it has
// returned (closing an engine from inside its own callback pulls the page from under it).
class PageCallScope {
  public:
    PageCallScope();
    ~PageCallScope();
    PageCallScope(const PageCallScope&) = delete;
    PageCallScope& operator=(const PageCallScope&) = delete;
};

}  // namespace w32
