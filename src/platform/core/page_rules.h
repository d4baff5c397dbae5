#pragma once
// What a page in a web view may make the client do beyond showing itself: send the top page
// elsewhere, ask the player for a password, or hand an address to another program. Every web
// engine gathers the inputs from its own events and applies the answer; the rules live here.
#include <cstddef>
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

// A mail address a page hands out, reduced to what writes a message: the recipients and the
// `to`, `cc`, `bcc`, `subject` and `body` fields (the first subject and body only, the body cut
// to kMailBodyLimit characters). Anything else (`attach`, `attachment`, a program's own fields)
// is dropped, so a page cannot name a file for the mail program to attach. Field names are
// compared decoded and in any letter case; kept values stay encoded exactly as the page wrote
// them. `address` is a mailto: address.
constexpr std::size_t kMailBodyLimit = 2000;
std::wstring PageMailAddress(std::wstring_view address);

// One native press of the player (a pointer button in a web view, Enter or Space that is not
// auto-repeat) hands at most one address of a page to other programs, however many the page
// asks for during it or while the engine still counts it as the player's gesture (timers
// shortly after). The first address of a press wins.
class PlayerPresses {
  public:
    enum class Claim {
        Granted,       // the press's one address
        Refused,       // the press was used (or there was none): the first refusal of it
        RefusedAgain,  // further refusals of the same press
    };
    void Pressed() {
        ++press_;
        refusalReported_ = false;
    }
    unsigned long long Count() const { return press_; }
    Claim ClaimPress() { return ClaimPress(press_); }
    // Claims press number `press` (Count() when the request came) for one address.
    Claim ClaimPress(unsigned long long press) {
        if (press > claimed_) {
            claimed_ = press;
            return Claim::Granted;
        }
        if (refusalReported_) return Claim::RefusedAgain;
        refusalReported_ = true;
        return Claim::Refused;
    }

  private:
    unsigned long long press_ = 0;    // presses so far
    unsigned long long claimed_ = 0;  // the last press that handed an address over (0: none yet)
    bool refusalReported_ = false;
};

}  // namespace win
