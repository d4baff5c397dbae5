// The WebView2 host in process under Wine, against test doubles of the runtime that the client
// reaches the way it reaches the real one: WebView2Loader.dll beside the executable (here the
// doubles' own), its entry points looked up with GetProcAddress. The tests fire the engine's
// events through the doubles and check what the player would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser_recorder.h"
#include "platform/backend/win32/native_internal.h"
#include "platform/backend/win32/web_host.h"
#include "platform/core/page_rules.h"
#include "test_runtime.h"
#include "webview2_fixture.h"

namespace {

const std::wstring kLauncherPage = L"http://launcher.test/embed/";
const std::wstring kGamePage = L"http://s1.game.test/play";

std::wstring ExecutableDirectory() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring full(path, n);
    return full.substr(0, full.find_last_of(L"\\/") + 1);
}

wv2test::Runtime* TheRuntime() {
    const std::wstring path = ExecutableDirectory() + L"WebView2Loader.dll";
    HMODULE loader = LoadLibraryW(path.c_str());
    auto get = reinterpret_cast<WebView2TestRuntimeFn>(
        reinterpret_cast<void*>(GetProcAddress(loader, "WebView2TestRuntime")));
    return get ? get() : nullptr;
}

// config.ini beside the executable, as an operator writes it.
void WriteEngineSetting(const char* value) {
    const std::wstring file = ExecutableDirectory() + L"config.ini";
    if (!value) {
        DeleteFileW(file.c_str());
        return;
    }
    const std::string text = std::string("[tova]\r\nweb_engine=") + value + "\r\n";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

using recorder::OnWine;
using recorder::ReadText;

std::wstring ReadOpened() {
    return ReadText(OnWine(WV2_OPENED));
}

// The client's log lines go to a file while it lives.
class LogFile {
  public:
    LogFile() : path_(ExecutableDirectory() + L"webview2-test.log") {
        DeleteFileW(path_.c_str());
        _wputenv_s(L"PROBE_LOG", path_.c_str());
    }
    ~LogFile() {
        _wputenv_s(L"PROBE_LOG", L"");
        DeleteFileW(path_.c_str());
    }
    int Lines() const {
        const std::wstring text = ReadText(path_);
        return static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
    }

  private:
    std::wstring path_;
};

// Runs the thread's messages until `done` holds, for at most ten seconds.
template <typename Done>
bool PumpUntil(Done done) {
    const DWORD until = GetTickCount() + 10000;
    while (!done()) {
        if (static_cast<LONG>(GetTickCount() - until) > 0) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
}

class WebView2Host : public ::testing::Test {
  protected:
    void SetUp() override {
        runtime_ = TheRuntime();
        ASSERT_NE(runtime_, nullptr) << "the doubles' loader is not beside the test program";
        runtime_->Reset(true);
        WriteEngineSetting(nullptr);
        ASSERT_TRUE(wv2fixture::StartDesktop());
    }
    void TearDown() override {
        wv2fixture::StopAll();
        if (runtime_) runtime_->Reset(false);
        WriteEngineSetting(nullptr);
    }

    static HWND Container(wv2fixture::Handle view) {
        w32::NativeWindow* n = w32::FindNative(static_cast<w32::CoreHandle>(view));
        return n ? n->hwnd : nullptr;
    }
    static w32::WebHost* Host(wv2fixture::Handle view) {
        w32::NativeWindow* n = w32::FindNative(static_cast<w32::CoreHandle>(view));
        return n ? n->web : nullptr;
    }
    wv2test::Page* PageOf(wv2fixture::Handle view) { return runtime_->PageIn(Container(view)); }

    // Both windows up, their views made.
    void OpenBoth() {
        launcher_ = wv2fixture::OpenLauncher(kLauncherPage);
        game_ = wv2fixture::OpenGame(kGamePage);
        ASSERT_NE(launcher_, 0u);
        ASSERT_NE(game_, 0u);
        runtime_->Complete();
        ASSERT_NE(PageOf(launcher_), nullptr);
        ASSERT_NE(PageOf(game_), nullptr);
    }

    // The launcher page's secret, as its host script holds it.
    std::wstring Secret() {
        const std::wstring scripts = PageOf(launcher_)->ScriptsAtLoad();
        const auto hex = [](wchar_t c) {
            return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
        };
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            std::size_t j = i;
            while (j < scripts.size() && hex(scripts[j])) ++j;
            if (j - i >= 32) return scripts.substr(i, j - i);
            i = j;
        }
        return {};
    }
    static std::wstring OutLink(const std::wstring& key, const std::wstring& title,
                                const std::wstring& url) {
        return L"{\"k\":\"" + key + L"\",\"name\":\"outLink\",\"args\":[{\"t\":\"s\",\"v\":\"" +
               title + L"\"},{\"t\":\"s\",\"v\":\"" + url + L"\"}]}";
    }

    wv2test::Runtime* runtime_ = nullptr;
    wv2fixture::Handle launcher_ = 0, game_ = 0;
};

TEST_F(WebView2Host, WithoutRuntimeOrWhenTheOperatorSaysClassicTheViewIsTheClassicControl) {
    struct Case {
        bool installed;
        const char* setting;
    } cases[] = {{false, nullptr}, {false, "webview2"}, {true, "classic"}, {true, "CLASSIC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(no setting)");
        runtime_->Reset(c.installed);
        WriteEngineSetting(c.setting);
        launcher_ = wv2fixture::OpenLauncher(kLauncherPage);
        ASSERT_NE(launcher_, 0u);
        runtime_->Complete();
        EXPECT_NE(w32::WebHostUiHandler(Host(launcher_)), nullptr);
        EXPECT_EQ(runtime_->EnvironmentsMade(), 0);
        wv2fixture::CloseLauncher();
    }
}

// An install folder deeper than MAX_PATH: config.ini beside the executable is still the one read
// (a path cut at MAX_PATH names another file, and the operator's choice is lost).
TEST_F(WebView2Host, TheEngineSettingIsReadBesideAnExecutableInALongPath) {
    std::wstring dir = ExecutableDirectory();
    std::vector<std::wstring> made;
    while (dir.size() < 320) {
        dir += L"an-install-folder-with-a-long-name\\";
        CreateDirectoryW((L"\\\\?\\" + dir).c_str(), nullptr);
        made.push_back(dir);
    }
    const std::wstring config = L"\\\\?\\" + dir + L"config.ini";
    const std::string text = "[tova]\r\nweb_engine=classic\r\n";
    HANDLE h = CreateFileW(config.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    wv2fixture::SetExecutablePath(dir + L"nebrisk.exe");
    launcher_ = wv2fixture::OpenLauncher(kLauncherPage);
    runtime_->Complete();
    EXPECT_NE(w32::WebHostUiHandler(Host(launcher_)), nullptr) << "web_engine=classic was not read";
    EXPECT_EQ(runtime_->EnvironmentsMade(), 0);
    wv2fixture::SetExecutablePath(L"");
    DeleteFileW(config.c_str());
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
}

TEST_F(WebView2Host, SettingsAndScriptsAskedForBeforeTheControllerArriveAreInForceForTheFirstPage) {
    WriteEngineSetting("Auto");
    launcher_ = wv2fixture::OpenLauncher(kLauncherPage);
    game_ = wv2fixture::OpenGame(kGamePage);
    // Creation is asynchronous: nothing is shown until the engine has answered.
    EXPECT_EQ(PageOf(launcher_), nullptr);
    runtime_->Complete();
    wv2test::Page* launcher = PageOf(launcher_);
    wv2test::Page* game = PageOf(game_);
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(game, nullptr);
    // One environment (one browser process) for both views.
    EXPECT_EQ(runtime_->EnvironmentsMade(), 1);
    EXPECT_EQ(std::wstring(launcher->Shown()), kLauncherPage);
    EXPECT_EQ(launcher->Loads(), 1);
    // The host script was in place for the first load (its registration completes later than
    // the navigation was asked for), and so was the silence asked for after the page; the game
    // view gets no host object.
    EXPECT_NE(std::wstring(launcher->ScriptsAtLoad()).find(L"chrome.webview"), std::wstring::npos);
    EXPECT_FALSE(Secret().empty());
    EXPECT_FALSE(launcher->DefaultDialogsAtLoad());
    EXPECT_NE(std::wstring(launcher->ScriptsAtLoad()).find(L"window.print"), std::wstring::npos);
    EXPECT_EQ(std::wstring(game->Shown()), kGamePage);
    EXPECT_EQ(std::wstring(game->ScriptsAtLoad()).find(L"window.print"), std::wstring::npos);
    EXPECT_EQ(std::wstring(game->ScriptsAtLoad()).find(L"chrome.webview"), std::wstring::npos);
    EXPECT_TRUE(game->DefaultDialogsAtLoad());
    // Every view: the user style, no developer tools, no status bar; shown with its window.
    for (wv2test::Page* page : {launcher, game}) {
        EXPECT_NE(std::wstring(page->ScriptsAtLoad()).find(L"overflow:hidden!important"),
                  std::wstring::npos);
        EXPECT_FALSE(page->DevToolsEnabled());
        EXPECT_FALSE(page->StatusBarEnabled());
        EXPECT_TRUE(page->Visible());
    }
}

TEST_F(WebView2Host, ALauncherPageNamedByItsPathIsNavigatedToAsAFileUri) {
    // "Causes a navigation of the top level document to the specified URI" (Navigate): the
    // engine is given a URI where the operator wrote the path of a page beside the client.
    launcher_ = wv2fixture::OpenLauncher(L"C:\\Program Files\\Nebrisk\\launcher.html");
    runtime_->Complete();
    wv2test::Page* launcher = PageOf(launcher_);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(std::wstring(launcher->Shown()), L"file:///C:/Program%20Files/Nebrisk/launcher.html");
    wv2fixture::CloseLauncher();
}

TEST_F(WebView2Host, AViewGoneBeforeItsControllerArrivesReleasesIt) {
    launcher_ = wv2fixture::OpenLauncher(kLauncherPage);
    const HWND container = Container(launcher_);
    wv2fixture::CloseLauncher();
    runtime_->Complete();
    EXPECT_EQ(runtime_->PageIn(container), nullptr) << "the late controller was not closed";
}

TEST_F(WebView2Host, AnEngineFailureHandsTheViewToTheClassicControlWithItsRequests) {
    for (bool environmentFails : {true, false}) {
        SCOPED_TRACE(environmentFails ? "environment" : "controller");
        runtime_->Reset(true);
        if (environmentFails)
            runtime_->FailNextEnvironment(E_FAIL);
        else
            runtime_->FailControllers(E_OUTOFMEMORY);
        launcher_ = wv2fixture::OpenLauncher(kLauncherPage);
        runtime_->Complete();
        EXPECT_EQ(PageOf(launcher_), nullptr);
        // The classic control has the view, with the host object asked for before it came.
        IDocHostUIHandler* ui = w32::WebHostUiHandler(Host(launcher_));
        ASSERT_NE(ui, nullptr);
        IDispatch* external = nullptr;
        EXPECT_EQ(ui->GetExternal(&external), S_OK);
        ASSERT_NE(external, nullptr);
        external->Release();
        wv2fixture::CloseLauncher();
    }
}

TEST_F(WebView2Host, PageMessagesFromTheTopPageOrAFrameAtAnyDepthNeedTheSecret) {
    OpenBoth();
    // The game view's page has no host object: nothing it posts reaches a dialog.
    PageOf(game_)->PostFromPage(OutLink(Secret(), L"S1", kGamePage).c_str(), 0);
    EXPECT_TRUE(wv2fixture::TakeCalls().empty());
    // The top page, a frame, a frame in that frame (the host script in each decides whether it
    // gets the object; a frame posts on its own object).
    for (int depth : {0, 1, 2}) {
        SCOPED_TRACE(depth);
        if (depth > 0) {
            launcher_ = wv2fixture::OpenLauncher(kLauncherPage);
            runtime_->Complete();
        }
        wv2test::Page* launcher = PageOf(launcher_);
        ASSERT_NE(launcher, nullptr);
        const std::wstring secret = Secret();
        // Without the view's secret, or with another, a message is refused unread.
        launcher->PostFromPage(OutLink(L"", L"S1", kGamePage).c_str(), depth);
        launcher->PostFromPage(OutLink(std::wstring(secret.size(), L'0'), L"S1", kGamePage).c_str(),
                               depth);
        EXPECT_TRUE(wv2fixture::TakeCalls().empty());
        EXPECT_TRUE(wv2fixture::LauncherOpen());
        // With it the call reaches the dialog, which hands over (closes its own window from
        // inside the call).
        launcher->PostFromPage(OutLink(secret, L"S1", kGamePage).c_str(), depth);
        const auto calls = wv2fixture::TakeCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], std::make_pair(std::wstring(L"S1"), kGamePage));
        EXPECT_FALSE(wv2fixture::LauncherOpen());
    }
}

