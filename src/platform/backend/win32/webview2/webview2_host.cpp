// A web view on WebView2: the controller for the view's window, made asynchronously from the
// shared environment, with what the core asked for queued until it exists; the engine's events
// turned into what the classic control and the GTK desktop do (host object, silence, keys,
// downloads, new windows, full screen, crashes).
#include "platform/backend/win32/webview2/system_proxy.h"
#include "platform/backend/win32/webview2/webview2.h"
#include "platform/backend/win32/webview2/webview2_loader.h"
// After <windows.h>:
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/file_uri.h"
#include "platform/core/log_line.h"
#include "platform/core/text_encoding.h"

namespace w32 {
namespace {

using namespace wv2;

constexpr wchar_t kNoPrint[] = L"window.print = function () {};";

constexpr wchar_t kLeaveFullScreen[] =
    L"if (document.fullscreenElement) document.exitFullscreen().catch(function () {});";

// The page's way to post a message to the view (or its frame's object), for the host script.
constexpr char kPostFunction[] =
    "window.chrome && window.chrome.webview && "
    "window.chrome.webview.postMessage.bind(window.chrome.webview)";

using ControllerCompleted = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     HRESULT, ICoreWebView2Controller*>;
using ScriptAdded = Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                             HRESULT, LPCWSTR>;
using KeyPressed = Callback<ICoreWebView2AcceleratorKeyPressedEventHandler,
                            IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
                            ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs*>;
using MessageReceived = Callback<ICoreWebView2WebMessageReceivedEventHandler,
                                 IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                 ICoreWebView2WebMessageReceivedEventArgs*>;
using FrameMessageReceived =
    Callback<ICoreWebView2FrameWebMessageReceivedEventHandler,
             IID_ICoreWebView2FrameWebMessageReceivedEventHandler, ICoreWebView2Frame*,
             ICoreWebView2WebMessageReceivedEventArgs*>;
using FrameCreated =
    Callback<ICoreWebView2FrameCreatedEventHandler, IID_ICoreWebView2FrameCreatedEventHandler,
             ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs*>;
using ChildFrameCreated = Callback<ICoreWebView2FrameChildFrameCreatedEventHandler,
                                   IID_ICoreWebView2FrameChildFrameCreatedEventHandler,
                                   ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs*>;
using DialogOpening = Callback<ICoreWebView2ScriptDialogOpeningEventHandler,
                               IID_ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2*,
                               ICoreWebView2ScriptDialogOpeningEventArgs*>;
using NewWindow = Callback<ICoreWebView2NewWindowRequestedEventHandler,
                           IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                           ICoreWebView2NewWindowRequestedEventArgs*>;
using DownloadStarting = Callback<ICoreWebView2DownloadStartingEventHandler,
                                  IID_ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                                  ICoreWebView2DownloadStartingEventArgs*>;
using FullScreenChanged = Callback<ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                                   IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                                   ICoreWebView2*, IUnknown*>;
using ProcessFailed =
    Callback<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler,
             ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using NavigationStarting = Callback<ICoreWebView2NavigationStartingEventHandler,
                                    IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                    ICoreWebView2NavigationStartingEventArgs*>;
using ContentLoading =
    Callback<ICoreWebView2ContentLoadingEventHandler, IID_ICoreWebView2ContentLoadingEventHandler,
             ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*>;
using LoginRequested =
    Callback<ICoreWebView2BasicAuthenticationRequestedEventHandler,
             IID_ICoreWebView2BasicAuthenticationRequestedEventHandler, ICoreWebView2*,
             ICoreWebView2BasicAuthenticationRequestedEventArgs*>;
using MenuRequested = Callback<ICoreWebView2ContextMenuRequestedEventHandler,
                               IID_ICoreWebView2ContextMenuRequestedEventHandler, ICoreWebView2*,
                               ICoreWebView2ContextMenuRequestedEventArgs*>;
using SaveAsShowing =
    Callback<ICoreWebView2SaveAsUIShowingEventHandler, IID_ICoreWebView2SaveAsUIShowingEventHandler,
             ICoreWebView2*, ICoreWebView2SaveAsUIShowingEventArgs*>;
using OtherScheme = Callback<ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                             IID_ICoreWebView2LaunchingExternalUriSchemeEventHandler,
                             ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs*>;
using ScriptDone = Callback<ICoreWebView2ExecuteScriptCompletedHandler,
                            IID_ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;

// Text the engine allocated for us.
std::wstring TakeText(LPWSTR text) {
    std::wstring out = text ? text : L"";
    CoTaskMemFree(text);
    return out;
}

// What Navigate is given: it takes only a URI, where the classic control also took a plain path
// (an operator's launcher page beside the client), and nothing stands for a blank page.
std::wstring NavigableAddress(const std::wstring& url) {
    return url.empty() ? L"about:blank" : win::FileUriOfPath(url);
}

std::wstring Widen(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                            n);
    return out;
}

// 128 bits from the system's random source (version-4 GUIDs), as hex.
std::string RandomSecret() {
    std::string out;
    for (int i = 0; i < 2; ++i) {
        GUID g{};
        CoCreateGuid(&g);
        char hex[40];
        std::snprintf(hex, sizeof hex, "%08lx%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x",
                      static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                      g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        out += hex;
    }
    return out;
}

// What the core asked of a view, in order.
struct Request {
    enum class Kind { Navigate, Html, Silent, HostObject } kind;
    std::wstring url;
    std::string html;
    bool on = false;
};

class WebView2Host;

// The host as its engine callbacks reach it: gone (null) once the host let go of its engine.
struct Alive {
    WebView2Host* host = nullptr;
};

class WebView2Host final : public WebHost {
  public:
    WebView2Host(HWND container, CoreHandle view)
        : container_(container), view_(view), alive_(std::make_shared<Alive>()) {
        alive_->host = this;
        SetWindowSubclass(container_, &ContainerProc, 0, reinterpret_cast<DWORD_PTR>(this));
        root_ = GetAncestor(container_, GA_ROOT);
        if (root_ && root_ != container_)
            SetWindowSubclass(root_, &RootProc, 0, reinterpret_cast<DWORD_PTR>(this));
    }

    void Start() { MakeController(); }

    // ---- WebHost ----
    void Resize(int width, int height) override {
        if (fallback_) return fallback_->Resize(width, height);
        if (controller_) controller_->put_Bounds(RECT{0, 0, width, height});
    }
    void Focus() override {
        if (fallback_) return fallback_->Focus();
        if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    bool TranslateKey(MSG* msg) override {
        // With the engine focused its keys come through AcceleratorKeyPressed; one that reached
        // the view's own window goes the window's way.
        return fallback_ && fallback_->TranslateKey(msg);
    }
    void Navigate(const std::wstring& url) override { Ask({Request::Kind::Navigate, url, {}}); }
    void LoadHtml(const std::string& html) override { Ask({Request::Kind::Html, {}, html}); }
    void SetSilent(bool silent) override { Ask({Request::Kind::Silent, {}, {}, silent}); }
    void OfferHostObject(bool offered) override {
        Ask({Request::Kind::HostObject, {}, {}, offered});
    }
    HWND Container() const override { return container_; }
    WebHost* Engine() override { return fallback_ ? fallback_ : this; }
    void Close() override {
        if (alive_) alive_->host = nullptr;
        alive_.reset();
        if (container_) RemoveWindowSubclass(container_, &ContainerProc, 0);
        if (root_ && IsWindow(root_)) RemoveWindowSubclass(root_, &RootProc, 0);
        root_ = nullptr;
        ReleaseController();
        if (fallback_) fallback_->Close();
        waiting_.clear();
        container_ = nullptr;
    }
    void Drop() override {
        if (fallback_) fallback_->Drop();
        delete this;
    }

  private:
    ~WebView2Host() = default;

    static LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR data) {
        auto* self = reinterpret_cast<WebView2Host*>(data);
        if (message == HandOffMessage()) {
            self->RunHandOffs();
            return 0;
        }
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        if (message == WM_MOVE) self->WindowMoved();
        if (message == WM_SHOWWINDOW)
            self->FollowVisibility(wParam != 0 && self->TopShown());
        else if (ShownOrHidden(message, lParam))
            self->FollowVisibility(IsOwnVisible(hwnd) && self->TopShown());
        return result;
    }

    // "tells WebView that the main WebView parent (or any ancestor) HWND moved. This is needed
    // for accessibility and certain dialogs in WebView to work correctly"
    // (NotifyParentWindowPositionChanged): else a drop-down opens where the window was before
    // the launcher's drag or the game's full screen.
    void WindowMoved() {
        if (controller_) controller_->NotifyParentWindowPositionChanged();
    }

    static bool ShownOrHidden(UINT message, LPARAM lParam) {
        return message == WM_WINDOWPOSCHANGED &&
               (reinterpret_cast<WINDOWPOS*>(lParam)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW));
    }

    // Whether the windows around the view are on screen: the view's own window is a child, and
    // "WebView2 as a child window does not get window messages when the top window is minimized
    // or restored" (IsVisible); hidden to the tray it hears nothing either.
    bool TopShown() const {
        const HWND parent = GetParent(container_);
        return (!parent || IsWindowVisible(parent)) && !(root_ && IsIconic(root_));
    }

    // What the top-level window does that its child view hears nothing of. It left its full
    // screen (a key, the tray, the dialog itself) when it has its caption back: the page's
    // full-screen element leaves too, as it does on Linux.
    static LRESULT CALLBACK RootProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR data) {
        const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
        auto* self = reinterpret_cast<WebView2Host*>(data);
        if (message == WM_STYLECHANGED && static_cast<int>(wParam) == GWL_STYLE) {
            const auto* change = reinterpret_cast<const STYLESTRUCT*>(lParam);
            if (!(change->styleOld & WS_CAPTION) && (change->styleNew & WS_CAPTION))
                self->LeavePageFullScreen();
        }
        if (message == WM_MOVE) self->WindowMoved();
        // Minimised, restored, hidden to the tray or shown again: the page is hidden (it stops
        // rendering, document.visibilityState says so) while the player cannot see it.
        if (message == WM_SIZE && wParam == SIZE_MINIMIZED)
            self->FollowVisibility(false);
        else if ((message == WM_SIZE && wParam != SIZE_MINIMIZED) || ShownOrHidden(message, lParam))
            self->FollowVisibility(IsOwnVisible(self->container_) && self->TopShown());
        return result;
    }

