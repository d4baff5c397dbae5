#include "platform/backend/win32/classic_page_rules.h"

#include <algorithm>

#include "platform/backend/win32/native_internal.h"
#include "platform/core/ascii_case.h"
#include "platform/core/page_log.h"
#include "platform/core/page_rules.h"
#include "platform/core/text_encoding.h"

namespace w32 {
namespace {

bool HasScheme(const std::wstring& address, std::wstring_view schemeWithColon) {
    return address.size() >= schemeWithColon.size() &&
           win::SameAsciiName(std::wstring_view(address).substr(0, schemeWithColon.size()),
                              schemeWithColon);
}

// The control's own schemes that load nothing elsewhere: a script link runs in the page, and
// the control's error pages come from its own resources.
bool RunsInControl(const std::wstring& address) {
    return HasScheme(address, L"javascript:") || HasScheme(address, L"res:");
}

// The control may report the client's address written its own way (a slash after the host, the
// host in lower case).
bool SameAddressLoosely(std::wstring a, std::wstring b) {
    if (!a.empty() && a.back() == L'/') a.pop_back();
    if (!b.empty() && b.back() == L'/') b.pop_back();
    return win::SameAsciiName(a, b);
}

std::wstring WithoutFragment(const std::wstring& address) {
    return address.substr(0, address.find(L'#'));
}

// The value of the Referer line of a block of request headers ("Name: value" lines ended by
// CR LF); empty when there is none.
std::wstring RefererIn(const std::wstring& headers) {
    constexpr std::wstring_view kName = L"referer:";
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) end = headers.size();
        const std::wstring_view line = std::wstring_view(headers).substr(start, end - start);
        if (line.size() >= kName.size() &&
            win::SameAsciiName(line.substr(0, kName.size()), kName)) {
            std::wstring_view value = line.substr(kName.size());
            while (!value.empty() && (value.front() == L' ' || value.front() == L'\t'))
                value.remove_prefix(1);
            while (!value.empty() && (value.back() == L' ' || value.back() == L'\t'))
                value.remove_suffix(1);
            return std::wstring(value);
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

void ClassicPageRules::ClientNavigates(const std::wstring& address) {
    clientAddress_ = address;
    clientCalling_ = true;
}

void ClassicPageRules::ClientNavigationAsked() {
    clientCalling_ = false;
}

bool ClassicPageRules::BeforeNavigate(bool topFrame, const std::wstring& address,
                                      const std::wstring& headers) {
    if (topFrame && !clientAddress_.empty() &&
        (clientCalling_ || SameAddressLoosely(address, clientAddress_))) {
        // The client's own navigation: its page, whatever its address.
        clientAddress_.clear();
        loadingTop_ = address;
        lastNavigation_ = address;
        return true;
    }
    if (RunsInControl(address)) return true;
    // A local page (file:) shows the files of its own folder.
    const bool ownFolder = win::IsInFolderOf(address, top_);
    if (!ownFolder && !win::ShowsInView(address)) {
        // Another program's address (mailto:, a custom scheme) is never launched by the
        // control; the core decides. The control tells no click for a navigation.
        Events().PageHandsOff(address, false, false, Events().PlayerPressCount());
        return false;
    }
    if (topFrame && !ownFolder &&
        !win::MayNavigateTopFrame(InitiatorOrigin(headers), win::OriginOf(top_), false)) {
        win::LogPageLine("a frame of another origin may not send the page elsewhere",
                         win::ToUtf8(std::wstring_view(address).substr(0, 200)));
        return false;
    }
    if (topFrame) loadingTop_ = address;
    lastNavigation_ = address;
    return true;
}

std::wstring ClassicPageRules::InitiatorOrigin(const std::wstring& headers) const {
    const std::wstring referer = RefererIn(headers);
    if (!referer.empty()) return win::OriginOf(referer);
    // No Referer (the control sends none for a script's navigation): only the top page or one
    // of its frames can have asked; when all of them share the top page's origin, so does the
    // asker.
    const std::wstring topOrigin = win::OriginOf(top_);
    const bool onlyOwnFrames =
        std::all_of(frameOrigins_.begin(), frameOrigins_.end(),
                    [&](const std::wstring& origin) { return origin == topOrigin; });
    return onlyOwnFrames ? topOrigin : std::wstring();
}

void ClassicPageRules::NavigateComplete(bool topFrame, const std::wstring& address) {
    if (topFrame) {
        // A move within the same document (its fragment) keeps its frames.
        if (WithoutFragment(address) != WithoutFragment(top_)) frameOrigins_.clear();
        top_ = address;
        loadingTop_.clear();
        return;
    }
    // A frame of no web origin (about:blank, written by its parent) is its parent's.
    const std::wstring origin = win::OriginOf(address);
    if (!origin.empty() &&
        std::find(frameOrigins_.begin(), frameOrigins_.end(), origin) == frameOrigins_.end())
        frameOrigins_.push_back(origin);
}

void ClassicPageRules::TopLoadEnded() {
    loadingTop_.clear();
}

void ClassicPageRules::NewWindow(const std::wstring& address, bool userInitiated) {
    Events().PageHandsOff(address, userInitiated, false, Events().PlayerPressCount());
}

void ClassicPageRules::Download() {
    Download(lastNavigation_);
}

void ClassicPageRules::Download(const std::wstring& address) {
    // Nothing is ever written; the control tells no click for it.
    if (!address.empty()) Events().PageHandsOff(address, false, true, Events().PlayerPressCount());
}

bool ClassicPageRules::MayAskForLogin(bool silentView) const {
    // The control names no address for a login: only while the top page itself is being
    // fetched is it known to be the top page's own; any other request gets no box.
    return Events().MayAskForLogin(silentView, loadingTop_, loadingTop_);
}

}  // namespace w32