// No Referer reaches NavigationStarting and nothing there names the asking frame: the host
// refuses nothing for want of it. A frame of another origin is held back by the engine itself.
TEST_F(WebView2Host, TheTopPageMovesOnByItselfAndAFrameOfAnotherSiteOnlyByAClick) {
    LogFile log;
    OpenBoth();
    using Kind = wv2test::Page::Navigation;
    // "@" stands for the origin of the page shown when the case starts.
    const struct Case {
        const char* what;
        const wchar_t* from;  // the asking document; empty: the top page itself
        bool click;
        Kind kind;
        const wchar_t* to;
        const wchar_t* redirectedTo;
        bool replaced;
    } cases[] = {
        {"the top page's own script (after a login, a meta refresh, form.submit())", L"", false,
         Kind::NewDocument, L"http://portal.test/lobby", nullptr, true},
        {"a frame of another site", L"http://ads.test/frame.html", false, Kind::NewDocument,
         L"http://ads.test/takeover", nullptr, false},
        {"a frame of the top page's origin", L"@/inner.html", false, Kind::NewDocument, L"@/next",
         nullptr, true},
        {"the top page's link, redirected elsewhere", L"", false, Kind::NewDocument, L"@/go",
         L"http://portal.test/", true},
        {"a reload", L"", false, Kind::Reload, L"@/", nullptr, true},
        {"back or forward", L"", false, Kind::BackOrForward, L"http://earlier.test/", nullptr,
         true},
        {"a clicked link (target=_top) in a frame of another site", L"http://ads.test/frame.html",
         true, Kind::NewDocument, L"http://ads.test/landing", nullptr, true},
    };
    for (wv2fixture::Handle view : {launcher_, game_}) {
        wv2test::Page* page = PageOf(view);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const std::wstring before = page->Shown();
            const std::wstring origin = win::OriginOf(before);
            const auto expand = [&](const wchar_t* text) {
                std::wstring out = text ? text : L"";
                if (!out.empty() && out[0] == L'@') out.replace(0, 1, origin);
                return out;
            };
            const std::wstring to = expand(c.to);
            const std::wstring shown = c.redirectedTo ? c.redirectedTo : to;
            const int lines = log.Lines();
            EXPECT_EQ(page->NavigateTop(to.c_str(), expand(c.from).c_str(), c.click, c.kind,
                                        c.redirectedTo),
                      c.replaced);
            EXPECT_EQ(std::wstring(page->Shown()), c.replaced ? shown : before);
            EXPECT_EQ(log.Lines(), lines) << "the engine's own refusal is its own to report";
        }
    }
}