    void LeavePageFullScreen() {
        BOOL full = FALSE;
        if (webview_ && SUCCEEDED(webview_->get_ContainsFullScreenElement(&full)) && full)
            RunScript(kLeaveFullScreen);
    }

    static bool IsOwnVisible(HWND hwnd) {
        return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    }

    // Some runtimes leave a view made while hidden blank: the controller is shown whenever its
    // window is, rather than once at creation.
    void FollowVisibility(bool visible) {
        if (controller_) controller_->put_IsVisible(visible ? TRUE : FALSE);
    }

    // ---- Requests, queued until the controller exists ----

    void Ask(Request request) {
        if (fallback_) return Replay(request, fallback_);
        if (request.kind == Request::Kind::Navigate || request.kind == Request::Kind::Html) {
            page_ = request;
            havePage_ = true;
            reloadedAfterCrash_ = false;  // a new navigation may be reloaded once again
        }
        waiting_.push_back(std::move(request));
        Drain();
    }

    static void Replay(const Request& r, WebHost* host) {
        switch (r.kind) {
            case Request::Kind::Navigate:
                return host->Navigate(r.url);
            case Request::Kind::Html:
                return host->LoadHtml(r.html);
            case Request::Kind::Silent:
                return host->SetSilent(r.on);
            case Request::Kind::HostObject:
                return host->OfferHostObject(r.on);
        }
    }

