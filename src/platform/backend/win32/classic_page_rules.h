#pragma once
// The page rules (platform/core/page_rules.h) for one view of the classic browser control, fed
// with what its events tell: which navigation is the top page's and which a frame's, the address
// asked for and the Referer sent along, a new window with its user-initiated flag, a download.
// The control names neither the asking frame nor a click for a navigation, and no address for a
// login request: the rules here infer the rest as far as the events allow, and refuse where
// they cannot tell. Plain types only.
#include <string>
#include <vector>

namespace w32 {

class ClassicPageRules {
  public:
    // The client itself asks the view for `address` (its page, the game address, F5): never
    // refused by the rules for pages.
    void ClientNavigates(const std::wstring& address);
    void ClientNavigationAsked();  // the control's Navigate call has returned

    // A navigation is about to start in the top page or in a frame; `headers` are the
    // additional request headers the control passes along. False: cancel it.
    bool BeforeNavigate(bool topFrame, const std::wstring& address, const std::wstring& headers);
    // A navigation has arrived: the document of the top page or of a frame is now `address`.
    void NavigateComplete(bool topFrame, const std::wstring& address);
    // The top page's load ended (loaded or failed).
    void TopLoadEnded();
    // A page asks for a new window for `address`; it never opens in the control.
    void NewWindow(const std::wstring& address, bool userInitiated);
    // A download starts (the control names no address: the last navigation let through is it).
    void Download();
    // A download of a known address, offered to the host's download manager.
    void Download(const std::wstring& address);
    // Whether the control may show its login box now.
    bool MayAskForLogin(bool silentView) const;

  private:
    // The origin that asked for a top navigation: the Referer's, else the top page's when no
    // frame of another origin is there to have asked; empty when it cannot be told.
    std::wstring InitiatorOrigin(const std::wstring& headers) const;

    bool clientCalling_ = false;  // inside the control's Navigate for the client
    std::wstring clientAddress_;  // what the client asked for, until its load starts
    std::wstring top_;            // the top page shown
    std::wstring loadingTop_;     // the top page being fetched, until its document arrives
    std::wstring lastNavigation_;
    std::vector<std::wstring> frameOrigins_;  // of the top page's frames, since it arrived
};

}  // namespace w32