TEST_F(WebView2Host, KeysAreDecidedByTheCoreWhileTheEngineWaits) {
    OpenBoth();
    wv2test::Page* game = PageOf(game_);
    wv2test::Page* launcher = PageOf(launcher_);
    // F5 in the game: its own reload to the start address, once, never the engine's.
    const int loads = game->Loads();
    EXPECT_TRUE(game->PressKey(VK_F5));
    EXPECT_EQ(game->Loads(), loads + 1);
    EXPECT_EQ(std::wstring(game->Shown()), kGamePage);
    // F11: the window's full screen; Esc leaves it and still reaches the page.
    game->PressKey(VK_F11);
    EXPECT_TRUE(wv2fixture::GameFullScreen());
    EXPECT_FALSE(game->PressKey(VK_ESCAPE));
    EXPECT_FALSE(wv2fixture::GameFullScreen());
    // A key the core does not take goes to the page.
    EXPECT_FALSE(game->PressKey('C'));
    // The launcher has no F5 rule: the engine's own reload stays.
    const int launcherLoads = launcher->Loads();
    EXPECT_FALSE(launcher->PressKey(VK_F5));
    EXPECT_EQ(launcher->Loads(), launcherLoads + 1);
    // F12: the game goes to the tray (or the taskbar).
    EXPECT_TRUE(game->PressKey(VK_F12));
    EXPECT_FALSE(wv2fixture::GameShown());
}

