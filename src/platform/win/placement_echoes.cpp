#include "platform/win/placement_echoes.h"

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
    // The steps on the way, and the sizes of a maximised or minimised window, are the window
    // manager's; while we wait for a normal placement, only its exact rectangle is ours.
    const bool asked = std::any_of(asked_.begin(), asked_.end(),
                                   [&](const auto& a) { return a.show == reported.show; });
    using Show = NativePlacement::Show;
    if (asked && !(reported.show == Show::Normal && last.show == Show::Normal)) return true;
    asked_.clear();
    return false;
}

}  // namespace win
