// What the core hands a desktop for each window: placement (full screen included), frame,
// normal rectangle, control kind and place, visibility and stacking, for the windows the client
// makes and the steps it takes with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/core/window_projection.h"
#include "test_fixture.h"

namespace {

using namespace testing_support;
using win::Frame;
using win::Placement;
using win::WindowKind;

// Given as left, top, right, bottom, so Width() is 400 and Height() is 300; every test expects
// normalRect to come back equal to this whatever placement the window goes through.
constexpr RECT kNormal{100, 100, 500, 400};

// Returns the projection the desktop last stored on its native object for h. When the desktop has
// no native object for h, as with a child control, it returns a default-constructed projection
// kept in a function-local static, so callers always get a reference to read.
const win::WindowProjection& Handed(const headless::HeadlessDesktop& d, HWND h) {
    static const win::WindowProjection none;
    const headless::NativeWindow* n = d.Native(h);
    return n ? n->projection : none;
}

using WindowProjectionTest = HeadlessTest;

TEST_F(WindowProjectionTest, TopLevelPlacementAndFrameFollowStyleAndShowState) {
    // A work area shorter than the screen (top at 32, bottom at 1040) tells the two maximized
    // rectangles apart: in these rows, captioned windows get the work area even when never
    // maximized, while borderless and border-only popups get the whole screen.
    desktop.workArea = RECT{0, 32, 1920, 1040};
    const RECT screen = desktop.screen, work = desktop.workArea;
    // The shows are applied in order, and the fields after them are the projection expected once
    // the last one has run; frameStyle is the window style without WS_VISIBLE.
    struct Row {
        const char* name;
        DWORD style, exStyle;
        std::vector<int> shows;
        Placement placement;
        Frame frame;
        DWORD frameStyle;
        RECT maximizedRect;
        bool visible;
    } rows[] = {
        {"launcher frame",
         WS_POPUP | WS_VISIBLE,
         WS_EX_LAYERED,
         {},
         Placement::Normal,
         Frame::None,
         WS_POPUP,
         screen,
         true},
        {"sizing border only",
         WS_POPUP | WS_THICKFRAME | WS_VISIBLE,
         0,
         {},
         Placement::Normal,
         Frame::Border,
         WS_POPUP | WS_THICKFRAME,
         screen,
         true},
        // The game window's template style keeps its popup bit and dialog-only low word.
        {"game window opened",
         0x80C008C8 | WS_OVERLAPPEDWINDOW,
         WS_EX_APPWINDOW,
         {SW_MAXIMIZE},
         Placement::Maximized,
         Frame::Caption,
         WS_POPUP | WS_OVERLAPPEDWINDOW,
         work,
         true},
        {"full screen",
         WS_POPUP,
         0,
         {SW_MAXIMIZE},
         Placement::FullScreen,
         Frame::None,
         WS_POPUP,
         screen,
         true},
        {"full screen hidden to the tray",
         WS_POPUP,
         0,
         {SW_MAXIMIZE, SW_HIDE},
         Placement::FullScreen,
         Frame::None,
         WS_POPUP,
         screen,
         false},
        {"minimised from maximised",
         WS_OVERLAPPEDWINDOW,
         0,
         {SW_MAXIMIZE, SW_MINIMIZE},
         Placement::Minimized,
         Frame::Caption,
         WS_OVERLAPPEDWINDOW,
         work,
         true},
        {"restored",
         WS_OVERLAPPEDWINDOW,
         0,
         {SW_MAXIMIZE, SW_RESTORE},
         Placement::Normal,
         Frame::Caption,
         WS_OVERLAPPEDWINDOW,
         work,
         true},
        {"created hidden",
         WS_OVERLAPPEDWINDOW,
         0,
         {},
         Placement::Normal,
         Frame::Caption,
         WS_OVERLAPPEDWINDOW,
         work,
         false},
    };
    // SCOPED_TRACE tags each failure with its row's name, since every row runs the same checks.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A null parent makes each window top-level, so its kind is Toplevel and its toplevel
        // handle is itself.
        HWND h =
            CreateWindowExW(row.exStyle, L"Probe", L"caption", row.style, kNormal.left, kNormal.top,
                            kNormal.Width(), kNormal.Height(), nullptr, 0, RecordingProc, nullptr);
        // An empty list leaves the created state, so visibility comes from WS_VISIBLE alone, as in
        // the created-hidden row; after SW_HIDE a full-screen window keeps its FullScreen
        // placement and only turns invisible, and a window minimised from maximised stays visible.
        for (int show : row.shows) ShowWindow(h, show);
        const win::WindowProjection& p = Handed(desktop, h);
        EXPECT_EQ(p.kind, WindowKind::Toplevel);
        EXPECT_EQ(p.toplevel, h);
        EXPECT_EQ(p.placement, row.placement);
        EXPECT_EQ(p.decoration.frame, row.frame);
        EXPECT_EQ(p.decoration.style, row.frameStyle);
        // The extended style passes through unchanged, and layered follows its WS_EX_LAYERED bit,
        // which only the launcher row sets.
        EXPECT_EQ(p.decoration.exStyle, row.exStyle);
        EXPECT_EQ(p.layered, (row.exStyle & WS_EX_LAYERED) != 0);
        // Wherever the window is, it returns to the rectangle it was made with.
        EXPECT_EQ(p.normalRect, kNormal);
        EXPECT_EQ(p.maximizedRect, row.maximizedRect);
        EXPECT_EQ(p.visible, row.visible);
        EXPECT_EQ(p.text, L"caption");
        // Destroying each window before the next row keeps the rows from affecting one another.
        DestroyWindow(h);
    }
}