// The engine hears of neither a minimised top window nor a hidden one: the page would go on
// rendering at full rate, and document.visibilityState would never say hidden.
TEST_F(WebView2Host, TheViewIsHiddenWhileItsWindowIsMinimisedOrInTheTray) {
    OpenBoth();
    wv2test::Page* game = PageOf(game_);
    ASSERT_TRUE(game->Visible());
    wv2fixture::ShowGame(SW_MINIMIZE);
    EXPECT_FALSE(game->Visible());
    wv2fixture::ShowGame(SW_RESTORE);
    EXPECT_TRUE(game->Visible());
    // F12: to the tray (or minimised where there is none), and back.
    EXPECT_TRUE(game->PressKey(VK_F12));
    ASSERT_FALSE(wv2fixture::GameShown());
    EXPECT_FALSE(game->Visible());
    wv2fixture::ShowGame(SW_SHOW);
    wv2fixture::ShowGame(SW_RESTORE);
    ASSERT_TRUE(wv2fixture::GameShown());
    EXPECT_TRUE(game->Visible());
    EXPECT_TRUE(PageOf(launcher_)->Visible()) << "another window's view is left as it is";
}

// A drop-down opens where the engine believes its window is: after the launcher was dragged and
// after the game went to full screen, that must be where the window is now.
TEST_F(WebView2Host, DropDownsOpenWhereTheViewIsAfterItsWindowMoved) {
    OpenBoth();
    const auto corner = [&](wv2fixture::Handle view) {
        POINT p{0, 0};
        ClientToScreen(Container(view), &p);
        return p;
    };
    const auto expectAt = [&](wv2fixture::Handle view) {
        const POINT engine = PageOf(view)->DropDownAt(), real = corner(view);
        EXPECT_EQ(engine.x, real.x);
        EXPECT_EQ(engine.y, real.y);
    };
    const POINT before = corner(launcher_);
    wv2fixture::MoveLauncher(before.x + 37, before.y + 23);
    ASSERT_NE(corner(launcher_).x, before.x);
    expectAt(launcher_);
    PageOf(game_)->PressKey(VK_F11);
    ASSERT_TRUE(wv2fixture::GameFullScreen());
    expectAt(game_);
    PageOf(game_)->PressKey(VK_F11);
    expectAt(game_);
}

