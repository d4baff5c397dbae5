// Test doubles of the WebView2 runtime, built as a WebView2Loader.dll of their own: the loader's
// two entry points, and the environment, controller, view, settings and event arguments behind
// them. Each rule a double simulates cites the documentation comment of the SDK it follows; the
// SDK's WebView2.h is generated from its WebView2.idl and carries those comments there.
#include <windows.h>
// After <windows.h>:
#include <WebView2.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_runtime.h"
#include "webview2_stubs.h"

namespace {

using namespace wv2stub;

template <typename T>
void Hold(T* p) {
    if (p) p->AddRef();
}
template <typename T>
void Let(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

LPWSTR Copy(const std::wstring& s) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    if (out) wcscpy(out, s.c_str());
    return out;
}

// "scheme://host[:port]" of an address, as the tests write them (lower case, no default port).
std::wstring OriginOf(const std::wstring& address) {
    const auto scheme = address.find(L"://");
    if (scheme == std::wstring::npos) return {};
    return address.substr(0, address.find(L'/', scheme + 3));
}

// Completions the engine owes, run by Runtime::Complete in order.
std::deque<std::function<void()>> g_owed;

class FakeSettings final : public ICoreWebView2Settings3Stub {
  public:
    BOOL dialogs = TRUE, devTools = TRUE, statusBar = TRUE, messages = TRUE, menus = TRUE,
         browserKeys = TRUE;
    // "The `AreDefaultContextMenusEnabled` property is used to prevent default context menus
    // from being shown to user in WebView."
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
        menus = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
        browserKeys = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL* v) override {
        *v = dialogs;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override {
        dialogs = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override {
        devTools = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override {
        statusBar = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override {
        messages = v;
        return S_OK;
    }
};

// Event handlers by kind, as add_* registered them.
template <typename Handler>
struct Handlers {
    std::vector<Handler*> list;
    HRESULT Add(Handler* h, EventRegistrationToken* token) {
        Hold(h);
        list.push_back(h);
        if (token) token->value = static_cast<__int64>(list.size());
        return S_OK;
    }
    template <typename... Args>
    void Fire(Args... args) {
        std::vector<Handler*> now = list;
        for (Handler* h : now) h->Invoke(args...);
    }
    void Clear() {
        for (Handler*& h : list) Let(h);
        list.clear();
    }
};

class FakeMessageArgs final : public ICoreWebView2WebMessageReceivedEventArgsStub {
  public:
    explicit FakeMessageArgs(std::wstring json) : json_(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
        *out = Copy(json_);
        return S_OK;
    }

  private:
    std::wstring json_;
};

class FakeFrame final : public ICoreWebView2Frame7Stub {
  public:
    Handlers<ICoreWebView2FrameWebMessageReceivedEventHandler> messages;
    Handlers<ICoreWebView2FrameChildFrameCreatedEventHandler> children;
    HRESULT STDMETHODCALLTYPE
    add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* h,
                           EventRegistrationToken* token) override {
        return messages.Add(h, token);
    }
    // "Raised when a new direct descendant iframe is created." (ICoreWebView2Frame7::
    // add_FrameCreated): a frame's own frames are announced on it, not on the view.
    HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameChildFrameCreatedEventHandler* h,
                                               EventRegistrationToken* token) override {
        return children.Add(h, token);
    }
};

class FakeFrameCreatedArgs final : public ICoreWebView2FrameCreatedEventArgsStub {
  public:
    explicit FakeFrameCreatedArgs(FakeFrame* frame) : frame_(frame) {}
    HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** out) override {
        Hold(frame_);
        *out = frame_;
        return S_OK;
    }

  private:
    FakeFrame* frame_;
};

class FakeKeyArgs final : public ICoreWebView2AcceleratorKeyPressedEventArgsStub {
  public:
    explicit FakeKeyArgs(UINT key) : key_(key) {}
    BOOL handled = FALSE;
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* out) override {
        *out = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* out) override {
        *out = key_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* out) override {
        *out = 1;  // one press, no repeat
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
        handled = v;
        return S_OK;
    }

  private:
    UINT key_;
};

class FakeDialogArgs final : public ICoreWebView2ScriptDialogOpeningEventArgsStub {
  public:
    bool accepted = false;
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* out) override {
        *out = COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Accept() override {
        accepted = true;
        return S_OK;
    }
};

// Arguments that name an address and whether the player's gesture asked for it.
template <typename Stub>
class AddressArgs : public Stub {
  public:
    AddressArgs(std::wstring uri, bool gesture) : uri_(std::move(uri)), gesture_(gesture) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = Copy(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
        *out = gesture_ ? TRUE : FALSE;
        return S_OK;
    }

  private:
    std::wstring uri_;
    bool gesture_;
};

class FakeNewWindowArgs final : public AddressArgs<ICoreWebView2NewWindowRequestedEventArgsStub> {
  public:
    using AddressArgs::AddressArgs;
    BOOL handled = FALSE;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override {
        handled = v;
        return S_OK;
    }
};

