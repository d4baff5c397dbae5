// The classic web browser control, hosted without a template library: the client site and
// in-place site it needs, the UI handler that shapes it (no outer scroll bars, no 3-D border)
// and hands pages the host object, and the page rules applied through the control's events
// and the services it asks its host for (logins, downloads).
#include "platform/backend/win32/classic_host_object.h"
#include "platform/backend/win32/classic_page_rules.h"
#include "platform/backend/win32/native_internal.h"
#include "platform/backend/win32/web_host.h"
// After <windows.h>:
#include <downloadmgr.h>
#include <exdispid.h>
#include <servprov.h>
#include <shlwapi.h>
#include <shobjidl.h>
#include <urlmon.h>

namespace w32 {
namespace {

template <typename T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// IID_IDownloadManager from downloadmgr.h, which mingw-w64's uuid library does not carry; the
// control asks for the download manager under the same identifier as the service
// (SID_SDownloadManager, "Implementing a Custom Download Manager").
constexpr GUID kDownloadManager = {
    0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};

// An event's argument as text: a string, or a reference to a variant holding one.
std::wstring TextOf(const VARIANT& v) {
    const VARIANT* in = &v;
    if (V_VT(in) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(in)) in = V_VARIANTREF(in);
    BSTR text = nullptr;
    if (V_VT(in) == VT_BSTR)
        text = V_BSTR(in);
    else if (V_VT(in) == (VT_BYREF | VT_BSTR) && V_BSTRREF(in))
        text = *V_BSTRREF(in);
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

// Sets an event's Cancel argument, a reference to a VARIANT_BOOL.
void Cancel(VARIANT& v) {
    if (V_VT(&v) == (VT_BYREF | VT_BOOL) && V_BOOLREF(&v)) *V_BOOLREF(&v) = VARIANT_TRUE;
}

ULONG UnsignedOf(const VARIANT& v) {
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, const_cast<VARIANT*>(&v), 0, VT_UI4))) return 0;
    return V_UI4(&number);
}

bool BoolOf(const VARIANT& v) {
    return V_VT(&v) == VT_BOOL && V_BOOL(&v) != VARIANT_FALSE;
}

IUnknown* DispatchOf(const VARIANT& v) {
    return V_VT(&v) == VT_DISPATCH ? V_DISPATCH(&v) : nullptr;
}