// The engine's window paints nothing into the keyed launcher's surface, and a keyed window is
// see-through and click-through on its key pixels: under the view the surface must hold another
// colour, or the page is clicked through. Elsewhere the launcher stays keyed. (Wine shows how
// the surface is painted; how the system's compositor hit-tests it only Windows shows.)
TEST_F(WebView2Host, TheKeyedLauncherHoldsNoKeyPixelUnderItsView) {
    OpenBoth();
    const HWND container = Container(launcher_);
    const HWND dialog = GetAncestor(container, GA_ROOT);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(dialog, &key, &alpha, &flags));
    ASSERT_TRUE(flags & LWA_COLORKEY);
    RedrawWindow(dialog, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT view{};
    GetWindowRect(container, &view);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&view), 2);
    RECT client{};
    GetClientRect(dialog, &client);
    ASSERT_TRUE(view.left > 2 || view.top > 2) << "no room beside the view";
    HDC dc = GetDC(dialog);
    const POINT inside[] = {{(view.left + view.right) / 2, (view.top + view.bottom) / 2},
                            {view.left + 1, view.top + 1},
                            {view.right - 2, view.bottom - 2}};
    for (const POINT& p : inside) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_NE(GetPixel(dc, p.x, p.y), key) << "a key pixel under the view";
    }
    EXPECT_EQ(GetPixel(dc, 1, 1), key) << "the launcher's own background is no longer keyed";
    ReleaseDC(dialog, dc);
}

TEST_F(WebView2Host, PageFullScreenIsTheWindowsInTheGameAndRefusedInTheLauncher) {
    OpenBoth();
    wv2test::Page* game = PageOf(game_);
    game->RequestFullScreen(true);
    EXPECT_TRUE(wv2fixture::GameFullScreen());
    game->RequestFullScreen(false);
    EXPECT_FALSE(wv2fixture::GameFullScreen());
    // The window leaving its full screen (F11 here) takes the page's element out too.
    game->RequestFullScreen(true);
    game->PressKey(VK_F11);
    EXPECT_FALSE(wv2fixture::GameFullScreen());
    EXPECT_FALSE(game->InFullScreen());
    wv2test::Page* launcher = PageOf(launcher_);
    launcher->RequestFullScreen(true);
    EXPECT_FALSE(launcher->InFullScreen());
}

