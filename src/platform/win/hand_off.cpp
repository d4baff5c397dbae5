/*
 * Routes an address as DecideHandOff chooses: browser and mail targets go to the current desktop's
 * OpenUri, refused ones are logged, dropped ones are ignored.
 */
#include "platform/win/hand_off.h"

#include <string>

#include "platform/win/desktop.h"
#include "platform/win/log_line.h"
#include "platform/win/page_rules.h"
#include "platform/win/text_encoding.h"

namespace win {

void HandOffAddress(std::wstring_view address, bool playersClick, bool download) {
    // Log lines show at most the first 200 UTF-16 units of the address.
    const std::string shown = ToUtf8(address.substr(0, 200));
    switch (DecideHandOff(address, playersClick, download)) {
        case HandOff::DefaultBrowser:
        case HandOff::MailClient:
            if (!CurrentDesktop().OpenUri(std::wstring(address)))
                LogLine("no program took " + shown);
            break;
        case HandOff::Refused:
            LogLine("a page's address is not opened: " + shown);
            break;
        case HandOff::Dropped:
            break;
    }
}

}  // namespace win
