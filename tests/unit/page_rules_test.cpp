// What a page may make the client do beyond showing itself: the rules every web engine applies.
#include "platform/core/page_rules.h"

#include <gtest/gtest.h>

#include <string>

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