TEST_F(WebView2Host, TheLauncherShowsNeitherScriptBoxesNorThePrintDialog) {
    OpenBoth();
    bool shown = true, answer = true;
    PageOf(launcher_)->Confirm(&shown, &answer);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(answer);
    PageOf(launcher_)->PressKeyWithCtrl('P');
    EXPECT_EQ(PageOf(launcher_)->PrintDialogsShown(), 0);
    // The game view shows the engine's own boxes and keeps its print key.
    PageOf(game_)->Confirm(&shown, &answer);
    EXPECT_TRUE(shown);
    PageOf(game_)->PressKeyWithCtrl('P');
    EXPECT_EQ(PageOf(game_)->PrintDialogsShown(), 1);
}

// Silent: no dialog box of the engine's in the launcher, and Save as would write a file, which
// no page may make the client do. The game window keeps the browser's own menu and keys. A
// runtime older than the context-menu event (ICoreWebView2_11) and the save-as event (_25)
// still keeps the launcher silent: no context menu there at all.
TEST_F(WebView2Host, TheSilentLauncherNeitherPrintsNorSavesOnAnyRuntime) {
    for (int newest : {25, 10}) {
        SCOPED_TRACE("ICoreWebView2_" + std::to_string(newest));
        runtime_->Reset(true);
        runtime_->LimitInterfaces(newest);
        OpenBoth();
        wv2test::Page* launcher = PageOf(launcher_);
        EXPECT_FALSE(launcher->ContextMenuOffers(L"print"));
        EXPECT_FALSE(launcher->ContextMenuOffers(L"saveAs"));
        EXPECT_EQ(launcher->ContextMenuOffers(L"copy"), newest >= 11);
        launcher->PressKeyWithCtrl('S');
        launcher->PressKeyWithCtrl('P');
        EXPECT_EQ(launcher->SaveAsDialogsShown(), 0);
        EXPECT_EQ(launcher->PrintDialogsShown(), 0);
        wv2test::Page* game = PageOf(game_);
        EXPECT_TRUE(game->ContextMenuOffers(L"saveAs"));
        EXPECT_TRUE(game->ContextMenuOffers(L"print"));
        game->PressKeyWithCtrl('S');
        EXPECT_EQ(game->SaveAsDialogsShown(), 1);
        wv2fixture::StopAll();
        ASSERT_TRUE(wv2fixture::StartDesktop());
    }
}

// "Any other address (tel:, steam:, a program's own scheme) is not opened and one line is
// logged": the core decides it in WebView2 too, where the runtime tells of it
// (LaunchingExternalUriScheme, ICoreWebView2_18); an older runtime shows its own prompt.
TEST_F(WebView2Host, OtherSchemesAreTheCoresToDecideNotTheEnginesPrompt) {
    for (int newest : {25, 17}) {
        SCOPED_TRACE("ICoreWebView2_" + std::to_string(newest));
        LogFile log;
        runtime_->Reset(true);
        runtime_->LimitInterfaces(newest);
        OpenBoth();
        wv2test::Page* game = PageOf(game_);
        const int lines = log.Lines();
        using Kind = wv2test::Page::Navigation;
        EXPECT_FALSE(game->NavigateTop(L"steam://run/1", L"", true, Kind::NewDocument, nullptr));
        EXPECT_EQ(std::wstring(game->Shown()), kGamePage);
        EXPECT_EQ(game->ExternalPromptsShown(), newest >= 18 ? 0 : 1);
        if (newest >= 18) {
            EXPECT_TRUE(PumpUntil([&] { return log.Lines() == lines + 1; }))
                << "the refusal was not logged";
        }
        wv2fixture::StopAll();
        ASSERT_TRUE(wv2fixture::StartDesktop());
    }
}

TEST_F(WebView2Host, OnlyTheGamePageItselfMayAskForAPassword) {
    OpenBoth();
    EXPECT_FALSE(PageOf(launcher_)->AskForLogin(kLauncherPage.c_str())) << "the launcher is silent";
    EXPECT_TRUE(PageOf(game_)->AskForLogin(L"http://s1.game.test/private/"));
    EXPECT_FALSE(PageOf(game_)->AskForLogin(L"http://ads.test/frame"))
        << "a frame of another site may not ask for the player's password";
}

