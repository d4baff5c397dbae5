// The page rules in the classic browser control, driven as the control drives its host: its
// events through the event sink's Invoke (DWebBrowserEvents2, arguments last first, as each
// event's reference page defines them) and the services it asks the client site for. Wine has
// no HTML engine here, so the tests play the control's part:
// - BeforeNavigate2 (pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel): pDisp is the
//   top-level browser or a frame's; URL and Headers are references to string variants; Cancel a
//   reference to a VARIANT_BOOL the host sets to cancel.
// - NavigateComplete2 (pDisp, URL); NewWindow3 (ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
//   with NWMF flags (NWMF_USERINITED 0x2: a click or key press); NewWindow2 (ppDisp, Cancel);
//   FileDownload (ActiveDocument, Cancel).
// - IServiceProvider::QueryService for IAuthenticate (Authenticate: a parent window with no name
//   shows the control's box, E_ACCESSDENIED fails the login) and for IDownloadManager
//   ("Implementing a Custom Download Manager": SID_SDownloadManager, IID_IDownloadManager).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser_recorder.h"
#include "com_fixture.h"
#include "platform/backend/win32/native_internal.h"
#include "platform/backend/win32/web_host.h"
// After <windows.h>:
#include <downloadmgr.h>
#include <exdispid.h>
#include <servprov.h>
#include <shobjidl.h>
#include <urlmon.h>

namespace {

constexpr GUID kDownloadManager = {
    0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};

const std::wstring kGamePage = L"http://s1.game.test/play";

using recorder::OnWine;
using recorder::ReadText;

// A frame's browser object, as the control passes it: only its identity matters.
class Frame final : public IDispatch {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the stack
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

