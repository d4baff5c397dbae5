#include "platform/core/hand_off.h"

#include <string>

#include "platform/core/desktop.h"
#include "platform/core/page_log.h"
#include "platform/core/page_rules.h"
#include "platform/core/text_encoding.h"

namespace win {

void HandOffAddress(std::wstring_view address, bool playersClick, bool download) {
    const std::string shown = ToUtf8(address.substr(0, 200));
    switch (DecideHandOff(address, playersClick, download)) {
        case HandOff::DefaultBrowser:
        case HandOff::MailClient:
            if (!CurrentDesktop().OpenUri(std::wstring(address)))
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