TEST_F(WindowProjectionTest, MinimisedOwnerHidesItsOverlayUntilRestored) {
    HWND owner = MakeWindow(WS_POPUP | WS_VISIBLE, kNormal);
    HWND overlay = MakeWindow(WS_POPUP | WS_VISIBLE, kNormal, owner);
    // The layered bit and the colour key are set after creation, so the projection must pick up
    // later style and attribute changes, not only the creation style.
    SetWindowLongW(overlay, GWL_EXSTYLE, static_cast<LONG>(WS_EX_LAYERED));
    SetLayeredWindowAttributes(overlay, RGB(0, 255, 0), 0, LWA_COLORKEY);
    EXPECT_EQ(Handed(desktop, overlay).owner, owner);
    EXPECT_TRUE(Handed(desktop, overlay).visible);

    // Minimising the owner leaves its normal rectangle as it was, and the owned overlay is
    // projected hidden while its own placement stays Normal.
    ShowWindow(owner, SW_MINIMIZE);
    EXPECT_EQ(Handed(desktop, owner).placement, Placement::Minimized);
    EXPECT_EQ(Handed(desktop, owner).normalRect, kNormal);
    const win::WindowProjection& hidden = Handed(desktop, overlay);
    EXPECT_FALSE(hidden.visible);
    EXPECT_EQ(hidden.placement, Placement::Normal) << "the overlay itself was not minimised";
    EXPECT_EQ(hidden.normalRect, kNormal);

    // Restoring the owner shows the overlay again, and its colour key is kept across the hide and
    // the show.
    ShowWindow(owner, SW_RESTORE);
    EXPECT_EQ(Handed(desktop, owner).placement, Placement::Normal);
    EXPECT_TRUE(Handed(desktop, overlay).visible);
    EXPECT_EQ(Handed(desktop, overlay).colorKey, RGB(0, 255, 0));
}

