// The classic web browser control, hosted without a template library: the client site and
// in-place site it needs, and the UI handler that shapes it (no outer scroll bars, no 3-D
// border) and hands pages the host object.
#include "platform/backend/win32/classic_host_object.h"
#include "platform/backend/win32/native_internal.h"
#include "platform/backend/win32/web_host.h"
// After <windows.h>:
#include <exdispid.h>
#include <shlwapi.h>

namespace w32 {
namespace {

template <typename T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// One web view: the control, the sites it talks to, and what it is asked to load.
class ClassicWebHost final : public WebHost,
                             public IOleClientSite,
                             public IOleInPlaceSite,
                             public IOleInPlaceFrame,
                             public IDocHostUIHandler,
                             public IDispatch {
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
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        if (id == DISPID_DOCUMENTCOMPLETE && params && params->cArgs >= 2) {
            // Arguments last first: (URL, pDisp). Only the top-level document takes the text.
            const VARIANT& who = params->rgvarg[1];
            IUnknown* frame = V_VT(&who) == VT_DISPATCH ? V_DISPATCH(&who) : nullptr;
            if (frame && IsTopLevel(frame)) WritePendingHtml();
        }
        return S_OK;
    }

  private:
    ~ClassicWebHost() = default;

    void NavigateTo(const std::wstring& url) {
        BSTR address = SysAllocString(url.c_str());
        VARIANT empty;
        VariantInit(&empty);
        browser_->Navigate(address, &empty, &empty, &empty, &empty);
        SysFreeString(address);
    }

    bool IsTopLevel(IUnknown* frame) {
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