    // Applies the queued requests. Settings changed after a navigation started apply only from
    // the next one, and a document script only once its registration has completed (both as
    // ICoreWebView2Settings and AddScriptToExecuteOnDocumentCreated say): so the settings and
    // scripts waiting go first, in their order, and a page waits for the scripts' completion.
    // The launcher asks for its page before its silence, while its view is still being made.
    void Drain() {
        std::stable_partition(waiting_.begin(), waiting_.end(), [](const Request& r) {
            return r.kind != Request::Kind::Navigate && r.kind != Request::Kind::Html;
        });
        while (webview_ && scriptsPending_ == 0 && !waiting_.empty()) {
            Request r = std::move(waiting_.front());
            waiting_.erase(waiting_.begin());
            Apply(r);
        }
    }

    void Apply(const Request& r) {
        switch (r.kind) {
            case Request::Kind::Navigate:
                webview_->Navigate(NavigableAddress(r.url).c_str());
                loaded_ = true;
                break;
            case Request::Kind::Html:
                webview_->NavigateToString(Widen(r.html).c_str());
                loaded_ = true;
                break;
            case Request::Kind::Silent:
                silent_ = r.on;
                ApplySilence();
                break;
            case Request::Kind::HostObject:
                SetHostScript(r.on);
                break;
        }
    }

    void ApplySilence() {
        Ref<ICoreWebView2Settings> settings;
        if (FAILED(webview_->get_Settings(settings.put())) || !settings) return;
        // Silent: script dialogs are answered by ScriptDialogOpening without showing.
        settings->put_AreDefaultScriptDialogsEnabled(silent_ ? FALSE : TRUE);
        // A runtime without the context-menu event cannot take Print and Save as out of the
        // menu: a silent view has no context menu there.
        settings->put_AreDefaultContextMenusEnabled(silent_ && !menuEvent_ ? FALSE : TRUE);
        // The engine has no setting against printing: a silent view's pages find print() doing
        // nothing, in every frame.
        if (silent_ && printScriptId_.empty() && !printScriptPending_) {
            printScriptPending_ = true;
            AddScript(kNoPrint, &printScriptId_);
        } else if (!silent_ && !printScriptId_.empty()) {
            webview_->RemoveScriptToExecuteOnDocumentCreated(printScriptId_.c_str());
            printScriptId_.clear();
            printScriptPending_ = false;
        }
    }