  private:
    ULONG refs_ = 1;
};

// One view's side of the control: its event sink and its client site's services.
class Control {
  public:
    explicit Control(std::uintptr_t view) {
        w32::NativeWindow* n = w32::FindNative(static_cast<w32::CoreHandle>(view));
        if (!n || !n->web) return;
        IDocHostUIHandler* site = w32::WebHostUiHandler(n->web);
        top_ = w32::WebHostBrowser(n->web);
        if (!site || !top_) return;
        site->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&sink_));
        site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services_));
    }
    ~Control() {
        if (sink_) sink_->Release();
        if (services_) services_->Release();
    }
    bool Ready() const { return sink_ != nullptr; }
    IServiceProvider* Services() const { return services_; }
    IDispatch* Top() const { return top_; }

    // True when the host cancelled the navigation.
    bool BeforeNavigate(IDispatch* frame, const wchar_t* url, const wchar_t* headers = L"") {
        VARIANT address = Text(url), flags = Number(0), target = Text(L""), post,
                extra = Text(headers);
        VariantInit(&post);
        VARIANT_BOOL cancel = VARIANT_FALSE;
        std::vector<VARIANT> args = {Dispatch(frame),   Ref(&address), Ref(&flags),
                                     Ref(&target),      Ref(&post),    Ref(&extra),
                                     CancelRef(&cancel)};
        Fire(DISPID_BEFORENAVIGATE2, args);
        for (VARIANT* v : {&address, &target, &extra}) VariantClear(v);
        return cancel != VARIANT_FALSE;
    }
    void NavigateComplete(IDispatch* frame, const wchar_t* url) {
        VARIANT address = Text(url);
        std::vector<VARIANT> args = {Dispatch(frame), Ref(&address)};
        Fire(DISPID_NAVIGATECOMPLETE2, args);
        VariantClear(&address);
    }
    // A top page shown, with frames of these addresses in it.
    void Shows(const wchar_t* page, std::vector<const wchar_t*> frames = {}) {
        NavigateComplete(top_, page);
        for (const wchar_t* f : frames) NavigateComplete(&frame_, f);
    }
    IDispatch* AFrame() { return &frame_; }

    bool NewWindow(const wchar_t* url, ULONG flags) {
        IDispatch* made = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        std::vector<VARIANT> args = {Made(&made), CancelRef(&cancel), Number(flags),
                                     Text(kGamePage.c_str()), Text(url)};
        Fire(DISPID_NEWWINDOW3, args);
        VariantClear(&args[3]);
        VariantClear(&args[4]);
        return cancel != VARIANT_FALSE;
    }
    bool OldNewWindow() {
        IDispatch* made = nullptr;
        VARIANT_BOOL cancel = VARIANT_FALSE;
        Fire(DISPID_NEWWINDOW2, {Made(&made), CancelRef(&cancel)});
        return cancel != VARIANT_FALSE;
    }
    bool FileDownload(bool activeDocument) {
        VARIANT_BOOL cancel = VARIANT_FALSE;
        VARIANT active = Of(VT_BOOL, [&](VARIANT& v) {
            V_BOOL(&v) = activeDocument ? VARIANT_TRUE : VARIANT_FALSE;
        });
        Fire(DISPID_FILEDOWNLOAD, {active, CancelRef(&cancel)});
        return cancel != VARIANT_FALSE;
    }

    // Asks for a login as urlmon does: S_OK with a parent window shows the control's box.
    HRESULT Login(HWND* parent) {
        IAuthenticate* auth = nullptr;
        *parent = nullptr;
        if (!services_ || FAILED(services_->QueryService(IID_IAuthenticate, IID_IAuthenticate,
                                                         reinterpret_cast<void**>(&auth))))
            return E_NOINTERFACE;
        LPWSTR user = nullptr, password = nullptr;
        const HRESULT hr = auth->Authenticate(parent, &user, &password);
        EXPECT_EQ(user, nullptr);
        EXPECT_EQ(password, nullptr);
        auth->Release();
        return hr;
    }

  private:
    // A variant of `type` whose value `set` fills in.
    template <typename Set>
    static VARIANT Of(VARTYPE type, Set set) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = type;
        set(v);
        return v;
    }
    static VARIANT Text(const wchar_t* s) {
        return Of(VT_BSTR, [&](VARIANT& v) { V_BSTR(&v) = SysAllocString(s); });
    }
    static VARIANT Number(ULONG n) {
        return Of(VT_UI4, [&](VARIANT& v) { V_UI4(&v) = n; });
    }
    static VARIANT Ref(VARIANT* target) {
        return Of(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { V_VARIANTREF(&v) = target; });
    }
    static VARIANT CancelRef(VARIANT_BOOL* cancel) {
        return Of(VT_BYREF | VT_BOOL, [&](VARIANT& v) { V_BOOLREF(&v) = cancel; });
    }
    static VARIANT Dispatch(IDispatch* d) {
        return Of(VT_DISPATCH, [&](VARIANT& v) { V_DISPATCH(&v) = d; });
    }
    static VARIANT Made(IDispatch** made) {
        return Of(VT_BYREF | VT_DISPATCH, [&](VARIANT& v) { V_DISPATCHREF(&v) = made; });
    }
    // Arguments given in the event's order; Invoke takes them last first.
    void Fire(DISPID id, std::vector<VARIANT> args) {
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        sink_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                      nullptr);
    }

    IDispatch* sink_ = nullptr;
    IServiceProvider* services_ = nullptr;
    IDispatch* top_ = nullptr;
    Frame frame_;
};

class ClassicRules : public ::testing::Test {
  protected:
    void SetUp() override {
        log_ = OnWine(CLASSIC_TEST_LOG);
        DeleteFileW(log_.c_str());
        _wputenv_s(L"PROBE_LOG", log_.c_str());
        client_ = comfixture::StartClient();
        ASSERT_NE(client_.gameView, 0u) << "the desktop or the dialogs could not start";
        game_ = std::make_unique<Control>(client_.gameView);
        launcher_ = std::make_unique<Control>(client_.launcherView);
        ASSERT_TRUE(game_->Ready() && launcher_->Ready()) << "no browser control";
    }
    void TearDown() override {
        game_.reset();
        launcher_.reset();
        comfixture::StopClient();
        _wputenv_s(L"PROBE_LOG", L"");
        DeleteFileW(log_.c_str());
    }
    std::wstring Log() const { return ReadText(log_); }

    comfixture::Client client_;
    std::unique_ptr<Control> game_, launcher_;
    std::wstring log_;
};

