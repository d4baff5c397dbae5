#pragma once
// What a page in a web view may make the client do beyond showing itself: send the top page
// elsewhere, ask the player for a password, or hand an address to another program. Every web
// engine gathers the inputs from its own events and applies the answer; the rules live here.
#include <string>
#include <string_view>

namespace win {

// "scheme://host[:port]" of a web address, in lower case and without the scheme's default port;
// empty for anything else (no origin a page could share with another).
std::wstring OriginOf(std::wstring_view address);

// A frame may send the top page elsewhere when it is of the top page's origin, or when the
// player made a gesture in it (a clicked link with target=_top). `initiatorOrigin` is the origin
// of the page that asked, `topOrigin` that of the page shown; an empty one matches nothing.
bool MayNavigateTopFrame(std::wstring_view initiatorOrigin, std::wstring_view topOrigin,
                         bool playersGesture);

// A login box (HTTP authentication) may be shown only in a view that is not silent, and only
// for the origin of the top page: a frame of another origin cannot ask the player for a password.
bool MayAskForLogin(bool silentView, std::wstring_view requestOrigin, std::wstring_view topOrigin);

// True for addresses a view shows itself (web pages and the engine's own in-page schemes);
// anything else (mailto:, tel:, custom schemes) is handed off or refused, never loaded.
bool ShowsInView(std::wstring_view address);

// A page of the operator's shown from a local file (file:) sends no Referer, so the engines
// cannot tell who asked for a navigation: the files in its folder (and below) are its own
// pages, which it and its links may show. True when `address` is a file: address within the
// folder of `pageAddress`, a file: page; false for anything else, and for any path that climbs
// out of the folder.
bool IsInFolderOf(std::wstring_view address, std::wstring_view pageAddress);

// What becomes of an address a page hands out instead of loading it in place: a new window
// (target=_blank, window.open, a middle click, "open in new window"), a download, or a link of
// a scheme the view does not show.
enum class HandOff {
    DefaultBrowser,  // opened with the desktop's default handler
    MailClient,      // likewise, a mailto: address
    Dropped,         // nothing happens (a page's own popup or download)
    Refused,         // nothing happens, and the client logs one line
};
HandOff DecideHandOff(std::wstring_view address, bool playersClick, bool download);

}  // namespace win