    void SetHostScript(bool offered) {
        if (!offered) {
            secret_.clear();
            if (!scriptId_.empty())
                webview_->RemoveScriptToExecuteOnDocumentCreated(scriptId_.c_str());
            scriptId_.clear();
            return;
        }
        if (secret_.empty()) secret_ = RandomSecret();
        const std::wstring script = Widen(Events().HostScript(view_, secret_, kPostFunction));
        if (script.empty()) return;
        if (!scriptId_.empty()) webview_->RemoveScriptToExecuteOnDocumentCreated(scriptId_.c_str());
        scriptId_.clear();
        AddScript(script, &scriptId_);
        // A page that is already there gets the object too.
        if (loaded_) RunScript(script);
    }

    void RunScript(const std::wstring& script) {
        if (!webview_) return;
        auto* done = new ScriptDone([](HRESULT, LPCWSTR) { return S_OK; });
        webview_->ExecuteScript(script.c_str(), done);
        done->Release();
    }

    // ---- The controller ----

    void MakeController() {
        std::shared_ptr<Alive> alive = alive_;
        RequestEnvironment([alive](HRESULT status, ICoreWebView2Environment* environment) {
            WebView2Host* self = alive->host;
            if (!self) return;
            if (FAILED(status) || !environment) return self->FallBack("environment", status);
            self->environment_ = Ref<ICoreWebView2Environment>::Share(environment);
            auto* completed = new ControllerCompleted(
                [alive](HRESULT result, ICoreWebView2Controller* controller) {
                    WebView2Host* host = alive->host;
                    if (!host) {
                        // The view went while its controller was being made.
                        if (controller) controller->Close();
                        return S_OK;
                    }
                    if (FAILED(result) || !controller)
                        host->RetryController(result);
                    else
                        host->Adopt(controller);
                    return S_OK;
                });
            const HRESULT started =
                environment->CreateCoreWebView2Controller(self->container_, completed);
            completed->Release();
            if (FAILED(started)) self->RetryController(started);
        });
    }

    // The SDK recommends a new environment for another try (the one we have may belong to a
    // runtime version an update removed); a second failure leaves the view to the classic
    // control.
    void RetryController(HRESULT status) {
        if (retried_) return FallBack("controller", status);
        retried_ = true;
        EnvironmentLost(environment_.get());
        environment_ = Ref<ICoreWebView2Environment>();
        MakeController();
    }