// A navigation's request headers, as NavigationStarting hands them over. "The HTTP request
// headers for the navigation." (RequestHeaders) names nothing in particular, and the engine's
// public tracker reports that the Referer is never among them, even where the request sent
// carries one (MicrosoftEdge/WebView2Feedback#4766): none here, whoever asked.
class FakeRequestHeaders final : public ICoreWebView2HttpRequestHeadersStub {
  public:
    // "Checks whether the headers contain an entry that matches the header name." (Contains)
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL* out) override {
        *out = FALSE;
        return S_OK;
    }
    // "Gets the header value matching the name." (GetHeader); for a name it lacks the SDK says
    // nothing: a failure here.
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR* out) override {
        *out = nullptr;
        return E_INVALIDARG;
    }
};

class FakeNavigationArgs final : public ICoreWebView2NavigationStartingEventArgs3Stub {
  public:
    FakeNavigationArgs(std::wstring uri, bool userInitiated, COREWEBVIEW2_NAVIGATION_KIND kind,
                       bool redirected)
        : uri_(std::move(uri)),
          userInitiated_(userInitiated),
          redirected_(redirected),
          kind_(kind),
          headers_(new FakeRequestHeaders) {}
    ~FakeNavigationArgs() override { Let(headers_); }
    BOOL cancel = FALSE;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = Copy(uri_);
        return S_OK;
    }
    // "TRUE when the navigation was initiated through a user gesture as opposed to
    // programmatic navigation by page script. Navigations initiated via WebView2 APIs are
    // considered as user initiated." (IsUserInitiated)
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
        *out = userInitiated_ ? TRUE : FALSE;
        return S_OK;
    }
    // "`TRUE` when the navigation is redirected." (IsRedirected); "Redirects raise this event as
    // well" (ICoreWebView2Frame2::add_NavigationStarting).
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override {
        *out = redirected_ ? TRUE : FALSE;
        return S_OK;
    }
    // "The HTTP request headers for the navigation." (RequestHeaders)
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** out) override {
        Hold(headers_);
        *out = headers_;
        return S_OK;
    }
    // "If set, the navigation is not longer present and the content of the current page is
    // intact." (Cancel)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
        cancel = v;
        return S_OK;
    }
    // COREWEBVIEW2_NAVIGATION_KIND: "A navigation caused by `CoreWebView2.Reload()`,
    // `location.reload()`, the end user using F5 ..." is a reload; "A navigation back or forward
    // to a different entry in the session navigation history" is back or forward.
    HRESULT STDMETHODCALLTYPE get_NavigationKind(COREWEBVIEW2_NAVIGATION_KIND* out) override {
        *out = kind_;
        return S_OK;
    }

  private:
    std::wstring uri_;
    bool userInitiated_;
    bool redirected_;
    COREWEBVIEW2_NAVIGATION_KIND kind_;
    FakeRequestHeaders* headers_;
};

class FakeDownload final : public ICoreWebView2DownloadOperationStub {
  public:
    explicit FakeDownload(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = Copy(uri_);
        return S_OK;
    }

  private:
    std::wstring uri_;
};

class FakeDownloadArgs final : public ICoreWebView2DownloadStartingEventArgsStub {
  public:
    explicit FakeDownloadArgs(std::wstring uri) : download_(new FakeDownload(std::move(uri))) {}
    ~FakeDownloadArgs() override { Let(download_); }
    BOOL cancel = FALSE;
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override {
        Hold(download_);
        *out = download_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
        cancel = v;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return S_OK; }

  private:
    FakeDownload* download_;
};

class FakeProcessFailedArgs final : public ICoreWebView2ProcessFailedEventArgsStub {
  public:
    explicit FakeProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
    HRESULT STDMETHODCALLTYPE
    get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
        *out = kind_;
        return S_OK;
    }

  private:
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class FakeContentArgs final : public ICoreWebView2ContentLoadingEventArgsStub {};

class FakeLoginArgs final : public ICoreWebView2BasicAuthenticationRequestedEventArgsStub {
  public:
    explicit FakeLoginArgs(std::wstring uri) : uri_(std::move(uri)) {}
    BOOL cancel = FALSE;
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        *out = Copy(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
        cancel = v;
        return S_OK;
    }

  private:
    std::wstring uri_;
};

class FakeMenuItem final : public ICoreWebView2ContextMenuItemStub {
  public:
    explicit FakeMenuItem(std::wstring name) : name_(std::move(name)) {}
    // "Gets the unlocalized name for the `ContextMenuItem`. ... the "Save as" menu item will be
    // "saveAs"." (Name)
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override {
        *out = Copy(name_);
        return S_OK;
    }
    const std::wstring& Name() const { return name_; }

  private:
    std::wstring name_;
};

