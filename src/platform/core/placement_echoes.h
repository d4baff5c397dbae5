#pragma once
// Telling a window manager's echoes of our own requests from the user's doing, by what they say
// rather than by when they come. A desktop tells it each placement it asks for, in order, and
// asks it about each placement the window manager reports. The window manager may pass through
// the steps of our requests (leaving full screen: normal, maximised, normal, maximised), and
// those may come late: every report of a placement we asked for is ours until the window shows
// exactly what we asked for last. Anything else is the user's (or the window manager's own
// decision), and the desktop reports it to the core.
#include <vector>

namespace win {

// A top-level window's placement as a desktop asks for it or sees it. Plain types only: both
// halves of a desktop use it, also the one that sees the real system's names.
struct NativePlacement {
    enum class Show { Normal, Maximized, Minimized } show = Show::Normal;  // full screen: maximised
    // The frame's rectangle; all zero where the desktop does not know or see it.
    int left = 0, top = 0, right = 0, bottom = 0;

    bool operator==(const NativePlacement&) const = default;
};

class PlacementEchoes {
  public:
    // We asked for `placement`: one step of a change of ours.
    void Requested(const NativePlacement& placement);
    // The user took the window over (a move started with the pointer): nothing we asked for is
    // on its way any more.
    void Forget();
    // True when `reported` is ours: exactly the last placement we asked for (which ends the
    // wait), or a placement we asked for on the way to it, whatever its rectangle; while we wait
    // for a normal placement, a normal one is ours when it has the place or the size we asked
    // for (a move and a resize show one after the other) or a rectangle we asked for before.
    // False for anything else, which also ends the wait.
    bool IsEcho(const NativePlacement& reported);
    // Whether something we asked for has not shown yet.
    bool Waiting() const { return !asked_.empty(); }

  private:
    std::vector<NativePlacement> asked_;  // since the window last showed what we asked for
};

}  // namespace win