TEST_F(ClassicRules, AFrameOfAnotherOriginCannotReplaceTheTopPage) {
    Control& c = *game_;
    c.Shows(kGamePage.c_str());
    struct Case {
        const char* what;
        std::vector<const wchar_t*> frames;
        const wchar_t* headers;
        bool cancelled;
    };
    const std::vector<Case> cases = {
        {"the page's own link", {}, L"Referer: http://s1.game.test/play\r\n", false},
        {"the page's own script (no Referer), no other frame", {}, L"", false},
        {"a same-origin frame's script", {L"http://s1.game.test/list"}, L"", false},
        {"a blank frame is its parent's", {L"about:blank"}, L"", false},
        {"another origin's frame, by its Referer",
         {L"http://ads.test/frame"},
         L"Accept: */*\r\nreferer:  http://ads.test/frame \r\n",
         true},
        {"no Referer while a frame of another origin could have asked",
         {L"http://ads.test/frame"},
         L"",
         true},
        {"the page's own link beside that frame",
         {L"http://ads.test/frame"},
         L"Referer: HTTP://S1.game.test:80/play\r\n",
         false},
    };
    for (const Case& k : cases) {
        c.Shows(L"http://s1.game.test/other");  // a new document: no frames yet
        c.Shows(kGamePage.c_str(), k.frames);
        EXPECT_EQ(c.BeforeNavigate(c.Top(), L"http://elsewhere.test/", k.headers), k.cancelled)
            << k.what;
    }
    EXPECT_NE(Log().find(L"may not send the page elsewhere: http://elsewhere.test/"),
              std::wstring::npos);
    // A move to a fragment of the same page keeps its frames; a frame loads anything.
    c.Shows(kGamePage.c_str(), {L"http://ads.test/frame"});
    c.Shows((kGamePage + L"#top").c_str());
    EXPECT_TRUE(c.BeforeNavigate(c.Top(), L"http://elsewhere.test/"));
    EXPECT_FALSE(c.BeforeNavigate(c.AFrame(), L"http://elsewhere.test/"));
}

TEST_F(ClassicRules, TheClientsOwnNavigationIsNeverRefused) {
    Control& c = *game_;
    c.Shows(kGamePage.c_str(), {L"http://ads.test/frame"});
    w32::NativeWindow* n = w32::FindNative(static_cast<w32::CoreHandle>(client_.gameView));
    ASSERT_NE(n, nullptr);
    // The control may report the address spelt its own way.
    n->web->Navigate(L"http://S2.game.test");
    EXPECT_FALSE(c.BeforeNavigate(c.Top(), L"http://s2.game.test/"));
    // Once only: the same address asked by a page afterwards is the page's.
    EXPECT_TRUE(c.BeforeNavigate(c.Top(), L"http://s2.game.test/"));
}

TEST_F(ClassicRules, OtherProgramsAddressesAreNeverLaunchedByTheControl) {
    Control& c = *game_;
    c.Shows(kGamePage.c_str());
    EXPECT_TRUE(c.BeforeNavigate(c.AFrame(), L"steam://run/1"));
    EXPECT_TRUE(c.BeforeNavigate(c.Top(), L"tel:+100"));
    // The control tells no click for a navigation: not even a mail link opens.
    EXPECT_TRUE(c.BeforeNavigate(c.Top(), L"mailto:x@game.test"));
    // The control's own: a script link, its error pages, a blank page.
    EXPECT_FALSE(c.BeforeNavigate(c.Top(), L"javascript:void(0)"));
    EXPECT_FALSE(c.BeforeNavigate(c.Top(), L"res://ieframe.dll/dnserror.htm"));
    EXPECT_FALSE(c.BeforeNavigate(c.AFrame(), L"about:blank"));
    const std::wstring log = Log();
    for (const wchar_t* refused : {L"steam://run/1", L"tel:+100", L"mailto:x@game.test"})
        EXPECT_NE(log.find(std::wstring(L"a page's address is not opened: ") + refused),
                  std::wstring::npos)
            << log;
}

