// The native windows the desktop makes for the client's own dialogs, watched from inside the
// process: owners from creation, the system's maximised placement, and no restyling while a
// window only moves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "com_fixture.h"
#include "platform/backend/win32/native_internal.h"
#include "platform/core/identity.h"

namespace {

// What the process's windows were told, gathered by hooks on this thread.
struct Watched {
    std::vector<std::pair<HWND, HWND>> created;  // our top-level windows, with their owner
    std::map<HWND, int> styleChanges, frameChanges;
};
Watched g_watched;

LRESULT CALLBACK OnCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        const std::wstring ours = win::AppIdentity().displayName + L"Window";
        if (!(cs->style & WS_CHILD) && !IS_INTRESOURCE(cs->lpszClass) && ours == cs->lpszClass)
            g_watched.created.emplace_back(reinterpret_cast<HWND>(wParam), cs->hwndParent);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<CWPSTRUCT*>(lParam);
    if (code == HC_ACTION) {
        if (m->message == WM_STYLECHANGED) ++g_watched.styleChanges[m->hwnd];
        if (m->message == WM_WINDOWPOSCHANGING &&
            (reinterpret_cast<WINDOWPOS*>(m->lParam)->flags & SWP_FRAMECHANGED))
            ++g_watched.frameChanges[m->hwnd];
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class NativeWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        g_watched = {};
        creation_ = SetWindowsHookExW(WH_CBT, OnCreation, nullptr, GetCurrentThreadId());
        messages_ = SetWindowsHookExW(WH_CALLWNDPROC, OnMessage, nullptr, GetCurrentThreadId());
        client_ = comfixture::StartClient();
        ASSERT_NE(client_.game, 0u) << "the desktop or the client's dialogs could not start";
        Pump();
    }
    void TearDown() override {
        comfixture::StopClient();
        UnhookWindowsHookEx(messages_);
        UnhookWindowsHookEx(creation_);
    }

    static HWND Native(std::uintptr_t core) {
        w32::NativeWindow* n = w32::FindNative(static_cast<w32::CoreHandle>(core));
        return n ? n->hwnd : nullptr;
    }
    static w32::WebHost* Host(std::uintptr_t view) {
        w32::NativeWindow* n = w32::FindNative(static_cast<w32::CoreHandle>(view));
        return n ? n->web : nullptr;
    }
    static RECT NativeRect(std::uintptr_t core) {
        RECT r{};
        GetWindowRect(Native(core), &r);
        return r;
    }
    static comfixture::Rect AsRect(const RECT& r) {
        return comfixture::Rect{r.left, r.top, r.right, r.bottom};
    }
    // Lets the window manager's answers arrive.
    static void Pump() {
        for (int i = 0; i < 20; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(10);
        }
    }
    // Pumps until `done` holds or 10 s have passed: the window manager under Wine answers a
    // placement when it gets to it, later on a busy machine.
    template <typename Done>
    static void PumpUntil(Done done) {
        for (int i = 0; i < 50 && !done(); ++i) Pump();
    }

    comfixture::Client client_;
    HHOOK creation_ = nullptr, messages_ = nullptr;
};

TEST_F(NativeWindows, TheOverlayHasItsFrameAsOwnerFromItsCreation) {
    const HWND frame = Native(client_.frame), overlay = Native(client_.overlay);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(overlay, nullptr);
    std::map<HWND, HWND> ownerAtCreation(g_watched.created.begin(), g_watched.created.end());
    ASSERT_EQ(ownerAtCreation.count(overlay), 1u);
    EXPECT_EQ(ownerAtCreation[overlay], frame);
    EXPECT_EQ(GetWindow(overlay, GW_OWNER), frame);
}