// Child windows get no native object, so these checks call ProjectWindow directly instead of going
// through Handed.
TEST_F(WindowProjectionTest, ControlsSitInTheirTopLevelWindowAndStackFirstMadeOnTop) {
    HWND top = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, kNormal);
    // A child dialog has no native object; its controls sit in the top-level window.
    HWND pane = MakeWindow(WS_CHILD | WS_VISIBLE, RECT{10, 20, 310, 220}, top);
    // The web view's parent is the pane, not the top-level window, so its expected rectangle adds
    // the pane's origin (10, 20) to its own: {5,5,105,55} becomes {15,25,115,75}. The class names
    // given here decide the kinds WebView, FaceButton and PushButton, and the pane's default class
    // projects as Other.
    HWND view = MakeWindow(WS_CHILD | WS_VISIBLE, RECT{5, 5, 105, 55}, pane, 1, L"WebView");
    HWND face = MakeWindow(WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, top, 2, L"MfcButton");
    HWND push = MakeWindow(WS_CHILD, RECT{30, 0, 90, 20}, top, 3, L"Button");

    struct Row {
        const char* name;
        HWND h;
        WindowKind kind;
        RECT rect;
        bool visible;
    } rows[] = {
        {"child dialog", pane, WindowKind::Other, {10, 20, 310, 220}, true},
        {"web view in it", view, WindowKind::WebView, {15, 25, 115, 75}, true},
        {"image button", face, WindowKind::FaceButton, {0, 0, 20, 20}, true},
        {"hidden push button", push, WindowKind::PushButton, {30, 0, 90, 20}, false},
    };
    // Every control, the nested web view included, reports the top-level window as its toplevel
    // and has no frame.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const win::WindowProjection p = win::ProjectWindow(row.h);
        EXPECT_EQ(p.kind, row.kind);
        EXPECT_EQ(p.toplevel, top);
        EXPECT_EQ(p.rectInToplevel, row.rect);
        EXPECT_EQ(p.visible, row.visible);
        EXPECT_EQ(p.decoration.frame, Frame::None);
    }

    // The top-level window's own visibility is not a control's: it hides them as a whole.
    ShowWindow(top, SW_HIDE);
    EXPECT_TRUE(win::ProjectWindow(view).visible);
    ShowWindow(top, SW_SHOW);
    // Hiding the pane hides the web view nested in it, while the image button, a direct child of
    // the top-level window, stays visible.
    ShowWindow(pane, SW_HIDE);
    EXPECT_FALSE(win::ProjectWindow(view).visible) << "hidden with the control it sits in";
    EXPECT_TRUE(win::ProjectWindow(face).visible);

    // Controls are listed in the order they were made, the nested web view included and the hidden
    // push button too, while the pane it sits in is not listed.
    EXPECT_EQ(win::StackedControls(top), (std::vector<HWND>{view, face, push}));
    // A null handle yields kind Other rather than failing.
    EXPECT_EQ(win::ProjectWindow(nullptr).kind, WindowKind::Other);
}

// ---- The client's own windows ----

// Records, for one window, each projection it is handed, without repeats.
class ProjectionLog : public PlacementDesktop {
  public:
    // The base Sync runs first so the desktop still stores every projection; only then is the
    // watched window's projection logged.
    void Sync(HWND hwnd, const win::WindowProjection& p, unsigned flags) override {
        PlacementDesktop::Sync(hwnd, p, flags);
        if (hwnd != watched) return;
        // Both tables are indexed by the enum value cast to int, so they depend on Placement's
        // order Normal, Minimized, Maximized, FullScreen and Frame's order None, Border, Caption.
        static const char* const kPlacements[] = {"normal", "minimized", "maximized",
                                                  "full screen"};
        static const char* const kFrames[] = {"borderless", "border", "caption"};
        std::string s = kPlacements[static_cast<int>(p.placement)];
        s += ' ';
        s += kFrames[static_cast<int>(p.decoration.frame)];
        s += ' ';
        s += std::to_string(p.normalRect.Width());
        s += 'x';
        s += std::to_string(p.normalRect.Height());
        if (!p.visible) s += " hidden";
        // A Sync whose string matches the last step adds nothing, so the logs the tests compare
        // list only visible changes.
        if (steps.empty() || steps.back() != s) steps.push_back(s);
    }
    // Stays null until a test sets it, so nothing is logged before then.
    HWND watched = nullptr;
    std::vector<std::string> steps;
};

// The fixture's desktop d is a ProjectionLog, which is why tests can read d.watched and d.steps.
class ClientWindowProjectionTest : public AppFixture<ProjectionLog> {};

TEST_F(ClientWindowProjectionTest, LauncherFrameAndOverlay) {
    d.Then([&] {
        HWND frame = Frame()->m_hWnd, overlay = Overlay()->m_hWnd;
        const win::WindowProjection& f = Handed(d, frame);
        EXPECT_EQ(f.placement, Placement::Normal);
        EXPECT_EQ(f.decoration.frame, Frame::None);
        EXPECT_TRUE(f.layered);
        EXPECT_TRUE(f.visible);
        const win::WindowProjection& o = Handed(d, overlay);
        EXPECT_EQ(o.owner, frame);
        EXPECT_EQ(o.decoration.frame, Frame::None);
        EXPECT_EQ(o.colorKey, RGB(0, 255, 0));
        // The overlay's normal rectangle must equal the frame's own.
        EXPECT_EQ(o.normalRect, f.normalRect) << "the overlay lies exactly on the frame";
        // The web view with id 1005 sits in the overlay, not in the frame, so the overlay is its
        // toplevel.
        EXPECT_EQ(win::ProjectWindow(Control(1005)).kind, WindowKind::WebView);
        EXPECT_EQ(win::ProjectWindow(Control(1005)).toplevel, overlay);
    });
    RunThenClose();
}

