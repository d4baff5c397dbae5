// Lines that pages cause are limited per kind and per minute, and the lines left out are counted.
#include "platform/core/page_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/core/hand_off.h"

namespace {

using std::chrono::seconds;
using Lines = std::vector<std::string>;

class PageLineLimiterTest : public ::testing::Test {
  protected:
    win::PageLineLimiter limiter_{[this] { return now_; }};
    std::chrono::steady_clock::time_point now_{};
};

TEST_F(PageLineLimiterTest, AKindPastItsBudgetIsCountedAndTheCountToldAfterTheMinute) {
    for (int i = 0; i < win::PageLineLimiter::kBudget; ++i)
        EXPECT_EQ(limiter_.Admit("refused", std::to_string(i)),
                  Lines{"refused: " + std::to_string(i)});
    const Lines past = limiter_.Admit("refused", "x");
    ASSERT_EQ(past.size(), 1u);
    EXPECT_NE(past[0].find("\"refused\""), std::string::npos) << past[0];
    for (int i = 0; i < 99; ++i) EXPECT_EQ(limiter_.Admit("refused", "x"), Lines{});

    // Another kind has a budget of its own meanwhile; a line without a detail is the kind alone.
    EXPECT_EQ(limiter_.Admit("other", "y"), Lines{"other: y"});
    EXPECT_EQ(limiter_.Admit("stuck", ""), Lines{"stuck"});

    now_ += win::PageLineLimiter::kWindow - seconds(1);
    EXPECT_EQ(limiter_.Admit("refused", "x"), Lines{});
    now_ += seconds(1);
    EXPECT_EQ(limiter_.Admit("refused", "z"),
              (Lines{"101 more lines \"refused\" were left out", "refused: z"}));
    // The minute starts again with that line: the count is told once.
    EXPECT_EQ(limiter_.Admit("refused", "w"), Lines{"refused: w"});
}

// The count comes with the next page line of any kind, not only of its own.
TEST_F(PageLineLimiterTest, ACountIsToldWithTheNextLineOfAnyKind) {
    for (int i = 0; i <= win::PageLineLimiter::kBudget + 2; ++i) limiter_.Admit("refused", "x");
    now_ += win::PageLineLimiter::kWindow;
    EXPECT_EQ(limiter_.Admit("other", "y"),
              (Lines{"3 more lines \"refused\" were left out", "other: y"}));
    EXPECT_EQ(limiter_.Admit("refused", "x"), Lines{"refused: x"});
}

// Addresses handed out by a page in a loop (here of a scheme nothing may open) fill no log.
TEST(PageLogTest, HandedOutAddressesAreLimited) {
    const int calls = 3 * win::PageLineLimiter::kBudget;
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < calls; ++i)
        win::HandOffAddress(L"nowhere:" + std::to_wstring(i), false, false);
    const std::string said = ::testing::internal::GetCapturedStderr();
    std::istringstream lines(said);
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    EXPECT_GT(count, 0);
    EXPECT_LT(count, calls) << said;
}

}  // namespace