class FakeMenuItems final : public ICoreWebView2ContextMenuItemCollectionStub {
  public:
    explicit FakeMenuItems(std::vector<std::wstring> names) {
        for (auto& n : names) items_.push_back(new FakeMenuItem(std::move(n)));
    }
    ~FakeMenuItems() override {
        for (FakeMenuItem*& i : items_) Let(i);
    }
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* out) override {
        *out = static_cast<UINT32>(items_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 i,
                                              ICoreWebView2ContextMenuItem** out) override {
        if (i >= items_.size()) return E_INVALIDARG;
        Hold(items_[i]);
        *out = items_[i];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 i) override {
        if (i >= items_.size()) return E_INVALIDARG;
        Let(items_[i]);
        items_.erase(items_.begin() + i);
        return S_OK;
    }
    bool Has(const std::wstring& name) const {
        for (FakeMenuItem* i : items_)
            if (i->Name() == name) return true;
        return false;
    }

  private:
    std::vector<FakeMenuItem*> items_;
};

// "ContextMenuRequested is raised when a context menu is requested by the user and the content
// inside WebView hasn't disabled context menus. The host has the option to create their own
// context menu ... or add/remove from the default context menu." (ICoreWebView2_11)
class FakeMenuArgs final : public ICoreWebView2ContextMenuRequestedEventArgsStub {
  public:
    FakeMenuArgs() : items(new FakeMenuItems({L"back", L"reload", L"saveAs", L"print", L"copy"})) {}
    ~FakeMenuArgs() override { Let(items); }
    HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** out) override {
        Hold(items);
        *out = items;
        return S_OK;
    }
    FakeMenuItems* items;
};

class FakeSaveAsArgs final : public ICoreWebView2SaveAsUIShowingEventArgsStub {
  public:
    BOOL cancel = FALSE;
    // "Set this property to `TRUE` to cancel the Save As action" (SaveAsUIShowing's Cancel)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
        cancel = v;
        return S_OK;
    }
};

// "`TRUE` when the external URI scheme request was initiated through a user gesture."
// (IsUserInitiated)
class FakeExternalArgs final
    : public AddressArgs<ICoreWebView2LaunchingExternalUriSchemeEventArgsStub> {
  public:
    using AddressArgs::AddressArgs;
    BOOL cancel = FALSE;
    // "If set to `TRUE`, the external URI scheme will not be launched, and the default dialog
    // is not displayed." (Cancel)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override {
        cancel = v;
        return S_OK;
    }
};

// The newest ICoreWebView2_N the runtime answers to (LimitInterfaces).
int g_newest = 25;

int VersionOf(REFIID riid) {
    static const IID* const kVersions[] = {
        &IID_ICoreWebView2_11, &IID_ICoreWebView2_12, &IID_ICoreWebView2_13, &IID_ICoreWebView2_14,
        &IID_ICoreWebView2_15, &IID_ICoreWebView2_16, &IID_ICoreWebView2_17, &IID_ICoreWebView2_18,
        &IID_ICoreWebView2_19, &IID_ICoreWebView2_20, &IID_ICoreWebView2_21, &IID_ICoreWebView2_22,
        &IID_ICoreWebView2_23, &IID_ICoreWebView2_24, &IID_ICoreWebView2_25};
    for (int i = 0; i < 15; ++i)
        if (IsEqualIID(riid, *kVersions[i])) return 11 + i;
    return 0;
}

bool IsWebAddress(const std::wstring& a) {
    return a.rfind(L"http://", 0) == 0 || a.rfind(L"https://", 0) == 0 ||
           a.rfind(L"about:", 0) == 0 || a.rfind(L"html:", 0) == 0;
}

class FakeEnvironment;

class FakeView final : public ICoreWebView2_25Stub, public wv2test::Page {
  public:
    FakeView() { settings_ = new FakeSettings; }
    ~FakeView() override { Let(settings_); }