// A desktop hands a gone window's native one to the next window of its family: the launcher's
// frame, its overlay and the game window never share one, and a returning launcher finds those
// of the first.
TEST_F(ClientWindowProjectionTest, FamiliesKeepLauncherAndGameWindowsApart) {
    // Declared outside the steps so the families read in the first step can be compared after the
    // launcher returns.
    std::wstring frame, overlay;
    d.Then([&] {
        frame = Handed(d, Frame()->m_hWnd).family;
        overlay = Handed(d, Overlay()->m_hWnd).family;
        EXPECT_NE(frame, overlay);
        // Calling outLink from the page opens the game window; if the call fails, ASSERT ends this
        // step.
        auto result = d.CallFromPage(Control(1005), L"outLink",
                                     {PageString(L"S1"), PageString(L"http://g.test/")});
        ASSERT_TRUE(result.ok) << result.error;
    });
    d.Then([&] {
        const std::wstring game = Handed(d, Game()->m_hWnd).family;
        EXPECT_NE(game, frame);
        EXPECT_NE(game, overlay);
        // Queued answer for a message box the window manager's close may raise.
        d.messageBoxAnswers.push_back(IDYES);
        d.CloseFromWindowManager(Game()->m_hWnd);
    });
    d.Then([&] {
        ASSERT_NE(Frame(), nullptr);
        // The returning launcher's windows must get back the same families the first ones had.
        EXPECT_EQ(Handed(d, Frame()->m_hWnd).family, frame);
        EXPECT_EQ(Handed(d, Overlay()->m_hWnd).family, overlay);
        // Controls carry no family of their own.
        EXPECT_TRUE(win::ProjectWindow(Control(1005)).family.empty())
            << "controls go with their window";
    });
    RunThenClose();
}

TEST_F(ClientWindowProjectionTest, FullScreenEnteredAndLeft) {
    // Here the work area is 40 pixels shorter than the screen, so the maximized rectangles for
    // work area and full screen differ.
    d.screen = RECT{0, 0, 1600, 900};
    d.workArea = RECT{0, 0, 1600, 860};
    d.Then([&] {
        auto result = d.CallFromPage(Control(1005), L"outLink",
                                     {PageString(L"S1"), PageString(L"http://g.test/")});
        ASSERT_TRUE(result.ok) << result.error;
        HWND game = Game()->m_hWnd;
        const win::WindowProjection opened = Handed(d, game);
        EXPECT_EQ(opened.placement, Placement::Maximized);
        EXPECT_EQ(opened.decoration.frame, Frame::Caption);
        // The game window opens maximized with a caption into the work area.
        EXPECT_EQ(opened.maximizedRect, d.workArea);
        // Each logged step is expected to carry this normal size, showing that no move changes the
        // rectangle the window returns to.
        const std::string normal = std::to_string(opened.normalRect.Width()) + "x" +
                                   std::to_string(opened.normalRect.Height());
        // Logging starts only now, so the opening steps are left out of d.steps.
        d.watched = game;

        // On entering full screen, the caption goes first while the placement is still normal,
        // then the placement becomes full screen, and the maximized rectangle grows from the work
        // area to the whole screen.
        Game()->ToggleFullScreen();
        EXPECT_EQ(d.steps, (std::vector<std::string>{
                               "normal caption " + normal,
                               "normal borderless " + normal,
                               "full screen borderless " + normal,
                           }));
        EXPECT_EQ(Handed(d, game).maximizedRect, d.screen);
        // Cleared so the next comparison covers only leaving full screen.
        d.steps.clear();

        // Leaving full screen goes through maximized, normal and maximized again, all with a
        // caption, and ends with the work area as the maximized rectangle.
        Game()->ToggleFullScreen();
        // The move to the full-screen client size happens while maximised: the rectangle the
        // window returns to stays the one it had.
        EXPECT_EQ(d.steps, (std::vector<std::string>{
                               "full screen borderless " + normal,
                               "maximized caption " + normal,
                               "normal caption " + normal,
                               "maximized caption " + normal,
                           }));
        EXPECT_EQ(Handed(d, game).maximizedRect, d.workArea);
    });
    Run();
}

}  // namespace
