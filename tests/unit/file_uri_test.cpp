// Local paths as the addresses engines load: what the operator may write as the launcher page.
#include "platform/core/file_uri.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileUriTest, PathsBecomeFileAddressesAndAddressesStayAsTheyAre) {
    struct Row {
        const wchar_t* address;
        const wchar_t* uri;
    };
    const Row rows[] = {
        {L"C:\\Games\\Nebrisk\\launcher.html", L"file:///C:/Games/Nebrisk/launcher.html"},
        {L"d:/web/launcher.html", L"file:///d:/web/launcher.html"},
        {L"C:\\Program Files\\Nebrisk\\启动.html?x#y",
         L"file:///C:/Program%20Files/Nebrisk/%E5%90%AF%E5%8A%A8.html%3Fx%23y"},
        {L"C:\\a\\100%.html", L"file:///C:/a/100%25.html"},
        {L"\\\\server\\share\\launcher.html", L"file://server/share/launcher.html"},
        {L"/opt/nebrisk/web/launcher page.html", L"file:///opt/nebrisk/web/launcher%20page.html"},
        // Addresses, and what is no absolute path, are the engine's to read.
        {L"file:///opt/launcher.html", L"file:///opt/launcher.html"},
        {L"http://127.0.0.1:8000/launcher.html", L"http://127.0.0.1:8000/launcher.html"},
        {L"//cdn.example/launcher.html", L"//cdn.example/launcher.html"},
        {L"\\\\", L"\\\\"},
        {L"C:launcher.html", L"C:launcher.html"},
        {L"launcher.html", L"launcher.html"},
        {L"about:blank", L"about:blank"},
        {L"", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.address)));
        EXPECT_EQ(win::FileUriOfPath(row.address), row.uri);
    }
}

}  // namespace