    // ---- ICoreWebView2 ----
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        Hold(settings_);
        *out = settings_;
        return S_OK;
    }
    // An older runtime's view has no newer interface ("QueryInterface ... E_NOINTERFACE").
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (VersionOf(riid) > g_newest) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return ICoreWebView2_25Stub::QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(
        ICoreWebView2ContextMenuRequestedEventHandler* h, EventRegistrationToken* t) override {
        return menus_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE add_SaveAsUIShowing(ICoreWebView2SaveAsUIShowingEventHandler* h,
                                                  EventRegistrationToken* t) override {
        return saveAs_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE
    add_LaunchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventHandler* h,
                                   EventRegistrationToken* t) override {
        return external_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        if (closed_) return E_FAIL;
        Load(uri, COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
        if (closed_) return E_FAIL;
        Load(std::wstring(L"html:") + html, COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override {
        if (closed_ || lastLoaded_.empty()) return E_FAIL;
        Load(lastLoaded_, COREWEBVIEW2_NAVIGATION_KIND_RELOAD);
        return S_OK;
    }
    // "This method runs asynchronously, and you must wait for the completion handler to finish
    // before the injected script is ready to run." (AddScriptToExecuteOnDocumentCreated): the
    // script is in place for loads only once its completion has run.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override {
        const std::wstring id = std::to_wstring(++nextScript_);
        const std::wstring text = script;
        Hold(done);
        AddRef();
        g_owed.push_back([this, id, text, done] {
            scripts_[id] = text;
            if (done) {
                done->Invoke(S_OK, id.c_str());
                done->Release();
            }
            Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
        scripts_.erase(id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                            ICoreWebView2ExecuteScriptCompletedHandler*) override {
        // The host's way to leave an element's full screen.
        if (std::wstring(script).find(L"exitFullscreen") != std::wstring::npos && fullScreen_)
            SetFullScreen(false);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* out) override {
        *out = fullScreen_ ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return messages_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(
        ICoreWebView2ScriptDialogOpeningEventHandler* h, EventRegistrationToken* t) override {
        return dialogs_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return windows_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* h,
        EventRegistrationToken* t) override {
        return fullScreens_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                                EventRegistrationToken* t) override {
        return failures_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return starts_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h,
                                                 EventRegistrationToken* t) override {
        return contents_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h,
                                                   EventRegistrationToken* t) override {
        return downloads_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE
    add_BasicAuthenticationRequested(ICoreWebView2BasicAuthenticationRequestedEventHandler* h,
                                     EventRegistrationToken* t) override {
        return logins_.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        *out = Copy(lastLoaded_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* h,
                                               EventRegistrationToken* t) override {
        return frames_.Add(h, t);
    }

    // "Close ... releases any associated event handlers" (ICoreWebView2Controller::Close).
    void CloseView() {
        closed_ = true;
        messages_.Clear();
        dialogs_.Clear();
        windows_.Clear();
        fullScreens_.Clear();
        failures_.Clear();
        starts_.Clear();
        contents_.Clear();
        downloads_.Clear();
        frames_.Clear();
        logins_.Clear();
        menus_.Clear();
        saveAs_.Clear();
        external_.Clear();
        for (FakeFrame*& f : frameObjects_) {
            f->messages.Clear();
            f->children.Clear();
            Let(f);
        }
        frameObjects_.clear();
        keys.Clear();
    }

    // "Indicates that the browser process ended unexpectedly. The WebView automatically moves
    // to the Closed state." (COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
    void BrowserExited() {
        AddRef();
        FakeProcessFailedArgs* args =
            new FakeProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
        auto handlers = failures_;
        closed_ = true;
        handlers.Fire(static_cast<ICoreWebView2*>(this), args);
        args->Release();
        CloseView();
        Release();
    }

    // ---- wv2test::Page ----
    const wchar_t* Shown() override { return shown_.c_str(); }
    int Loads() override { return loads_; }
    const wchar_t* ScriptsAtLoad() override { return scriptsAtLoad_.c_str(); }
    bool DefaultDialogsAtLoad() override { return dialogsAtLoad_; }
    bool DevToolsEnabled() override { return settings_->devTools != FALSE; }
    bool StatusBarEnabled() override { return settings_->statusBar != FALSE; }
    bool Visible() override { return visible; }
    bool Closed() override { return closed_; }

    // "When the frame calls postMessage, the object parameter is converted to a JSON string
    // and is posted asynchronously to the host process" (ICoreWebView2Frame2::
    // add_WebMessageReceived): a frame's message comes on the frame's own object.
    // The frames down to `frameDepth` are made first, each announced where the engine
    // announces it: the top page's own on the view, a frame's own on that frame.
    void PostFromPage(const wchar_t* json, int frameDepth) override {
        auto* args = new FakeMessageArgs(json);
        FakeFrame* parent = nullptr;
        for (int depth = 1; depth <= frameDepth; ++depth) {
            auto* frame = new FakeFrame;
            frameObjects_.push_back(frame);
            auto* created = new FakeFrameCreatedArgs(frame);
            if (parent)
                parent->children.Fire(static_cast<ICoreWebView2Frame*>(parent), created);
            else
                frames_.Fire(static_cast<ICoreWebView2*>(this), created);
            created->Release();
            parent = frame;
        }
        if (parent)
            parent->messages.Fire(static_cast<ICoreWebView2Frame*>(parent), args);
        else
            messages_.Fire(static_cast<ICoreWebView2*>(this), args);
        args->Release();
    }
    // "If the Handled property is set to TRUE then this prevents the WebView from performing
    // the default action for this accelerator key." (AcceleratorKeyPressed's Handled)
    bool PressKey(UINT virtualKey) override { return Press(virtualKey, false); }
    // "Verify whether Ctrl or Alt are pressed by running `GetKeyState(VK_CONTROL)`" (the
    // accelerator's VirtualKey): Ctrl is down in the thread's key state while the event runs.
    bool PressKeyWithCtrl(UINT virtualKey) override { return Press(virtualKey, true); }
    int PrintDialogsShown() override { return printDialogs_; }
    int SaveAsDialogsShown() override { return saveAsDialogs_; }
    int ExternalPromptsShown() override { return externalPrompts_; }
    bool ContextMenuOffers(const wchar_t* item) override {
        if (!settings_->menus) return false;
        auto* args = new FakeMenuArgs;
        if (g_newest >= 11) menus_.Fire(static_cast<ICoreWebView2*>(this), args);
        const bool offered = args->items->Has(item);
        args->Release();
        return offered;
    }
    // "AreDefaultScriptDialogsEnabled is used when loading a new HTML document. If set to FALSE,
    // WebView2 does not render the default JavaScript dialog box"; ScriptDialogOpening "only
    // triggers if ... AreDefaultScriptDialogsEnabled ... is set to FALSE"; Accept: "the confirm
    // and beforeunload function returns TRUE if Accept is run".
    void Confirm(bool* engineShowedBox, bool* answer) override {
        if (dialogsAtLoad_) {
            *engineShowedBox = true;
            *answer = true;  // the player's OK, say
            return;
        }
        *engineShowedBox = false;
        auto* args = new FakeDialogArgs;
        dialogs_.Fire(static_cast<ICoreWebView2*>(this), args);
        *answer = args->accepted;
        args->Release();
    }
    // The player's click in the view. The engine's window is a child of the host's window but
    // lives in the browser process; WM_PARENTNOTIFY is sent "when the user clicks a mouse button
    // while the cursor is over the child window" to "all ancestor windows of the child window",
    // so the host's window hears of it from that process's thread. A thread of the doubles
    // stands in for it; this thread answers the sent message while it waits.
    void PressInView() override {
        HANDLE thread = CreateThread(nullptr, 0, SendPressNotice, parent, 0, nullptr);
        if (!thread) return;
        while (MsgWaitForMultipleObjects(1, &thread, FALSE, 5000, QS_SENDMESSAGE) ==
               WAIT_OBJECT_0 + 1) {
            MSG m;
            PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(thread);
    }
    static DWORD WINAPI SendPressNotice(LPVOID parent) {
        SendMessageW(static_cast<HWND>(parent), WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0),
                     MAKELPARAM(10, 10));
        return 0;
    }
    // "If this is FALSE and no NewWindow is set, the WebView opens a popup window"
    // (NewWindowRequested's Handled).
    bool RequestNewWindow(const wchar_t* address, bool playersClick) override {
        auto* args = new FakeNewWindowArgs(address, playersClick);
        windows_.Fire(static_cast<ICoreWebView2*>(this), args);
        const bool opened = args->handled == FALSE;
        args->Release();
        return opened;
    }
    // A clicked link to a file is a navigation the player started (NavigationStarting with
    // IsUserInitiated) that turns into a download. "If canceled, the download save dialog is
    // not displayed" (DownloadStarting's Cancel): a download not cancelled is written.
    bool StartDownload(const wchar_t* address, bool playersClick) override {
        if (!Start(address, playersClick, COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT, false))
            return false;
        auto* args = new FakeDownloadArgs(address);
        downloads_.Fire(static_cast<ICoreWebView2*>(this), args);
        const bool written = args->cancel == FALSE;
        args->Release();
        return written;
    }
    // The view's NavigationStarting is the main frame's ("Occurs when the main frame of the
    // WebView2 navigates to a different URI"; a child frame's raises FrameNavigationStarting,
    // "when a child frame in the WebView requests permission to navigate"), and a link with the
    // download attribute navigates nowhere: DownloadStarting alone ("raised when a download has
    // begun"), whose arguments name no gesture (ICoreWebView2DownloadStartingEventArgs).
    bool StartDownloadWithoutNavigation(const wchar_t* address) override {
        auto* args = new FakeDownloadArgs(address);
        downloads_.Fire(static_cast<ICoreWebView2*>(this), args);
        const bool written = args->cancel == FALSE;
        args->Release();
        return written;
    }
    // NavigationStarting with the player's gesture ("TRUE when the navigation was initiated
    // through a user gesture", IsUserInitiated) and no document: "`ContentLoading` triggers
    // before any content is loaded", and a 204 answer commits none, so it does not trigger.
    void ClickLinkLoadingNothing(const wchar_t* address) override {
        Start(address, true, COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT, false);
    }
    // Chromium itself refuses a top navigation that a frame of another origin asks for without
    // the player's activation, before any event is raised ("cross-origin iframes cannot
    // navigate the top frame to a different origin ... without user activation", its
    // framebusting intervention, chromium content/browser/framebusting_browsertest.cc).
    bool NavigateTop(const wchar_t* address, const wchar_t* from, bool playersGesture,
                     Navigation kind, const wchar_t* redirectedTo) override {
        if (kind == Navigation::NewDocument && !playersGesture && from && *from &&
            OriginOf(from) != OriginOf(lastLoaded_))
            return false;
        const COREWEBVIEW2_NAVIGATION_KIND engineKind =
            kind == Navigation::Reload          ? COREWEBVIEW2_NAVIGATION_KIND_RELOAD
            : kind == Navigation::BackOrForward ? COREWEBVIEW2_NAVIGATION_KIND_BACK_OR_FORWARD
                                                : COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
        if (!Start(address, playersGesture, engineKind, false)) return false;
        // "The `LaunchingExternalUriScheme` event is raised when a navigation request is made to
        // a URI scheme that is registered with the OS", after NavigationStarting; "The
        // `SourceChanged`, `ContentLoading`, and `HistoryChanged` events will not be raised for
        // this navigation". Not cancelled: the engine's own prompt asks the player.
        if (!IsWebAddress(address)) {
            auto* args = new FakeExternalArgs(address, playersGesture);
            if (g_newest >= 18) external_.Fire(static_cast<ICoreWebView2*>(this), args);
            if (!args->cancel) ++externalPrompts_;
            args->Release();
            return false;
        }
        if (redirectedTo && !Start(redirectedTo, playersGesture, engineKind, true)) return false;
        Commit(redirectedTo ? redirectedTo : address);
        return true;
    }
    // "ContainsFullScreenElementChanged triggers when the ContainsFullScreenElement property
    // changes."
    void RequestFullScreen(bool enter) override {
        if (enter != fullScreen_) SetFullScreen(enter);
    }
    bool InFullScreen() override { return fullScreen_; }
    // "If the host sets the Cancel property to false but does not provide either UserName or
    // Password properties on the Response property, then WebView2 will show the default
    // authentication challenge dialog prompt to the user." (BasicAuthenticationRequested)
    // "For proxy authentication requests, this will be the URI of the proxy server." (Uri)
    bool AskForProxyLogin(const wchar_t* proxyAddress) override {
        return AskForLogin(proxyAddress);
    }
    bool AskForLogin(const wchar_t* address) override {
        auto* args = new FakeLoginArgs(address);
        logins_.Fire(static_cast<ICoreWebView2*>(this), args);
        const bool shown = args->cancel == FALSE;
        args->Release();
        return shown;
    }
    // "A new render process is created automatically and navigated to an error page. You can
    // use the Reload method to try to recover" (COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_
    // EXITED).
    void RendererExited() override {
        shown_ = L"error page";
        auto* args =
            new FakeProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
        failures_.Fire(static_cast<ICoreWebView2*>(this), args);
        args->Release();
    }

    // Where a <select> drop-down or a date picker opens: below the view's top-left corner as the
    // engine last learnt it.
    POINT DropDownAt() override { return knownCorner_; }
    void LearnPosition(HWND parent) {
        knownCorner_ = POINT{0, 0};
        ClientToScreen(parent, &knownCorner_);
    }

    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> keys;
    ICoreWebView2Controller* controller = nullptr;  // not held: the controller holds the view
    HWND parent = nullptr;                          // the host's window the view sits in
    bool visible = false;

  private:
    // A key the host did not handle gets the engine's default action: the browser's own keys
    // include "Ctrl-P for Print" and "F5 for Reload" (IsBrowserAcceleratorKeyEnabled).
    bool Press(UINT virtualKey, bool ctrl) {
        BYTE before[256] = {}, during[256] = {};
        GetKeyboardState(before);
        std::memcpy(during, before, sizeof during);
        during[VK_CONTROL] = during[VK_LCONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(during);
        auto* args = new FakeKeyArgs(virtualKey);
        keys.Fire(controller, args);
        const bool handled = args->handled != FALSE;
        args->Release();
        SetKeyboardState(before);
        if (handled || !settings_->browserKeys) return handled;
        if (!ctrl && virtualKey == VK_F5 && !lastLoaded_.empty())
            Load(lastLoaded_, COREWEBVIEW2_NAVIGATION_KIND_RELOAD);
        if (ctrl && virtualKey == 'P') ++printDialogs_;
        if (ctrl && virtualKey == 'S') ShowSaveAs();
        return handled;
    }
    // "This event is raised when save as is triggered, programmatically or manually."
    // (ICoreWebView2_25::add_SaveAsUIShowing)
    void ShowSaveAs() {
        auto* args = new FakeSaveAsArgs;
        if (g_newest >= 25) saveAs_.Fire(static_cast<ICoreWebView2*>(this), args);
        if (!args->cancel) ++saveAsDialogs_;
        args->Release();
    }

    // NavigationStarting for the top frame; false when a handler cancelled it.
    bool Start(const std::wstring& uri, bool userInitiated, COREWEBVIEW2_NAVIGATION_KIND kind,
               bool redirected) {
        auto* start = new FakeNavigationArgs(uri, userInitiated, kind, redirected);
        starts_.Fire(static_cast<ICoreWebView2*>(this), start);
        const bool cancelled = start->cancel != FALSE;
        start->Release();
        return !cancelled;
    }
    // The host's own loads and the engine's reloads: "Navigations initiated via WebView2 APIs
    // are considered as user initiated", and so is "the end user using F5".
    void Load(const std::wstring& what, COREWEBVIEW2_NAVIGATION_KIND kind) {
        if (Start(what, true, kind, false)) Commit(what);
    }
    void Commit(const std::wstring& what) {
        shown_ = what;
        lastLoaded_ = what;
        ++loads_;
        // "setting changes made after `NavigationStarting` event do not apply until the next
        // top-level navigation" (ICoreWebView2Settings): a document keeps what was in force
        // when its navigation started.
        scriptsAtLoad_.clear();
        for (auto& [id, text] : scripts_) scriptsAtLoad_ += text + L"\n";
        dialogsAtLoad_ = settings_->dialogs != FALSE;
        auto* content = new FakeContentArgs;
        contents_.Fire(static_cast<ICoreWebView2*>(this), content);
        content->Release();
    }
    void SetFullScreen(bool on) {
        fullScreen_ = on;
        fullScreens_.Fire(static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
    }

    FakeSettings* settings_;
    POINT knownCorner_{};
    std::map<std::wstring, std::wstring> scripts_;
    int nextScript_ = 0;
    std::wstring shown_, lastLoaded_, scriptsAtLoad_;
    bool dialogsAtLoad_ = true;
    int loads_ = 0;
    int printDialogs_ = 0;
    bool closed_ = false;
    bool fullScreen_ = false;
    std::vector<FakeFrame*> frameObjects_;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> messages_;
    Handlers<ICoreWebView2ScriptDialogOpeningEventHandler> dialogs_;
    Handlers<ICoreWebView2NewWindowRequestedEventHandler> windows_;
    Handlers<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullScreens_;
    Handlers<ICoreWebView2ProcessFailedEventHandler> failures_;
    Handlers<ICoreWebView2NavigationStartingEventHandler> starts_;
    Handlers<ICoreWebView2ContentLoadingEventHandler> contents_;
    Handlers<ICoreWebView2DownloadStartingEventHandler> downloads_;
    Handlers<ICoreWebView2FrameCreatedEventHandler> frames_;
    Handlers<ICoreWebView2BasicAuthenticationRequestedEventHandler> logins_;
    Handlers<ICoreWebView2ContextMenuRequestedEventHandler> menus_;
    Handlers<ICoreWebView2SaveAsUIShowingEventHandler> saveAs_;
    Handlers<ICoreWebView2LaunchingExternalUriSchemeEventHandler> external_;
    int saveAsDialogs_ = 0;
    int externalPrompts_ = 0;
};

// The engine's own window in the host's: WebView2 shows its pages through DirectComposition,
// never into that window's surface, so a colour key of the host's window does not reach the page
// (MicrosoftEdge/WebView2Feedback#118: "LWA_COLORKEY ... did not work" once the view is in it)
// and the view is hit-tested on what lies beneath it in the host's surface (#997: "Clicks on
// WebView2 will pass through WebView2" where the host's surface is transparent). It paints
// nothing.
LRESULT CALLBACK EngineWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            ValidateRect(hwnd, nullptr);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND MakeEngineWindow(HWND parent) {
    static const wchar_t* const kClass = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = EngineWindowProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"WebView2DoubleEngine";
        RegisterClassW(&c);
        return L"WebView2DoubleEngine";
    }();
    RECT r{};
    GetClientRect(parent, &r);
    return CreateWindowExW(0, kClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom, parent,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

class FakeController final : public ICoreWebView2ControllerStub {
  public:
    FakeController(HWND parent, FakeView* view)
        : parent_(parent), view_(view), engine_(MakeEngineWindow(parent)) {
        view_->controller = this;
        view_->parent = parent;
        view_->LearnPosition(parent);
    }
    ~FakeController() override {
        if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
        Let(view_);
    }
    HWND Parent() const { return parent_; }
    FakeView* View() const { return view_; }

    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        if (view_->Closed()) return E_FAIL;
        Hold(static_cast<ICoreWebView2*>(view_));
        *out = view_;
        return S_OK;
    }
    // "If `IsVisible` is set to `FALSE`, the WebView2 is transparent and is not rendered";
    // "WebView2 as a child window does not get window messages when the top window is minimized
    // or restored" (IsVisible): the page is hidden (document.visibilityState, throttled timers)
    // only when the host says so, never by itself.
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
        view_->visible = v != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override {
        *v = view_->visible;
        return S_OK;
    }
    // "This is a notification separate from `Bounds` that tells WebView that the main WebView
    // parent (or any ancestor) `HWND` moved. This is needed for accessibility and certain dialogs
    // in WebView to work correctly." (NotifyParentWindowPositionChanged): the engine learns
    // where its window is at creation, from Bounds, and from this call only.
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
        if (engine_) MoveWindow(engine_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        view_->LearnPosition(parent_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        view_->LearnPosition(parent_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* h, EventRegistrationToken* t) override {
        return view_->keys.Add(h, t);
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        if (engine_ && IsWindow(engine_)) DestroyWindow(engine_);
        engine_ = nullptr;
        view_->CloseView();
        return S_OK;
    }

  private:
    HWND parent_;
    FakeView* view_;
    HWND engine_;
};

struct State {
    bool installed = false;
    HRESULT failEnvironment = S_OK;
    HRESULT failController = S_OK;
    int environments = 0;
    std::vector<FakeController*> controllers;  // every one made, held
    FakeEnvironment* environment = nullptr;    // the newest
    FakeEnvironment* exiting = nullptr;        // its browser process still holds the folder
};
State g;

class FakeExitedArgs final : public ICoreWebView2BrowserProcessExitedEventArgsStub {};

class FakeEnvironment final : public ICoreWebView2Environment5Stub {
  public:
    // "Asynchronously create a new WebView." (CreateCoreWebView2Controller): the controller
    // arrives through the handler, later, from the message loop.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override {
        // "WebView creation fails with HRESULT_FROM_WIN32(ERROR_INVALID_STATE) if ..." and
        // "When the app retries CreateCoreWebView2Controller upon failure, it is recommended
        // that the app restarts from creating a new WebView2 Environment."
        if (dead) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        const HRESULT fail = g.failController;
        Hold(done);
        g_owed.push_back([parent, done, fail] {
            if (FAILED(fail)) {
                done->Invoke(fail, nullptr);
            } else {
                auto* controller = new FakeController(parent, new FakeView);
                g.controllers.push_back(controller);
                done->Invoke(S_OK, controller);
            }
            done->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_BrowserProcessExited(
        ICoreWebView2BrowserProcessExitedEventHandler* h, EventRegistrationToken* t) override {
        return exits.Add(h, t);
    }
    // "The `BrowserProcessExited` event is raised when the collection of WebView2 Runtime
    // processes for the browser process of this environment terminate ..., after all
    // resources have been released (including the user data folder)."
    void Exited() {
        if (g.exiting == this) g.exiting = nullptr;
        auto* args = new FakeExitedArgs;
        exits.Fire(static_cast<ICoreWebView2Environment*>(this), args);
        args->Release();
    }
    Handlers<ICoreWebView2BrowserProcessExitedEventHandler> exits;
    bool dead = false;
};

class TestRuntime final : public wv2test::Runtime {
  public:
    // The client keeps its environment for the process: the one it has is made unusable (as
    // after a runtime update), so each test starts from a new one.
    void Reset(bool installed) override {
        if (g.exiting) g.exiting->Exited();
        g_owed.clear();
        for (FakeController* c : g.controllers) c->Release();
        g.controllers.clear();
        FakeEnvironment* environment = g.environment;
        if (environment) environment->dead = true;
        g = State{};
        g_newest = 25;
        g.environment = environment;
        g.installed = installed;
    }
    void LimitInterfaces(int newest) override { g_newest = newest; }
    void FailNextEnvironment(HRESULT status) override { g.failEnvironment = status; }
    void FailControllers(HRESULT status) override { g.failController = status; }
    int EnvironmentsMade() override { return g.environments; }
    void Complete() override {
        while (!g_owed.empty()) {
            auto next = std::move(g_owed.front());
            g_owed.pop_front();
            next();
        }
    }
    wv2test::Page* PageIn(HWND container) override {
        for (auto it = g.controllers.rbegin(); it != g.controllers.rend(); ++it)
            if ((*it)->Parent() == container && !(*it)->View()->Closed()) return (*it)->View();
        return nullptr;
    }
    // "In the case the browser process crashes, both `BrowserProcessExited` and
    // `ProcessFailed` events are raised, but the order is not guaranteed."
    // (add_BrowserProcessExited)
    void ExitBrowserProcess(bool exitedEventFirst) override {
        FakeEnvironment* environment = g.environment;
        if (!environment) return;
        environment->AddRef();
        environment->dead = true;
        g.exiting = environment;
        if (exitedEventFirst) environment->Exited();
        std::vector<FakeController*> all = g.controllers;
        for (FakeController* c : all)
            if (!c->View()->Closed()) c->View()->BrowserExited();
        if (!exitedEventFirst)
            g_owed.push_back([environment] {
                environment->Exited();
                environment->Release();
            });
        else
            environment->Release();
    }
};
TestRuntime g_runtime;

}  // namespace

extern "C" {

__declspec(dllexport) wv2test::Runtime* WebView2TestRuntime() {
    return &g_runtime;
}

// The loader's "no runtime" answer is a failure status and no version.
__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
    *version = g.installed ? Copy(L"120.0.0.0 test double") : nullptr;
    return g.installed ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// "Creates an evergreen WebView2 Environment using the installed WebView2 Runtime version":
// the environment arrives through the handler, later, from the message loop.
__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    if (!g.installed) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const HRESULT fail = g.failEnvironment;
    g.failEnvironment = S_OK;
    Hold(done);
    g_owed.push_back([done, fail] {
        // "a user data folder is only able to be used by one browser process at a time"
        // (add_NewBrowserVersionAvailable): a new browser process for the folder does not start
        // while the one that exited still holds it ("Edge runtime unable to start", E_FAIL).
        if (g.exiting) {
            done->Invoke(E_FAIL, nullptr);
        } else if (FAILED(fail)) {
            done->Invoke(fail, nullptr);
        } else {
            if (g.environment) g.environment->Release();
            g.environment = new FakeEnvironment;
            ++g.environments;
            done->Invoke(S_OK, g.environment);
        }
        done->Release();
    });
    return S_OK;
}

}  // extern "C"