TEST_F(ClassicRules, ALocalPageShowsTheFilesOfItsOwnFolderOnly) {
    Control& c = *launcher_;
    c.Shows(L"file:///C:/Games/Nebrisk/web/launcher.html");
    EXPECT_FALSE(c.BeforeNavigate(c.Top(), L"file:///C:/Games/Nebrisk/web/news.html"));
    EXPECT_FALSE(c.BeforeNavigate(c.AFrame(), L"file:///C:/Games/Nebrisk/web/ad.html"));
    EXPECT_TRUE(c.BeforeNavigate(c.Top(), L"file:///C:/Windows/win.ini"));
    EXPECT_TRUE(c.BeforeNavigate(c.AFrame(), L"file:///C:/Games/Nebrisk/web/../config.ini"));
}

TEST_F(ClassicRules, NoLoginBoxInTheLauncherNorForAnythingButTheGamePageItself) {
    HWND parent = nullptr;
    // The launcher is silent, even for its own page.
    launcher_->BeforeNavigate(launcher_->Top(), L"http://launcher.test/embed/");
    EXPECT_EQ(launcher_->Login(&parent), E_ACCESSDENIED);
    EXPECT_EQ(parent, nullptr);
    // The game page while it is being fetched gets the control's box, over the game window.
    Control& c = *game_;
    c.Shows(kGamePage.c_str());
    ASSERT_FALSE(c.BeforeNavigate(c.Top(), L"http://s1.game.test/private/"));
    EXPECT_EQ(c.Login(&parent), S_OK);
    EXPECT_EQ(parent, w32::FindNative(static_cast<w32::CoreHandle>(client_.game))->hwnd);
    // Once it has arrived, a login is a frame's or a request's of the page: no box.
    c.Shows(L"http://s1.game.test/private/", {L"http://ads.test/frame"});
    EXPECT_EQ(c.Login(&parent), E_ACCESSDENIED);
    EXPECT_EQ(parent, nullptr);
    ASSERT_FALSE(c.BeforeNavigate(c.AFrame(), L"http://ads.test/login"));
    EXPECT_EQ(c.Login(&parent), E_ACCESSDENIED);
}

TEST_F(ClassicRules, DownloadsAreNeverWrittenAndNewWindowsNeverOpenInTheControl) {
    const std::wstring opened = OnWine(CLASSIC_OPENED);
    ASSERT_TRUE(recorder::UseRecordingBrowser(OnWine(CLASSIC_RECORDER), opened));

    Control& c = *game_;
    c.Shows(kGamePage.c_str());
    EXPECT_TRUE(c.NewWindow(L"http://ads.test/popup", 0));
    EXPECT_TRUE(c.OldNewWindow());
    ASSERT_FALSE(c.BeforeNavigate(c.AFrame(), L"http://files.test/by-page.zip"));
    EXPECT_TRUE(c.FileDownload(false));
    EXPECT_FALSE(c.FileDownload(true)) << "a document the control shows is no download";
    // The host's download manager takes every download and writes nothing.
    IDownloadManager* manager = nullptr;
    ASSERT_NE(c.Services(), nullptr) << "the client site offers no services";
    ASSERT_EQ(c.Services()->QueryService(kDownloadManager, kDownloadManager,
                                         reinterpret_cast<void**>(&manager)),
              S_OK);
    IMoniker* moniker = nullptr;
    ASSERT_EQ(CreateURLMoniker(nullptr, L"http://files.test/managed.zip", &moniker), S_OK);
    EXPECT_EQ(manager->Download(moniker, nullptr, BINDVERB_GET, 0, nullptr, nullptr, nullptr, 0),
              S_OK);
    moniker->Release();
    manager->Release();
    // A window the player asked for opens in the default browser. (The player's press in the
    // control's window, as the desktop reports it from the window's WM_LBUTTONDOWN: no page is
    // drawn here to click.)
    w32::Events().PlayerPressed();
    EXPECT_TRUE(c.NewWindow(L"https://forum.test/thread", NWMF_USERINITED | NWMF_FIRST));
    std::wstring text;
    for (int i = 0; i < 100 && text.find(L"forum.test") == std::wstring::npos; ++i) {
        Sleep(100);
        text = ReadText(opened);
    }
    EXPECT_NE(text.find(L"https://forum.test/thread"), std::wstring::npos) << text;
    for (const wchar_t* never : {L"popup", L".zip"})
        EXPECT_EQ(text.find(never), std::wstring::npos) << text;
}

}  // namespace