// The current user's proxy settings as the system's Internet options write them (the value
// WinHTTP reads): a fixed proxy "host:port", or none.
void SetSystemProxy(const wchar_t* proxy) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER,
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections",
                    0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    // Version, change counter, flags (1 direct, 2 a fixed proxy), then counted strings: the
    // proxy, its bypass list and an automatic configuration address.
    const std::string server = proxy ? std::string(proxy, proxy + wcslen(proxy)) : std::string();
    std::vector<BYTE> blob;
    const auto put = [&](DWORD v) {
        const BYTE* b = reinterpret_cast<const BYTE*>(&v);
        blob.insert(blob.end(), b, b + 4);
    };
    put(0x46);
    put(1);
    put(proxy ? 3 : 1);
    put(static_cast<DWORD>(server.size()));
    blob.insert(blob.end(), server.begin(), server.end());
    put(0);
    put(0);
    blob.resize(blob.size() + 32, 0);
    RegSetValueExW(key, L"DefaultConnectionSettings", 0, REG_BINARY, blob.data(),
                   static_cast<DWORD>(blob.size()));
    RegCloseKey(key);
}

TEST_F(WebView2Host, AProxysLoginIsTheEnginesToAskInEitherWindow) {
    SetSystemProxy(L"proxy.test:3128");
    OpenBoth();
    EXPECT_TRUE(PageOf(game_)->AskForProxyLogin(L"http://proxy.test:3128"));
    EXPECT_TRUE(PageOf(launcher_)->AskForProxyLogin(L"http://PROXY.test:3128/"));
    // A server that merely looks like one is still a server.
    EXPECT_FALSE(PageOf(game_)->AskForLogin(L"http://proxy.test:8080/"));
    SetSystemProxy(nullptr);
    EXPECT_FALSE(PageOf(game_)->AskForProxyLogin(L"http://proxy.test:3128"))
        << "no proxy configured: an address of another origin";
}

// "If a WebView2 app tries to create a nested message loop or modal UI synchronously within a
// WebView2 event handler, ... Such reentrancy isn't supported" (the threading model's
// Reentrancy): handing an address over (which may show the system's app chooser) waits until
// the engine's event has returned. A refused address logs its line at the hand-off.
TEST_F(WebView2Host, AddressesAreHandedOverAfterTheEnginesEventReturned) {
    LogFile log;
    OpenBoth();
    const int lines = log.Lines();
    EXPECT_FALSE(PageOf(game_)->RequestNewWindow(L"tel:+100200300", true));
    EXPECT_EQ(log.Lines(), lines) << "handed over inside the engine's event";
    EXPECT_TRUE(PumpUntil([&] { return log.Lines() == lines + 1; })) << log.Lines() - lines;
}

