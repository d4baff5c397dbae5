// Prints what the client reads from its config.ini, as UTF-8 lines: the executable's directory,
// then each key and its value (defaults applied). Lets a test install a program under any path
// and see what the client would see there.
#include <cstdio>

#include "app/config.h"
#include "platform/core/text_encoding.h"

int main() {
    auto print = [](const std::wstring& text) {
        const std::string utf8 = win::ToUtf8(text) + "\n";
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    };
    print(L"dir=" + GetModuleDirectory());
    for (const wchar_t* key :
         {L"client_web", L"home_url", L"recharge_url", L"service_url", L"forum_url"}) {
        print(std::wstring(key) + L"=" + ReadConfigValueOrDefault(key));
    }
    return 0;
}