    // The engine could not make this view: the classic control takes it over, with everything
    // asked of the view so far, in order.
    void FallBack(const char* what, HRESULT status) {
        if (fallback_ || !container_) return;
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(status));
        win::LogLine(std::string("WebView2 ") + what + " failed (" + code +
                     "): this view uses the classic browser control");
        environment_ = Ref<ICoreWebView2Environment>();
        fallback_ = CreateClassicWebHost(container_, view_);
        if (!fallback_) return;
        RECT r{};
        GetClientRect(container_, &r);
        fallback_->Resize(r.right, r.bottom);
        std::vector<Request> requests;
        requests.swap(waiting_);
        // A view that was recovering after the browser process exited had its requests applied
        // already: what it shows and how is what it had.
        if (requests.empty() && havePage_) {
            requests.push_back({Request::Kind::Silent, {}, {}, silent_});
            if (!secret_.empty()) requests.push_back({Request::Kind::HostObject, {}, {}, true});
            requests.push_back(page_);
        }
        for (const Request& r2 : requests) Replay(r2, fallback_);
    }

    void Adopt(ICoreWebView2Controller* controller) {
        retried_ = false;
        controller_ = Ref<ICoreWebView2Controller>::Share(controller);
        if (FAILED(controller->get_CoreWebView2(webview_.put())) || !webview_) {
            ReleaseController();
            return FallBack("view", E_NOINTERFACE);
        }
        RECT r{};
        GetClientRect(container_, &r);
        controller->put_Bounds(r);
        FollowVisibility(IsOwnVisible(container_) && TopShown());
        Ref<ICoreWebView2Settings> settings;
        if (SUCCEEDED(webview_->get_Settings(settings.put())) && settings) {
            // As on Linux: no developer tools, no status bar; the context menu, zoom and the
            // engine's accelerator keys stay the engine's defaults.
            settings->put_AreDevToolsEnabled(FALSE);
            settings->put_IsStatusBarEnabled(FALSE);
            settings->put_IsWebMessageEnabled(TRUE);
        }
        Listen();
        // Every view: no outer scroll bars, whatever the page's style sheet says.
        AddScript(Widen(Events().ViewStyleScript()), nullptr);
        if (recovering_) {
            // A view made again after its browser process exited: its state, then its page
            // once more, unless this navigation had its one reload already.
            recovering_ = false;
            if (silent_) waiting_.insert(waiting_.begin(), {Request::Kind::Silent, {}, {}, true});
            if (!secret_.empty())
                waiting_.insert(waiting_.begin() + (silent_ ? 1 : 0),
                                {Request::Kind::HostObject, {}, {}, true});
            if (havePage_ && !reloadedAfterCrash_) {
                reloadedAfterCrash_ = true;
                waiting_.push_back(page_);
            }
        }
        Drain();
    }

    // Registers a script for every document from the next navigation on. The registration is
    // asynchronous, and a script is in place only once it has completed: the queue waits for
    // it. `id` (if given) receives the script's id for its removal.
    void AddScript(const std::wstring& script, std::wstring* id) {
        ++scriptsPending_;
        std::shared_ptr<Alive> alive = alive_;
        const int generation = generation_;
        auto* added = new ScriptAdded([alive, id, generation](HRESULT, LPCWSTR added) {
            WebView2Host* self = alive->host;
            // Late news of a view made before the browser process exited is of no use.
            if (!self || self->generation_ != generation) return S_OK;
            if (id) *id = added ? added : L"";
            --self->scriptsPending_;
            self->Drain();
            return S_OK;
        });
        const HRESULT started =
            webview_->AddScriptToExecuteOnDocumentCreated(script.c_str(), added);
        added->Release();
        if (FAILED(started)) --scriptsPending_;
    }

    void ReleaseController() {
        if (controller_) controller_->Close();
        webview_ = Ref<ICoreWebView2>();
        controller_ = Ref<ICoreWebView2Controller>();
        scriptId_.clear();
        scriptsPending_ = 0;
        printScriptId_.clear();
        printScriptPending_ = false;
        ++generation_;
        loaded_ = false;
    }

    // ---- Engine events ----

    // Registers `method` of this host for an event of `source`; the engine's handler does
    // nothing once the host has let go of its engine.
    template <typename Handler, typename Sender, typename Args, typename Source, typename Add>
    void Subscribe(Source* source, Add add, HRESULT (WebView2Host::*method)(Args*)) {
        std::shared_ptr<Alive> alive = alive_;
        auto* handler = new Handler([alive, method](Sender, Args* args) {
            return alive->host ? (alive->host->*method)(args) : S_OK;
        });
        EventRegistrationToken token{};
        (source->*add)(handler, &token);
        handler->Release();
    }

    void Listen() {
        using Self = WebView2Host;
        ICoreWebView2* w = webview_.get();
        Subscribe<KeyPressed, ICoreWebView2Controller*>(
            controller_.get(), &ICoreWebView2Controller::add_AcceleratorKeyPressed, &Self::OnKey);
        Subscribe<MessageReceived, ICoreWebView2*>(w, &ICoreWebView2::add_WebMessageReceived,
                                                   &Self::OnMessage);
        Subscribe<DialogOpening, ICoreWebView2*>(w, &ICoreWebView2::add_ScriptDialogOpening,
                                                 &Self::OnScriptDialog);
        Subscribe<NewWindow, ICoreWebView2*>(w, &ICoreWebView2::add_NewWindowRequested,
                                             &Self::OnNewWindow);
        Subscribe<FullScreenChanged, ICoreWebView2*>(
            w, &ICoreWebView2::add_ContainsFullScreenElementChanged, &Self::OnFullScreen);
        Subscribe<ProcessFailed, ICoreWebView2*>(w, &ICoreWebView2::add_ProcessFailed,
                                                 &Self::OnProcessFailed);
        Subscribe<NavigationStarting, ICoreWebView2*>(w, &ICoreWebView2::add_NavigationStarting,
                                                      &Self::OnNavigationStarting);
        Subscribe<ContentLoading, ICoreWebView2*>(w, &ICoreWebView2::add_ContentLoading,
                                                  &Self::OnContentLoading);
        // The newer events, each where the runtime has it.
        if (auto w4 = webview_.As<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
            Subscribe<DownloadStarting, ICoreWebView2*>(
                w4.get(), &ICoreWebView2_4::add_DownloadStarting, &Self::OnDownload);
            Subscribe<FrameCreated, ICoreWebView2*>(w4.get(), &ICoreWebView2_4::add_FrameCreated,
                                                    &Self::OnFrame);
        }
        if (auto w10 = webview_.As<ICoreWebView2_10>(IID_ICoreWebView2_10))
            Subscribe<LoginRequested, ICoreWebView2*>(
                w10.get(), &ICoreWebView2_10::add_BasicAuthenticationRequested, &Self::OnLogin);
        auto w11 = webview_.As<ICoreWebView2_11>(IID_ICoreWebView2_11);
        menuEvent_ = static_cast<bool>(w11);
        if (w11)
            Subscribe<MenuRequested, ICoreWebView2*>(
                w11.get(), &ICoreWebView2_11::add_ContextMenuRequested, &Self::OnContextMenu);
        if (auto w18 = webview_.As<ICoreWebView2_18>(IID_ICoreWebView2_18))
            Subscribe<OtherScheme, ICoreWebView2*>(
                w18.get(), &ICoreWebView2_18::add_LaunchingExternalUriScheme, &Self::OnOtherScheme);
        if (auto w25 = webview_.As<ICoreWebView2_25>(IID_ICoreWebView2_25))
            Subscribe<SaveAsShowing, ICoreWebView2*>(
                w25.get(), &ICoreWebView2_25::add_SaveAsUIShowing, &Self::OnSaveAs);
    }

    // Silent: the engine shows no dialog box, and Save as would write a file, which no page may
    // make the client do. The launcher's menu keeps everything else.
    HRESULT OnContextMenu(ICoreWebView2ContextMenuRequestedEventArgs* args) {
        Ref<ICoreWebView2ContextMenuItemCollection> items;
        UINT32 count = 0;
        if (!silent_ || FAILED(args->get_MenuItems(items.put())) || !items ||
            FAILED(items->get_Count(&count)))
            return S_OK;
        for (UINT32 i = count; i-- > 0;) {
            Ref<ICoreWebView2ContextMenuItem> item;
            LPWSTR name = nullptr;
            if (FAILED(items->GetValueAtIndex(i, item.put())) || !item ||
                FAILED(item->get_Name(&name)))
                continue;
            // "the "Save as" menu item will be "saveAs"" (the item's Name): saveImageAs and
            // saveLinkAs likewise.
            const std::wstring n = TakeText(name);
            if (n == L"print" || n.rfind(L"save", 0) == 0) items->RemoveValueAtIndex(i);
        }
        return S_OK;
    }

    // "raised when save as is triggered, programmatically or manually" (SaveAsUIShowing).
    HRESULT OnSaveAs(ICoreWebView2SaveAsUIShowingEventArgs* args) {
        if (silent_) args->put_Cancel(TRUE);
        return S_OK;
    }

    // An address of a scheme the engine does not show goes where the core decides, as on
    // Linux and with the classic control, never to the engine's own prompt.
    HRESULT OnOtherScheme(ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
        args->put_Cancel(TRUE);
        BOOL clicked = FALSE;
        LPWSTR uri = nullptr;
        if (FAILED(args->get_IsUserInitiated(&clicked))) clicked = FALSE;
        args->get_Uri(&uri);
        PostHandOff(TakeText(uri), clicked != FALSE, false);
        return S_OK;
    }

    HRESULT OnContentLoading(ICoreWebView2ContentLoadingEventArgs*) {
        // A click that led to a page is used up: a later download is the page's own.
        clicked_.clear();
        return S_OK;
    }

    HRESULT OnKey(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        COREWEBVIEW2_KEY_EVENT_KIND kind{};
        UINT key = 0;
        INT lParam = 0;
        if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key)) ||
            FAILED(args->get_KeyEventLParam(&lParam)))
            return S_OK;
        const UINT message = kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN          ? WM_KEYDOWN
                             : kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP          ? WM_KEYUP
                             : kind == COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN ? WM_SYSKEYDOWN
                                                                                   : WM_SYSKEYUP;
        // The engine's print and save dialogs have no setting of their own: a silent view keeps
        // Ctrl+P and Ctrl+S (with or without Shift) from the engine, on every runtime. Ctrl+Alt
        // is AltGr, which types characters.
        const bool printKey = silent_ && message == WM_KEYDOWN && (key == 'P' || key == 'S') &&
                              GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
        // The engine waits for this answer and takes no key back later: the core's
        // pre-translation decides now. The view may be gone when it returns.
        bool toPage;
        {
            PageCallScope scope;
            toPage = Events().KeyForPage(view_, message, key, lParam);
        }
        // The engine raises this for Enter and Space only with Ctrl or Alt held (keys that map
        // to a character are no accelerators): such a press, not repeated, is the player's.
        if (toPage && message == WM_KEYDOWN && (key == VK_RETURN || key == VK_SPACE) &&
            (lParam & (INT{1} << 30)) == 0)
            Events().PlayerPressed();
        args->put_Handled(toPage && !printKey ? FALSE : TRUE);
        return S_OK;
    }

    HRESULT OnMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR json = nullptr;
        if (secret_.empty() || FAILED(args->get_WebMessageAsJson(&json))) {
            CoTaskMemFree(json);
            return S_OK;
        }
        const std::wstring text = TakeText(json);
        // The call may close this view (the launcher's hand-over): the engine is let go of
        // only once it has returned.
        PageCallScope scope;
        Events().PageMessage(view_, text, secret_);
        return S_OK;
    }

    HRESULT OnFrame(ICoreWebView2FrameCreatedEventArgs* args) {
        Ref<ICoreWebView2Frame> frame;
        if (FAILED(args->get_Frame(frame.put())) || !frame) return S_OK;
        Ref<ICoreWebView2Frame2> frame2 = frame.As<ICoreWebView2Frame2>(IID_ICoreWebView2Frame2);
        if (!frame2) return S_OK;
        // A frame's messages come on its own object, never the view's; the host script in the
        // frame decides whether that frame gets the host object at all.
        Subscribe<FrameMessageReceived, ICoreWebView2Frame*>(
            frame2.get(), &ICoreWebView2Frame2::add_WebMessageReceived, &WebView2Host::OnMessage);
        // The view announces only its top page's frames; each frame announces its own, so the
        // frames inside frames (which the script may admit too) are reached this way.
        Ref<ICoreWebView2Frame7> frame7 = frame.As<ICoreWebView2Frame7>(IID_ICoreWebView2Frame7);
        if (frame7)
            Subscribe<ChildFrameCreated, ICoreWebView2Frame*>(
                frame7.get(), &ICoreWebView2Frame7::add_FrameCreated, &WebView2Host::OnFrame);
        return S_OK;
    }

    HRESULT OnScriptDialog(ICoreWebView2ScriptDialogOpeningEventArgs* args) {
        if (!silent_) return S_OK;  // default dialogs are on: the engine shows its own
        COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
        if (FAILED(args->get_Kind(&kind))) return S_OK;
        // As the GTK desktop answers: confirm no, prompt null, leaving the page allowed.
        if (kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD) args->Accept();
        return S_OK;
    }

    HRESULT OnNewWindow(ICoreWebView2NewWindowRequestedEventArgs* args) {
        args->put_Handled(TRUE);  // never a window of the engine's own
        BOOL clicked = FALSE;
        LPWSTR uri = nullptr;
        args->get_IsUserInitiated(&clicked);
        args->get_Uri(&uri);
        PostHandOff(TakeText(uri), clicked != FALSE, false);
        return S_OK;
    }

    // Handing an address to another program may show the system's own UI (the app chooser for a
    // mailto: address without a mail program), and "If a WebView2 app tries to create a nested
    // message loop or modal UI synchronously within a WebView2 event handler, ... Such
    // reentrancy isn't supported" (the threading model's Reentrancy): the hand-off is posted
    // to the view's window and runs once the event has returned.
    void PostHandOff(std::wstring address, bool playersClick, bool download) {
        // The press is the one the request came with, not one made before the hand-off runs.
        handOffs_.push_back(
            {std::move(address), playersClick, download, Events().PlayerPressCount()});
        PostMessageW(container_, HandOffMessage(), 0, 0);
    }

    static UINT HandOffMessage() {
        static const UINT message = RegisterWindowMessageW(L"NebriskWebView2HandOff");
        return message;
    }

    void RunHandOffs() {
        std::vector<HandOff> now;
        now.swap(handOffs_);
        for (const HandOff& h : now)
            Events().PageHandsOff(h.address, h.playersClick, h.download, h.press);
    }

    // The view's own event is the top page's navigations only (a frame's are its frame's).
    // Nothing here names the document that asked: the documentation gives only "the HTTP
    // request headers for the navigation", and the Referer is never among them
    // (MicrosoftEdge/WebView2Feedback#4766). So no navigation is refused here: a refusal would
    // catch the top page's own script (a redirect after an asynchronous login, a meta refresh,
    // form.submit()). A frame of another origin is held back by Chromium itself, which refuses
    // such a frame's top navigation without the player's activation (its framebusting
    // intervention, content/browser/framebusting_browsertest.cc).
    HRESULT OnNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args) {
        BOOL clicked = FALSE;
        if (FAILED(args->get_IsUserInitiated(&clicked)) || !clicked) {
            // A navigation of the page's own: an earlier click (one that loaded nothing, a "204
            // No Content") is spent, and a download the page starts later is not the player's.
            clicked_.clear();
            pressesAtOwnNavigation_ = Events().PlayerPressCount();
            return S_OK;
        }
        COREWEBVIEW2_NAVIGATION_KIND kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
        Ref<ICoreWebView2NavigationStartingEventArgs3> args3 =
            Ref<ICoreWebView2NavigationStartingEventArgs>::Share(args)
                .As<ICoreWebView2NavigationStartingEventArgs3>(
                    IID_ICoreWebView2NavigationStartingEventArgs3);
        if (args3 && FAILED(args3->get_NavigationKind(&kind)))
            kind = COREWEBVIEW2_NAVIGATION_KIND_NEW_DOCUMENT;
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        clicked_ = TakeText(uri);
        // The player's own navigation (or the client's): a crash after it is worth one reload
        // again. The reload after a crash is the client's too, but no new navigation.
        if (kind != COREWEBVIEW2_NAVIGATION_KIND_RELOAD) reloadedAfterCrash_ = false;
        return S_OK;
    }

    HRESULT OnDownload(ICoreWebView2DownloadStartingEventArgs* args) {
        // Nothing is ever written: the client has no download interface.
        args->put_Cancel(TRUE);
        args->put_Handled(TRUE);
        Ref<ICoreWebView2DownloadOperation> download;
        LPWSTR uri = nullptr;
        if (SUCCEEDED(args->get_DownloadOperation(download.put())) && download)
            download->get_Uri(&uri);
        const std::wstring address = TakeText(uri);
        // A clicked link the view navigated to, or one it did not (a link with the download
        // attribute, a link in a frame: neither raises the view's NavigationStarting, and the
        // event names no gesture): a press since the page's last navigation of its own. The core
        // lets one press hand over one address.
        const bool byClick = (!clicked_.empty() && clicked_ == address) ||
                             Events().PlayerPressCount() > pressesAtOwnNavigation_;
        clicked_.clear();
        PostHandOff(address, byClick, true);
        return S_OK;
    }

    // "For proxy authentication requests, this will be the URI of the proxy server." (the
    // event's Uri): a proxy's login is the network's, not a page's, and without it no page loads
    // at all, in either window; the engine shows its box. The page-origin rule is for servers.
    HRESULT OnLogin(ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
        LPWSTR uri = nullptr;
        LPWSTR top = nullptr;
        args->get_Uri(&uri);
        if (webview_) webview_->get_Source(&top);
        const std::wstring request = TakeText(uri);
        const std::wstring shown = TakeText(top);
        if (IsSystemProxy(request)) return S_OK;
        // Not cancelled and no answer given: the engine shows its own login box.
        if (!Events().MayAskForLogin(silent_, request, shown)) args->put_Cancel(TRUE);
        return S_OK;
    }

    HRESULT OnFullScreen(IUnknown*) {
        BOOL full = FALSE;
        if (!webview_ || FAILED(webview_->get_ContainsFullScreenElement(&full))) return S_OK;
        if (silent_) {
            // The launcher's page gets no full screen: the element leaves it at once.
            if (full) RunScript(kLeaveFullScreen);
            return S_OK;
        }
        PageCallScope scope;
        Events().PageFullScreen(view_, full != FALSE);
        return S_OK;
    }

    HRESULT OnProcessFailed(ICoreWebView2ProcessFailedEventArgs* args) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
        if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
            // Every view of the environment is gone with it: a new environment (shared by the
            // views that live, made once the old process let go of its folder) and a new
            // controller for this one.
            BrowserProcessFailed(environment_.get());
            environment_ = Ref<ICoreWebView2Environment>();
            ReleaseController();
            recovering_ = true;
            MakeController();
            return S_OK;
        }
        // A page whose renderer died no longer reacts: load it again, once per navigation, so
        // a page that brings its renderer down again cannot loop.
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED &&
            !reloadedAfterCrash_ && webview_) {
            reloadedAfterCrash_ = true;
            webview_->Reload();
        }
        return S_OK;
    }

    HWND container_;
    HWND root_ = nullptr;  // the top-level window, for its full screen
    CoreHandle view_;
    std::shared_ptr<Alive> alive_;
    Ref<ICoreWebView2Environment> environment_;
    Ref<ICoreWebView2Controller> controller_;
    Ref<ICoreWebView2> webview_;
    WebHost* fallback_ = nullptr;

    std::vector<Request> waiting_;
    Request page_{Request::Kind::Navigate, {}, {}};  // the last page asked for
    bool havePage_ = false;
    bool silent_ = false;
    std::string secret_;  // empty while the view offers no host object
    std::wstring scriptId_;
    std::wstring printScriptId_;
    bool printScriptPending_ = false;
    int scriptsPending_ = 0;  // registrations not yet completed
    int generation_ = 0;      // controllers let go of so far
    bool loaded_ = false;
    bool recovering_ = false;
    bool retried_ = false;  // this controller is being made from a second environment
    bool reloadedAfterCrash_ = false;
    bool menuEvent_ = false;  // the runtime has ContextMenuRequested
    std::wstring clicked_;    // the address of the player's last click, until a page loads
    // The presses there had been at the page's last navigation of its own.
    unsigned long long pressesAtOwnNavigation_ = 0;
    struct HandOff {
        std::wstring address;
        bool playersClick;
        bool download;
        unsigned long long press;  // PlayerPressCount() when the page asked
    };
    std::vector<HandOff> handOffs_;  // posted, not yet run
};

}  // namespace

WebHost* CreateWebView2Host(HWND container, CoreHandle view) {
    auto* host = new WebView2Host(container, view);
    host->Start();
    return host;
}

}  // namespace w32