// One web view: the control, the sites it talks to, and what it is asked to load.
class ClassicWebHost final : public WebHost,
                             public IOleClientSite,
                             public IOleInPlaceSite,
                             public IOleInPlaceFrame,
                             public IDocHostUIHandler,
                             public IDispatch,
                             public IServiceProvider,
                             public IAuthenticateEx,
                             public IDownloadManager {
  public:
    ClassicWebHost(HWND container, CoreHandle view) : container_(container), view_(view) {}

    bool Create() {
        if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&ole_))))
            return false;
        ole_->SetClientSite(static_cast<IOleClientSite*>(this));
        OleSetContainedObject(ole_, TRUE);
        RECT r;
        GetClientRect(container_, &r);
        ole_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0,
                     container_, &r);
        ole_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
        ole_->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active_));
        // Document loads are reported through the control's event interface.
        IConnectionPointContainer* points = nullptr;
        if (SUCCEEDED(ole_->QueryInterface(IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(&points)))) {
            if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)))
                events_->Advise(static_cast<IDispatch*>(this), &cookie_);
            points->Release();
        }
        return browser_ != nullptr;
    }

    void Close() override {
        if (external_) {
            external_->Detach();
            SafeRelease(external_);
        }
        if (events_) {
            events_->Unadvise(cookie_);
            SafeRelease(events_);
        }
        if (browser_) browser_->Stop();
        SafeRelease(active_);
        SafeRelease(browser_);
        if (ole_) {
            ole_->Close(OLECLOSE_NOSAVE);
            ole_->SetClientSite(nullptr);
            SafeRelease(ole_);
        }
        pendingHtml_.clear();
        container_ = nullptr;
    }

    HWND Container() const override { return container_; }
    void Drop() override { Release(); }
    IWebBrowser2* Browser() const { return browser_; }

    void Resize(int width, int height) override {
        if (!ole_) return;
        IOleInPlaceObject* inplace = nullptr;
        if (SUCCEEDED(
                ole_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inplace)))) {
            RECT r{0, 0, width, height};
            inplace->SetObjectRects(&r, &r);
            inplace->Release();
        }
    }

    void Focus() override {
        if (!ole_) return;
        RECT r;
        GetClientRect(container_, &r);
        ole_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0,
                     container_, &r);
    }

    bool TranslateKey(MSG* msg) override {
        return active_ && active_->TranslateAccelerator(msg) == S_OK;
    }

    void Navigate(const std::wstring& url) override {
        if (!browser_) return;
        pendingHtml_.clear();
        NavigateTo(url.empty() ? L"about:blank" : url);
    }

    void LoadHtml(const std::string& html) override {
        if (!browser_) return;
        // The text goes into the blank document once it is there (DocumentComplete).
        NavigateTo(L"about:blank");
        pendingHtml_ = html.empty() ? std::string(" ") : html;
    }

    void SetSilent(bool silent) override {
        silent_ = silent;
        if (browser_) browser_->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
    }

    void OfferHostObject(bool offered) override {
        if (offered && !external_) external_ = new ClassicHostObject(view_);
        if (!offered && external_) {
            external_->Detach();
            SafeRelease(external_);
        }
    }

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
            *out = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite))
            *out = static_cast<IOleInPlaceSite*>(this);
        else if (IsEqualIID(riid, IID_IOleInPlaceUIWindow) ||
                 IsEqualIID(riid, IID_IOleInPlaceFrame))
            *out = static_cast<IOleInPlaceFrame*>(this);
        else if (IsEqualIID(riid, IID_IDocHostUIHandler))
            *out = static_cast<IDocHostUIHandler*>(this);
        else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, DIID_DWebBrowserEvents2))
            *out = static_cast<IDispatch*>(this);
        else if (IsEqualIID(riid, IID_IServiceProvider))
            *out = static_cast<IServiceProvider*>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ---- IOleClientSite ----
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // ---- IOleWindow (site and frame) ----
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        if (!out) return E_POINTER;
        *out = container_;
        return container_ ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // ---- IOleInPlaceSite ----
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT pos, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override {
        if (frame) {
            *frame = static_cast<IOleInPlaceFrame*>(this);
            AddRef();
        }
        if (doc) *doc = nullptr;
        if (pos) GetClientRect(container_, pos);
        if (clip) GetClientRect(container_, clip);
        if (info) {
            info->fMDIApp = FALSE;
            info->hwndFrame = GetAncestor(container_, GA_ROOT);
            info->haccel = nullptr;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT rect) override {
        IOleInPlaceObject* inplace = nullptr;
        if (rect && ole_ &&
            SUCCEEDED(
                ole_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inplace)))) {
            inplace->SetObjectRects(rect, rect);
            inplace->Release();
        }
        return S_OK;
    }

    // ---- IOleInPlaceUIWindow / IOleInPlaceFrame: no menus, no tool space ----
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // ---- IDocHostUIHandler ----
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        return S_FALSE;  // the control's own menu
    }
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
        if (!info) return E_POINTER;
        if (info->cbSize < sizeof(DOCHOSTUIINFO)) return E_INVALIDARG;
        // Pages fill the view: no outer scroll bars and no sunken border around them.
        info->dwFlags = DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_NO3DBORDER;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                     IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
        return S_FALSE;  // the core has seen every key before the control
    }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override {
        if (key) *key = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!external_) return S_FALSE;  // this view's pages get no host object
        *out = external_;
        external_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
        if (out) *out = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override {
        if (out) *out = nullptr;
        return S_FALSE;
    }

    // ---- IDispatch: the control's events ----
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
        return DISP_E_BADINDEX;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    // The events of DWebBrowserEvents2, arguments last first as each event's reference page
    // lists them. The control is the only caller, but nothing is taken on trust: a missing or
    // mistyped argument reads as empty.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        if (!params || !params->rgvarg || !browser_) return S_OK;
        VARIANT* args = params->rgvarg;
        const UINT count = params->cArgs;
        switch (id) {
            case DISPID_BEFORENAVIGATE2:
                // (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
                if (count >= 7 && !rules_.BeforeNavigate(IsTopLevel(DispatchOf(args[6])),
                                                         TextOf(args[5]), TextOf(args[1])))
                    Cancel(args[0]);
                break;
            case DISPID_NAVIGATECOMPLETE2:  // (pDisp, URL)
                if (count >= 2)
                    rules_.NavigateComplete(IsTopLevel(DispatchOf(args[1])), TextOf(args[0]));
                break;
            case DISPID_DOCUMENTCOMPLETE:  // (pDisp, URL)
                // Only the top-level document takes the text.
                if (count >= 2 && IsTopLevel(DispatchOf(args[1]))) {
                    rules_.TopLoadEnded();
                    WritePendingHtml();
                }
                break;
            case DISPID_NAVIGATEERROR:  // (pDisp, URL, TargetFrameName, StatusCode, Cancel)
                if (count >= 5 && IsTopLevel(DispatchOf(args[4]))) rules_.TopLoadEnded();
                break;
            case DISPID_NEWWINDOW3:  // (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
                // Never a window of the control's own; NWMF_USERINITED tells the player's doing.
                if (count >= 5) {
                    Cancel(args[3]);
                    rules_.NewWindow(TextOf(args[0]), (UnsignedOf(args[2]) & NWMF_USERINITED) != 0);
                }
                break;
            case DISPID_NEWWINDOW2:  // (ppDisp, Cancel): a control without NewWindow3
                if (count >= 2) Cancel(args[0]);
                break;
            case DISPID_FILEDOWNLOAD:  // (ActiveDocument, Cancel); older controls only Cancel
                // A document the control shows itself is no download.
                if (count >= 2 && BoolOf(args[1])) break;
                if (count >= 1) {
                    Cancel(args[0]);
                    rules_.Download();
                }
                break;
            default:
                break;
        }
        return S_OK;
    }

    // ---- IServiceProvider: what the control asks its host for ----
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualGUID(service, IID_IAuthenticate) || IsEqualGUID(service, IID_IAuthenticateEx)) {
            if (IsEqualIID(riid, IID_IAuthenticate) || IsEqualIID(riid, IID_IAuthenticateEx) ||
                IsEqualIID(riid, IID_IUnknown))
                *out = static_cast<IAuthenticateEx*>(this);
        } else if (IsEqualGUID(service, kDownloadManager)) {
            if (IsEqualIID(riid, kDownloadManager) || IsEqualIID(riid, IID_IUnknown))
                *out = static_cast<IDownloadManager*>(this);
        }
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    // ---- IAuthenticate / IAuthenticateEx: a server asks for a user name and password ----
    // A parent window and no name: the control shows its own login box. No box: access denied.
    HRESULT STDMETHODCALLTYPE Authenticate(HWND* window, LPWSTR* user, LPWSTR* password) override {
        if (!window || !user || !password) return E_INVALIDARG;
        *window = nullptr;
        *user = nullptr;
        *password = nullptr;
        if (!container_ || !rules_.MayAskForLogin(silent_)) return E_ACCESSDENIED;
        *window = GetAncestor(container_, GA_ROOT);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AuthenticateEx(HWND* window, LPWSTR* user, LPWSTR* password,
                                             AUTHENTICATEINFO*) override {
        return Authenticate(window, user, password);
    }

    // ---- IDownloadManager: the control hands its host every download ----
    HRESULT STDMETHODCALLTYPE Download(IMoniker* moniker, IBindCtx* context, DWORD, LONG, BINDINFO*,
                                       LPCOLESTR, LPCOLESTR, UINT) override {
        LPOLESTR name = nullptr;
        if (moniker && SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name)) && name)
            rules_.Download(name);
        CoTaskMemFree(name);
        return S_OK;  // taken: nothing is written
    }

  private:
    ~ClassicWebHost() = default;

    void NavigateTo(const std::wstring& url) {
        BSTR address = SysAllocString(url.c_str());
        VARIANT empty;
        VariantInit(&empty);
        rules_.ClientNavigates(url);
        browser_->Navigate(address, &empty, &empty, &empty, &empty);
        rules_.ClientNavigationAsked();
        SysFreeString(address);
    }

    bool IsTopLevel(IUnknown* frame) {
        if (!frame) return false;
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        const bool same = a && a == b;
        SafeRelease(a);
        SafeRelease(b);
        return same;
    }

    void WritePendingHtml() {
        if (pendingHtml_.empty() || !browser_) return;
        const std::string html = std::move(pendingHtml_);
        pendingHtml_.clear();
        IDispatch* document = nullptr;
        if (FAILED(browser_->get_Document(&document)) || !document) return;
        IPersistStreamInit* persist = nullptr;
        if (SUCCEEDED(document->QueryInterface(IID_IPersistStreamInit,
                                               reinterpret_cast<void**>(&persist)))) {
            // Bytes, not text: the page's own charset declaration decides how they are read.
            IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(html.data()),
                                                static_cast<UINT>(html.size()));
            if (stream) {
                persist->InitNew();
                persist->Load(stream);
                stream->Release();
            }
            persist->Release();
        }
        document->Release();
    }

    ULONG refs_ = 1;
    HWND container_;
    CoreHandle view_;
    IOleObject* ole_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    IOleInPlaceActiveObject* active_ = nullptr;
    IConnectionPoint* events_ = nullptr;
    DWORD cookie_ = 0;
    ClassicHostObject* external_ = nullptr;
    std::string pendingHtml_;
    bool silent_ = false;
    ClassicPageRules rules_;
};

}  // namespace

WebHost* CreateClassicWebHost(HWND container, CoreHandle view) {
    auto* host = new ClassicWebHost(container, view);
    if (!host->Create()) {
        host->Close();
        host->Release();
        return nullptr;
    }
    return host;
}

IDocHostUIHandler* WebHostUiHandler(WebHost* host) {
    return dynamic_cast<ClassicWebHost*>(host->Engine());
}

IWebBrowser2* WebHostBrowser(WebHost* host) {
    auto* classic = dynamic_cast<ClassicWebHost*>(host->Engine());
    return classic ? classic->Browser() : nullptr;
}

}  // namespace w32
