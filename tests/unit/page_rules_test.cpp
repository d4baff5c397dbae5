// What a page may make the client do beyond showing itself: the rules every web engine applies.
#include "platform/core/page_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/hand_off.h"
#include "platform/core/shell.h"
#include "test_fixture.h"

namespace {

TEST(PageRulesTest, OriginOfWebAddresses) {
    struct Row {
        const wchar_t* address;
        const wchar_t* origin;
    };
    const Row rows[] = {
        {L"http://127.0.0.1:8080/a/b?c#d", L"http://127.0.0.1:8080"},
        {L"HTTPS://Pay.Example.COM:443/x", L"https://pay.example.com"},
        {L"http://example.com:80", L"http://example.com"},
        {L"http://example.com:443/", L"http://example.com:443"},
        {L"https://user:pw@host.example/", L"https://host.example"},
        {L"http://[::1]:81/", L"http://[::1]:81"},
        {L"http://[::1]/", L"http://[::1]"},
        {L"http://a.example?x=http://b.example/", L"http://a.example"},
        {L"http://a.example\\@b.example/", L"http://a.example"},
        {L"http:///path", L""},
        {L"file:///etc/passwd", L""},
        {L"about:blank", L""},
        {L"data:text/html,x", L""},
        {L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.address)));
        EXPECT_EQ(win::OriginOf(row.address), row.origin);
    }
}

TEST(PageRulesTest, WhoMaySendTheTopPageElsewhere) {
    const std::wstring top = L"http://127.0.0.1:8000";
    struct Row {
        const char* label;
        std::wstring initiator;
        bool gesture;
        bool allowed;
    };
    const Row rows[] = {
        {"the top page itself or a frame of its origin", top, false, true},
        {"a frame of another origin, no click", L"http://127.0.0.1:9000", false, false},
        {"a frame of another origin, a click in it", L"http://127.0.0.1:9000", true, true},
        {"an initiator that gave no origin", L"", false, false},
        {"no origin, but a click", L"", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(win::MayNavigateTopFrame(row.initiator, top, row.gesture), row.allowed);
    }
    EXPECT_FALSE(win::MayNavigateTopFrame(L"", L"", false)) << "empty origins never match";
}

TEST(PageRulesTest, LoginBoxesOnlyForTheTopPagesOriginInAViewThatMayShowBoxes) {
    const std::wstring top = L"http://127.0.0.1:8000";
    EXPECT_TRUE(win::MayAskForLogin(false, top, top));
    EXPECT_FALSE(win::MayAskForLogin(true, top, top)) << "the silent launcher";
    EXPECT_FALSE(win::MayAskForLogin(false, L"http://127.0.0.1:9000", top)) << "another origin";
    EXPECT_FALSE(win::MayAskForLogin(false, L"", L""));
}

TEST(PageRulesTest, WhereAHandedOutAddressGoes) {
    using win::HandOff;
    struct Row {
        const wchar_t* address;
        bool click, download;
        HandOff outcome;
    };
    const Row rows[] = {
        {L"https://www.example.com/", true, false, HandOff::DefaultBrowser},
        {L"HTTP://www.example.com/", true, false, HandOff::DefaultBrowser},
        {L"http://www.example.com/", false, false, HandOff::Dropped},
        {L"http://a.example/file.zip", true, true, HandOff::DefaultBrowser},
        {L"http://a.example/file.zip", false, true, HandOff::Dropped},
        {L"mailto:help@example.com", true, false, HandOff::MailClient},
        {L"MailTo:help@example.com", true, false, HandOff::MailClient},
        {L"mailto:help@example.com", false, false, HandOff::Refused},
        {L"mailto:help@example.com", true, true, HandOff::Dropped},
        {L"tel:+861234", true, false, HandOff::Refused},
        {L"steam://run/1", true, false, HandOff::Refused},
        {L"ftp://files.example/", true, false, HandOff::Refused},
        {L"x-custom:thing", false, false, HandOff::Refused},
        {L"file:///etc/passwd", true, false, HandOff::Refused},
        {L" http://a.example/", true, false, HandOff::Refused},
        {L"about:blank", true, false, HandOff::Dropped},
        {L"blob:http://a.example/1", true, true, HandOff::Dropped},
        {L"", true, false, HandOff::Refused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.address)) + " click=" +
                     std::to_string(row.click) + " download=" + std::to_string(row.download));
        EXPECT_EQ(win::DecideHandOff(row.address, row.click, row.download), row.outcome);
    }
}

