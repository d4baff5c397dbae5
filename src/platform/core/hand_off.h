#pragma once
// An address a page hands out instead of loading it (a new window, a download, a link of a scheme
// the view does not show), taken where the page rules (page_rules.h) say, by any web engine.
#include <string_view>

namespace win {

// Opens `address` with the desktop's default handler when the rules allow it; logs one line
// when they refuse it or no program takes it.
void HandOffAddress(std::wstring_view address, bool playersClick, bool download);

}  // namespace win
