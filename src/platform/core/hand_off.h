#pragma once
// An address a page hands out instead of loading it (a new window, a download, a link of a scheme
// the view does not show), taken where the page rules (page_rules.h) say, by any web engine.
#include <string_view>

namespace win {

// Report from a desktop: the player pressed a pointer button in a web view, or Enter or Space
// (not auto-repeat) went to one. Each such press lets pages hand one address to other programs.
void DesktopPlayerPressed();
// How many such presses there have been; an engine that cannot tell whether a page's request
// came with a click compares it with the count at the page's last request without one.
unsigned long long PlayerPressCount();

// Opens `address` with the desktop's default handler when the rules allow it and, for an
// address that claims the player's click, the current press has not handed one over yet (a
// mailto: address reduced to what writes a message). Logs one line when the rules refuse it,
// once a press when it was used already, and when no program takes it.
void HandOffAddress(std::wstring_view address, bool playersClick, bool download);
// The same for a request an engine took in earlier and hands over now (outside its own event):
// it may use only the press that was the newest when the request came (`press`, a
// PlayerPressCount()), not one made since.
void HandOffAddress(std::wstring_view address, bool playersClick, bool download,
                    unsigned long long press);

}  // namespace win
