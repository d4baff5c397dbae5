#include "platform/core/hand_off.h"

#include <string>

#include "platform/core/desktop.h"
#include "platform/core/page_log.h"
#include "platform/core/page_rules.h"
#include "platform/core/text_encoding.h"

namespace win {
namespace {

// One for the process: a press is the player's, whichever view it landed in.
PlayerPresses g_presses;

}  // namespace

void DesktopPlayerPressed() {
    g_presses.Pressed();
}

unsigned long long PlayerPressCount() {
    return g_presses.Count();
}

void HandOffAddress(std::wstring_view address, bool playersClick, bool download) {
    HandOffAddress(address, playersClick, download, g_presses.Count());
}

void HandOffAddress(std::wstring_view address, bool playersClick, bool download,
                    unsigned long long press) {
    const std::string shown = ToUtf8(address.substr(0, 200));
    const HandOff decision = DecideHandOff(address, playersClick, download);
    switch (decision) {
        case HandOff::DefaultBrowser:
        case HandOff::MailClient:
            switch (g_presses.ClaimPress(press)) {
                case PlayerPresses::Claim::Granted:
                    break;
                case PlayerPresses::Claim::Refused:
                    LogPageLine("one press opens one address; not opened", shown);
                    return;
                case PlayerPresses::Claim::RefusedAgain:
                    return;
            }
            if (!CurrentDesktop().OpenUri(decision == HandOff::MailClient ? PageMailAddress(address)
                                                                          : std::wstring(address)))
                LogPageLine("no program took an address", shown);
            break;
        case HandOff::Refused:
            LogPageLine("a page's address is not opened", shown);
            break;
        case HandOff::Dropped:
            break;
    }
}

}  // namespace win
