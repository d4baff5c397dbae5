#include "platform/core/placement_echoes.h"

#include <algorithm>

namespace win {

void PlacementEchoes::Requested(const NativePlacement& placement) {
    // A long series of our own changes without any report keeps its distinct steps only.
    if (!asked_.empty() && asked_.back() == placement) return;
    std::erase(asked_, placement);
    asked_.push_back(placement);
}

void PlacementEchoes::Forget() {
    asked_.clear();
}

bool PlacementEchoes::IsEcho(const NativePlacement& reported) {
    if (asked_.empty()) return false;
    const NativePlacement& last = asked_.back();
    if (reported == last) {
        asked_.clear();
        return true;
    }
    using Show = NativePlacement::Show;
    if (reported.show == Show::Normal && last.show == Show::Normal) {
        // A move and a resize show one after the other: a window at the place or of the size
        // we asked for last, or at a rectangle we asked for before, is on its way.
        const bool place = reported.left == last.left && reported.top == last.top;
        const bool size = reported.right - reported.left == last.right - last.left &&
                          reported.bottom - reported.top == last.bottom - last.top;
        if (place || size || std::find(asked_.begin(), asked_.end(), reported) != asked_.end())
            return true;
    } else {
        // The steps on the way, and the sizes of a maximised or minimised window, are the
        // window manager's.
        const bool asked = std::any_of(asked_.begin(), asked_.end(),
                                       [&](const auto& a) { return a.show == reported.show; });
        if (asked) return true;
    }
    asked_.clear();
    return false;
}

}  // namespace win
