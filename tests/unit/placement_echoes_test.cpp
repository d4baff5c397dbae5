// The window manager's echoes of our own placement requests, told apart by what they say.
#include <gtest/gtest.h>

#include "platform/core/placement_echoes.h"

namespace {

using win::NativePlacement;
using Show = NativePlacement::Show;

struct Box {
    int left, top, right, bottom;
};
constexpr Box kWork{0, 0, 1920, 1080};
constexpr Box kNormal{333, 190, 1587, 889};

NativePlacement Normal(Box r = kNormal) {
    return {Show::Normal, r.left, r.top, r.right, r.bottom};
}
NativePlacement Maximized(Box r = kWork) {
    return {Show::Maximized, r.left, r.top, r.right, r.bottom};
}
NativePlacement Minimized() {
    return {Show::Minimized};
}

struct Report {
    NativePlacement seen;
    bool echo;
};

struct Case {
    const char* name;
    std::vector<NativePlacement> asked;
    std::vector<Report> reports;
};

TEST(PlacementEchoes, TellsEchoesFromTheUsersChangesByContent) {
    const Box lagging{334, 210, 2254, 1290};  // a normal frame still at the full-screen size
    const Box tooTall{0, 0, 1920, 1099};
    const Case cases[] = {
        {"nothing asked: every report is the user's",
         {},
         {{Normal(), false}, {Maximized(), false}}},
        {"the exact echo ends the wait; what follows is the user's",
         {Maximized()},
         {{Maximized(), true}, {Normal(), false}}},
        // Leaving full screen: normal on the way, then maximised; the window manager passes
        // through normal, maximised, normal, maximised with sizes of its own, late or not.
        {"steps on the way to maximised, whatever their sizes",
         {Normal(Box{}), Normal(), Maximized()},
         {{Normal(lagging), true},
          {Maximized(tooTall), true},
          {Normal(lagging), true},
          {Maximized(), true},
          {Normal(lagging), false}}},
        {"a placement never asked for is the user's and ends the wait",
         {Normal(), Maximized()},
         {{Minimized(), false}, {Normal(), false}}},
        {"waiting for a normal rectangle, another one is the user's",
         {Normal()},
         {{Normal(Box{0, 0, 10, 10}), false}, {Normal(), false}}},
        {"moved before resized, and an earlier rectangle, are on the way",
         {Normal(Box{1, 24, 1159, 751}), Normal()},
         {{Normal(Box{333, 190, 1491, 917}), true},
          {Normal(Box{1, 24, 1159, 751}), true},
          {Normal(Box{0, 0, 1254, 699}), true},
          {Normal(), true},
          {Normal(Box{333, 190, 1491, 917}), false}}},
        {"a maximised step on the way to normal is ours",
         {Maximized(), Normal()},
         {{Maximized(), true}, {Normal(), true}, {Maximized(), false}}},
        {"minimised and restored to maximised",
         {Minimized(), Normal(Box{}), Maximized()},
         {{Minimized(), true}, {Normal(lagging), true}, {Maximized(), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win::PlacementEchoes echoes;
        for (const auto& a : c.asked) echoes.Requested(a);
        for (std::size_t i = 0; i < c.reports.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(echoes.IsEcho(c.reports[i].seen), c.reports[i].echo);
        }
    }
}

TEST(PlacementEchoes, TheUsersDragEndsTheWait) {
    win::PlacementEchoes echoes;
    echoes.Requested(Normal());
    echoes.Requested(Maximized());
    EXPECT_TRUE(echoes.Waiting());
    echoes.Forget();
    EXPECT_FALSE(echoes.Waiting());
    EXPECT_FALSE(echoes.IsEcho(Normal(Box{5, 5, 100, 100})));
}

}  // namespace