TEST_F(NativeWindows, LauncherViewOffersTheHostObjectSilentlyAndTheGameViewNone) {
    w32::WebHost* launcher = Host(client_.launcherView);
    w32::WebHost* game = Host(client_.gameView);
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(game, nullptr);
    VARIANT_BOOL silent = VARIANT_FALSE;
    ASSERT_EQ(w32::WebHostBrowser(launcher)->get_Silent(&silent), S_OK);
    EXPECT_EQ(silent, VARIANT_TRUE);
    IDispatch* external = nullptr;
    EXPECT_EQ(w32::WebHostUiHandler(launcher)->GetExternal(&external), S_OK);
    ASSERT_NE(external, nullptr);
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(L"outLink");
    EXPECT_EQ(external->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    external->Release();

    IDispatch* none = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(w32::WebHostUiHandler(game)->GetExternal(&none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(w32::WebHostBrowser(game)->get_Silent(&silent), S_OK);
    EXPECT_EQ(silent, VARIANT_FALSE);
}

TEST_F(NativeWindows, MovingWindowsRestylesNothing) {
    const HWND game = Native(client_.game);
    comfixture::CoreShowWindow(client_.game, SW_RESTORE);
    comfixture::CoreMoveWindow(client_.game, 100, 80, 900, 600);
    Pump();
    g_watched.styleChanges.clear();
    g_watched.frameChanges.clear();
    const comfixture::Rect launcher = comfixture::CoreWindowRect(client_.frame);
    // A drag's worth of moves of either kind of window.
    for (int step = 1; step <= 10; ++step) {
        comfixture::CoreMoveWindow(client_.game, 100 + 7 * step, 80 + 3 * step, 900, 600);
        comfixture::CoreMoveWindow(client_.frame, launcher.left - 5 * step, launcher.top + 2 * step,
                                   launcher.right - launcher.left, launcher.bottom - launcher.top);
    }
    Pump();
    for (HWND h : {game, Native(client_.frame), Native(client_.overlay)}) {
        EXPECT_EQ(g_watched.styleChanges[h], 0) << h;
        EXPECT_EQ(g_watched.frameChanges[h], 0) << h;
    }
    // A change the core makes still reaches the window: full screen drops the caption.
    comfixture::CoreShowWindow(client_.game, SW_MAXIMIZE);
    comfixture::ToggleGameFullScreen();
    Pump();
    EXPECT_EQ(GetWindowLongPtrW(game, GWL_STYLE) & WS_CAPTION, 0);
    comfixture::ToggleGameFullScreen();
    Pump();
    EXPECT_EQ(GetWindowLongPtrW(game, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
}

TEST_F(NativeWindows, TheSystemPlacesTheMaximisedGameWindow) {
    const HWND game = Native(client_.game);
    ASSERT_TRUE(IsZoomed(game));
    // Whatever the system proposes for a captioned maximised window stands.
    MINMAXINFO proposed{};
    proposed.ptMaxPosition = POINT{-8, -8};
    proposed.ptMaxSize = POINT{1936, 1056};
    proposed.ptMaxTrackSize = POINT{1944, 1064};
    MINMAXINFO info = proposed;
    SendMessageW(game, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxPosition.x, -8);
    EXPECT_EQ(info.ptMaxPosition.y, -8);
    EXPECT_EQ(info.ptMaxSize.x, 1936);
    EXPECT_EQ(info.ptMaxSize.y, 1056);

    // The same window as a plain one of the system's, maximised: ours lies where that one does,
    // and the core learns the rectangle.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(game, GWL_STYLE)) & ~WS_VISIBLE;
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(game, GWL_EXSTYLE));
    HWND plain = CreateWindowExW(exStyle, L"STATIC", L"plain", style, 0, 0, 400, 300, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(plain, nullptr);
    ShowWindow(plain, SW_MAXIMIZE);
    comfixture::CoreShowWindow(client_.game, SW_RESTORE);
    Pump();
    comfixture::CoreShowWindow(client_.game, SW_MAXIMIZE);
    Pump();
    RECT expected{};
    GetWindowRect(plain, &expected);
    DestroyWindow(plain);
    EXPECT_EQ(AsRect(NativeRect(client_.game)), AsRect(expected));
    EXPECT_EQ(comfixture::CoreWindowRect(client_.game), AsRect(NativeRect(client_.game)));

    // Full screen still covers the whole monitor, whatever the system would propose.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(game, MONITOR_DEFAULTTOPRIMARY), &monitor);
    comfixture::ToggleGameFullScreen();
    PumpUntil([&] { return AsRect(NativeRect(client_.game)) == AsRect(monitor.rcMonitor); });
    info = proposed;
    SendMessageW(game, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxPosition.x, monitor.rcMonitor.left);
    EXPECT_EQ(info.ptMaxSize.x, monitor.rcMonitor.right - monitor.rcMonitor.left);
    EXPECT_EQ(AsRect(NativeRect(client_.game)), AsRect(monitor.rcMonitor));
    comfixture::ToggleGameFullScreen();
}

// The question box as it showed, and the answer it was given.
struct QuestionBox {
    HWND hwnd = nullptr, owner = nullptr;
    std::wstring caption, text;
    std::map<int, std::wstring> buttons;  // by command identifier
    bool icon = false;                    // an icon is shown
};
QuestionBox g_box;

std::wstring TextOf(HWND hwnd) {
    wchar_t text[512] = {};
    GetWindowTextW(hwnd, text, 512);
    return text;
}

BOOL CALLBACK ReadBoxChild(HWND child, LPARAM) {
    wchar_t cls[64] = {};
    GetClassNameW(child, cls, 64);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if (std::wstring(cls) == L"Button") g_box.buttons[GetDlgCtrlID(child)] = TextOf(child);
    if (std::wstring(cls) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
        SendMessageW(child, STM_GETICON, 0, 0) != 0)
        g_box.icon = true;
    if (std::wstring(cls) == L"Static" && (style & SS_TYPEMASK) != SS_ICON &&
        !TextOf(child).empty())
        g_box.text = TextOf(child);
    return TRUE;
}

LRESULT CALLBACK AnswerNo(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && !g_box.hwnd) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t cls[16] = {};
        GetClassNameW(box, cls, 16);
        if (std::wstring(cls) == L"#32770") {
            g_box.hwnd = box;
            g_box.owner = GetWindow(box, GW_OWNER);
            g_box.caption = TextOf(box);
            EnumChildWindows(box, ReadBoxChild, 0);
            PostMessageW(box, WM_COMMAND, IDNO, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(NativeWindows, TheCloseQuestionAsksYesOrNoAndNoKeepsTheGame) {
    g_box = {};
    HHOOK hook = SetWindowsHookExW(WH_CBT, AnswerNo, nullptr, GetCurrentThreadId());
    comfixture::CloseGame();
    UnhookWindowsHookEx(hook);
    ASSERT_NE(g_box.hwnd, nullptr) << "no question box";
    EXPECT_EQ(g_box.owner, Native(client_.game));
    EXPECT_EQ(g_box.caption, L"\u9000\u51fa\u6e38\u620f");  // 退出游戏
    EXPECT_EQ(g_box.text,
              L"\u6b64\u64cd\u4f5c\u5c06\u9000\u51fa\u6e38\u620f\uff0c\u662f\u5426\u7ee7"
              L"\u7eed\uff1f");  // 此操作将退出游戏，是否继续？
    EXPECT_EQ(g_box.buttons.size(), 2u);
    EXPECT_EQ(g_box.buttons.count(IDYES), 1u);
    EXPECT_EQ(g_box.buttons.count(IDNO), 1u);
    EXPECT_FALSE(g_box.icon);
    comfixture::PumpCore();
    Pump();
    EXPECT_TRUE(IsWindow(Native(client_.game)));
    EXPECT_TRUE(IsWindowVisible(Native(client_.game)));
}

TEST_F(NativeWindows, TheTrayIconIsTheGameWindowsAndOnlyALeftReleaseBringsItBack) {
    const HWND game = Native(client_.game);
    NOTIFYICONDATAW data = w32::TrayIconData();
    EXPECT_EQ(data.hWnd, game);
    EXPECT_EQ(data.uID, 155u);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.uCallbackMessage, w32::kTrayCallbackMessage);
    EXPECT_EQ(std::wstring(data.szTip), L"");
    ICONINFO icon{};
    ASSERT_TRUE(data.hIcon && GetIconInfo(data.hIcon, &icon));
    BITMAP colour{};
    GetObjectW(icon.hbmColor, sizeof colour, &colour);
    EXPECT_GE(colour.bmWidth, 32);
    DeleteObject(icon.hbmColor);
    DeleteObject(icon.hbmMask);
    // The shell has it under those keys.
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));

    comfixture::CoreShowWindow(client_.game, SW_HIDE);
    Pump();
    ASSERT_FALSE(IsWindowVisible(game));
    struct Click {
        UINT id;
        LPARAM event;
    };
    for (const Click& c :
         {Click{155, WM_RBUTTONUP}, Click{155, WM_RBUTTONDOWN}, Click{155, WM_LBUTTONDOWN},
          Click{155, WM_LBUTTONDBLCLK}, Click{155, WM_MOUSEMOVE}, Click{156, WM_LBUTTONUP}}) {
        SendMessageW(game, w32::kTrayCallbackMessage, c.id, c.event);
        comfixture::PumpCore();
        Pump();
        EXPECT_FALSE(IsWindowVisible(game)) << c.id << " " << c.event;
    }
    SendMessageW(game, w32::kTrayCallbackMessage, 155, WM_LBUTTONUP);
    comfixture::PumpCore();
    Pump();
    EXPECT_TRUE(IsWindowVisible(game));
    EXPECT_TRUE(IsZoomed(game));
}

TEST_F(NativeWindows, PicturesWithoutAllTheirPixelsChangeNothing) {
    w32::NativeWindow* frame = w32::FindNative(client_.frame);
    w32::NativeWindow* game = w32::FindNative(client_.game);
    w32::NativeWindow* button = nullptr;
    for (w32::NativeWindow* n : w32::AllNatives())
        if (n->kind == w32::ControlKind::FaceButton && n->faces[0].Drawable()) button = n;
    ASSERT_TRUE(frame && game && button);
    ASSERT_TRUE(frame->picture.Drawable()) << "the launcher frame shows no picture";
    const imaging::PixelImage picture = frame->picture;
    const HICON icon = game->icon;
    const imaging::PixelImage broken[] = {
        {0, 0, true, {}},
        {-2, 2, true, {1, 2, 3, 4}},
        {picture.width, picture.height, true,
         std::vector<std::uint32_t>(picture.pixels.size() - 1, 0xFFFFFFFFu)},
    };
    for (const imaging::PixelImage& bad : broken) {
        SCOPED_TRACE(::testing::Message()
                     << bad.width << " x " << bad.height << ", " << bad.pixels.size() << " pixels");
        w32::NativePushLayered(client_.frame, bad, 0, 0);
        EXPECT_EQ(frame->picture.pixels, picture.pixels);
        w32::NativeSetIcon(client_.game, bad);
        EXPECT_EQ(game->icon, icon);
        w32::NativeSetButtonFaces(button->core, &bad, &bad);
        EXPECT_FALSE(button->faces[0].Drawable());
        EXPECT_FALSE(button->faces[1].Drawable());
        // A button without faces still draws (what lies beneath).
        RedrawWindow(button->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
}

TEST_F(NativeWindows, ARestartedShellGetsTheTrayIconAgain) {
    NOTIFYICONDATAW data = w32::TrayIconData();
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data)) << "no notification area to test with";
    // The shell forgets it, as a restarted one has, and announces itself to every window.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    Pump();
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
}

}  // namespace