TEST(PageRulesTest, WhatAViewShowsItself) {
    for (const wchar_t* shown : {L"http://a/", L"HTTPS://a/", L"about:blank", L"about:srcdoc",
                                 L"data:text/html,x", L"blob:http://a/1"})
        EXPECT_TRUE(win::ShowsInView(shown)) << testing::PrintToString(std::wstring(shown));
    for (const wchar_t* other :
         {L"mailto:a@b", L"tel:1", L"steam://x", L"ftp://a/", L"file:///", L"httpx://a", L""})
        EXPECT_FALSE(win::ShowsInView(other)) << testing::PrintToString(std::wstring(other));
}

TEST(PageRulesTest, AMailAddressKeepsOnlyWhatWritesAMessage) {
    struct Row {
        const wchar_t* address;
        std::wstring handed;
    };
    const Row rows[] = {
        {L"mailto:help@example.com", L"mailto:help@example.com"},
        {L"MAILTO:a@x.test,b@x.test", L"mailto:a@x.test,b@x.test"},
        {L"mailto:a@x.test?subject=Hi%20there&body=Line%0Aone&cc=c@x.test&bcc=d@x.test",
         L"mailto:a@x.test?subject=Hi%20there&body=Line%0Aone&cc=c@x.test&bcc=d@x.test"},
        {L"mailto:a@x.test?attach=/etc/passwd&subject=x&attachment=%2Fetc%2Fshadow",
         L"mailto:a@x.test?subject=x"},
        {L"mailto:a@x.test?%61ttach=/etc/passwd&%41TTACHMENT=~/.ssh/id_rsa&Attach=C:\\x",
         L"mailto:a@x.test"},
        {L"mailto:?to=a@x.test&SUBJECT=s&%62ody=b&x-unknown=1&in-reply-to=%3Cid%3E",
         L"mailto:?to=a@x.test&subject=s&body=b"},
        {L"mailto:a@x.test?subject=first&subject=second&body=one&body=two",
         L"mailto:a@x.test?subject=first&body=one"},
        {L"mailto:a@x.test?subject=a%26attach%3D%2Fetc%2Fpasswd",
         L"mailto:a@x.test?subject=a%26attach%3D%2Fetc%2Fpasswd"},
        {L"mailto:a@x.test?subject=&body&&=x&%", L"mailto:a@x.test?subject=&body="},
        {L"mailto:a@x.test?subject=%zz%4&body=100%25",
         L"mailto:a@x.test?subject=%zz%4&body=100%25"},
        {L"mailto:a@x.test#?attach=/etc/passwd", L"mailto:a@x.test"},
        {L"mailto:a@x.test?body=ok#&attach=/etc/passwd", L"mailto:a@x.test?body=ok"},
        {L"mailto:", L"mailto:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.address)));
        EXPECT_EQ(win::PageMailAddress(row.address), row.handed);
    }
}

TEST(PageRulesTest, AMailBodyIsCutToItsLimitInCharactersWithoutSplittingOne) {
    const std::size_t limit = win::kMailBodyLimit;
    const std::wstring prefix = L"mailto:a@x.test?body=";
    struct Row {
        const char* label;
        std::wstring character;  // one character of the body, as written
    };
    const Row rows[] = {
        {"plain", L"a"},
        {"escaped ASCII", L"%41"},
        {"escaped UTF-8 (3 bytes)", L"%E6%97%A5"},
        {"escaped UTF-8, lower case", L"%c3%a9"},
        {"a character as written", L"\u65E5"},
        {"beyond the basic plane, as written", L"\U0001F600"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::wstring body;
        for (std::size_t i = 0; i < limit; ++i) body += row.character;
        EXPECT_EQ(win::PageMailAddress(prefix + body), prefix + body) << "at the limit";
        EXPECT_EQ(win::PageMailAddress(prefix + body + row.character + L"&subject=s"),
                  prefix + body + L"&subject=s");
    }
}

TEST(PageRulesTest, OnePressLetsPagesHandOverOneAddress) {
    using Claim = win::PlayerPresses::Claim;
    win::PlayerPresses presses;
    EXPECT_EQ(presses.ClaimPress(), Claim::Refused) << "no press yet";
    EXPECT_EQ(presses.ClaimPress(), Claim::RefusedAgain);
    presses.Pressed();
    EXPECT_EQ(presses.ClaimPress(), Claim::Granted);
    EXPECT_EQ(presses.ClaimPress(), Claim::Refused);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(presses.ClaimPress(), Claim::RefusedAgain);
    presses.Pressed();
    presses.Pressed();  // two presses before the page asks: still one address
    EXPECT_EQ(presses.ClaimPress(), Claim::Granted);
    EXPECT_EQ(presses.ClaimPress(), Claim::Refused);
}

class HandOffTest : public testing_support::HeadlessTest {
  protected:
    // What the log got while `step` ran.
    template <class Step>
    static std::string Logged(Step step) {
        ::testing::internal::CaptureStderr();
        step();
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(HandOffTest, EveryAddressThatClaimsAClickNeedsAPressOfItsOwn) {
    win::DesktopPlayerPressed();
    const std::string log = Logged([] {
        for (int i = 0; i < 25; ++i)
            win::HandOffAddress(L"http://a.test/" + std::to_wstring(i), true, false);
    });
    EXPECT_EQ(desktop.openedUris, std::vector<std::wstring>{L"http://a.test/0"});
    EXPECT_NE(log.find("one press opens one address; not opened: http://a.test/1"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("a.test/2"), std::string::npos) << "one line a press: " << log;

    // The next press: a clicked download, then a mail address, each a press of its own.
    win::DesktopPlayerPressed();
    win::HandOffAddress(L"http://a.test/file.zip", true, true);
    win::HandOffAddress(L"mailto:a@x.test?attach=/etc/passwd", true, false);
    win::DesktopPlayerPressed();
    win::HandOffAddress(L"mailto:a@x.test?attach=/etc/passwd&subject=s", true, false);
    // Refused and dropped addresses do not use up a press.
    win::DesktopPlayerPressed();
    win::HandOffAddress(L"tel:+123", true, false);
    win::HandOffAddress(L"http://a.test/popup", false, false);
    win::HandOffAddress(L"http://a.test/last", true, false);
    EXPECT_EQ(desktop.openedUris,
              (std::vector<std::wstring>{L"http://a.test/0", L"http://a.test/file.zip",
                                         L"mailto:a@x.test?subject=s", L"http://a.test/last"}));
}

TEST_F(HandOffTest, TheOperatorsAddressesAreNotPagesAndNotLimited) {
    win::DesktopPlayerPressed();
    win::HandOffAddress(L"http://a.test/", true, false);
    const std::wstring configured = L"mailto:ops@x.test?subject=s&attach=notes.txt";
    for (int i = 0; i < 3; ++i)
        ShellExecuteW(nullptr, L"open", configured.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    EXPECT_EQ(desktop.openedUris,
              (std::vector<std::wstring>{L"http://a.test/", configured, configured, configured}));
}

TEST(PageRulesTest, AFilePageShowsTheFilesOfItsFolder) {
    const std::wstring page = L"file:///opt/nebrisk/web/launcher.html?x=/y#z";
    struct Row {
        const wchar_t* address;
        bool inFolder;
    };
    const Row rows[] = {
        {L"file:///opt/nebrisk/web/news.html", true},
        {L"FILE:///opt/nebrisk/web/news.html#top", true},
        {L"file:///opt/nebrisk/web/sub/page.html?a=../b", true},
        {L"file:///opt/nebrisk/web/launcher.html", true},
        {L"file:///opt/nebrisk/web/", false},
        {L"file:///opt/nebrisk/other.html", false},
        {L"file:///opt/nebrisk/web2/page.html", false},
        {L"file:///opt/nebrisk/web/../secret.html", false},
        {L"file:///opt/nebrisk/web/sub/../../secret.html", false},
        {L"file:///opt/nebrisk/web/..", false},
        {L"file:///opt/nebrisk/web/%2E%2E/secret.html", false},
        {L"file:///opt/nebrisk/web/..%2Fsecret.html", false},
        {L"file:///opt/nebrisk/web/..\\secret.html", false},
        {L"file:///OPT/nebrisk/web/news.html", false},
        {L"http://127.0.0.1/opt/nebrisk/web/news.html", false},
        {L"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.address)));
        EXPECT_EQ(win::IsInFolderOf(row.address, page), row.inFolder);
    }
    // Only a file: page has a folder of its own.
    EXPECT_FALSE(win::IsInFolderOf(L"file:///opt/a.html", L"http://127.0.0.1/opt/b.html"));
    EXPECT_FALSE(win::IsInFolderOf(L"file:///opt/a.html", L"about:blank"));
    EXPECT_FALSE(win::IsInFolderOf(L"file:a.html", L"file:b.html"));
}

}  // namespace