TEST_F(WebView2Host, DownloadsAreNeverWrittenAndNewWindowsNeverOpen) {
    // The test prefix's default browser records what it is asked to open.
    ASSERT_TRUE(recorder::UseRecordingBrowser(OnWine(WV2_RECORDER), OnWine(WV2_OPENED)));

    OpenBoth();
    wv2test::Page* page = PageOf(game_);
    EXPECT_FALSE(page->StartDownload(L"http://files.test/by-page.zip", false));
    EXPECT_FALSE(page->RequestNewWindow(L"http://ads.test/popup", false));
    page->PressInView();
    EXPECT_FALSE(page->StartDownload(L"http://files.test/clicked.zip", true));
    // One press, one address: the rest of what the page asks for during it opens nothing.
    EXPECT_FALSE(page->RequestNewWindow(L"https://forum.test/second", true));
    page->PressInView();
    EXPECT_FALSE(page->RequestNewWindow(L"https://forum.test/thread", true));
    EXPECT_FALSE(page->RequestNewWindow(L"https://forum.test/third", true));
    // What the player clicked opens in the default browser; nothing the page did by itself.
    // Each address goes to its own browser process: wait for both, in any order.
    std::wstring opened;
    const auto both = [&] {
        return opened.find(L"forum.test/thread") != std::wstring::npos &&
               opened.find(L"clicked.zip") != std::wstring::npos;
    };
    PumpUntil([&] {
        opened = ReadOpened();
        return both();
    });
    EXPECT_NE(opened.find(L"http://files.test/clicked.zip"), std::wstring::npos) << opened;
    EXPECT_NE(opened.find(L"https://forum.test/thread"), std::wstring::npos) << opened;
    EXPECT_EQ(opened.find(L"by-page"), std::wstring::npos) << opened;
    EXPECT_EQ(opened.find(L"popup"), std::wstring::npos) << opened;
    EXPECT_EQ(opened.find(L"second"), std::wstring::npos) << opened;
    EXPECT_EQ(opened.find(L"third"), std::wstring::npos) << opened;

    // A click that loaded nothing is spent by the page's own next navigation: the page cannot
    // start a download of that address later as if it were the player's.
    DeleteFileW(OnWine(WV2_OPENED).c_str());
    page->PressInView();
    page->ClickLinkLoadingNothing(L"http://files.test/stale.zip");
    EXPECT_FALSE(page->StartDownload(L"http://files.test/stale.zip", false));
    EXPECT_FALSE(page->RequestNewWindow(L"https://forum.test/after", true));
    // Each address has its own browser process: the later one arriving proves nothing about
    // the earlier, so the stale one is given the whole time bound to show up.
    PumpUntil([&] {
        opened = ReadOpened();
        return opened.find(L"stale.zip") != std::wstring::npos;
    });
    EXPECT_NE(opened.find(L"forum.test/after"), std::wstring::npos) << opened;
    EXPECT_EQ(opened.find(L"stale.zip"), std::wstring::npos) << opened;

    // A clicked link with the download attribute, or in a frame, raises no NavigationStarting of
    // the view: the press is the click. Without one, or after the page's own navigation, the
    // page's download is its own.
    DeleteFileW(OnWine(WV2_OPENED).c_str());
    page->PressInView();
    EXPECT_FALSE(page->StartDownloadWithoutNavigation(L"http://files.test/attribute.zip"));
    EXPECT_FALSE(page->StartDownloadWithoutNavigation(L"http://files.test/again.zip"));
    page->PressInView();
    page->NavigateTop(L"http://s1.game.test/next", L"", false,
                      wv2test::Page::Navigation::NewDocument, nullptr);
    EXPECT_FALSE(page->StartDownloadWithoutNavigation(L"http://files.test/after-own.zip"));
    PumpUntil([&] {
        opened = ReadOpened();
        return opened.find(L"attribute.zip") != std::wstring::npos;
    });
    EXPECT_NE(opened.find(L"attribute.zip"), std::wstring::npos) << opened;
    EXPECT_EQ(opened.find(L"again.zip"), std::wstring::npos) << opened;
    EXPECT_EQ(opened.find(L"after-own.zip"), std::wstring::npos) << opened;
}

TEST_F(WebView2Host, AFailedRendererIsReloadedOncePerNavigation) {
    OpenBoth();
    wv2test::Page* game = PageOf(game_);
    game->RendererExited();
    EXPECT_EQ(std::wstring(game->Shown()), kGamePage);
    game->RendererExited();
    EXPECT_EQ(std::wstring(game->Shown()), L"error page") << "a page that keeps crashing loops";
    // A new navigation (F5 in the game) earns one reload again.
    game->PressKey(VK_F5);
    game->RendererExited();
    EXPECT_EQ(std::wstring(game->Shown()), kGamePage);
}

// A new browser process cannot have the user data folder before the one that exited let go of
// it, which BrowserProcessExited tells, before or after ProcessFailed.
TEST_F(WebView2Host, AfterTheBrowserProcessExitsEveryViewComesBackWithItsPage) {
    for (bool exitedEventFirst : {false, true}) {
        SCOPED_TRACE(exitedEventFirst ? "BrowserProcessExited first" : "ProcessFailed first");
        runtime_->Reset(true);
        OpenBoth();
        const int environments = runtime_->EnvironmentsMade();
        runtime_->ExitBrowserProcess(exitedEventFirst);
        EXPECT_EQ(PageOf(launcher_), nullptr);
        runtime_->Complete();
        EXPECT_EQ(runtime_->EnvironmentsMade(), environments + 1)
            << "one new environment for both views";
        EXPECT_EQ(w32::WebHostUiHandler(Host(launcher_)), nullptr)
            << "the launcher's view went to the classic control";
        wv2test::Page* launcher = PageOf(launcher_);
        wv2test::Page* game = PageOf(game_);
        ASSERT_NE(launcher, nullptr);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(std::wstring(launcher->Shown()), kLauncherPage);
        EXPECT_EQ(std::wstring(game->Shown()), kGamePage);
        EXPECT_FALSE(launcher->DefaultDialogsAtLoad());
        // The launcher's host object works in the new view.
        launcher->PostFromPage(OutLink(Secret(), L"S2", kGamePage).c_str(), 0);
        EXPECT_EQ(wv2fixture::TakeCalls().size(), 1u);
        wv2fixture::StopAll();
        ASSERT_TRUE(wv2fixture::StartDesktop());
    }
}

}  // namespace
