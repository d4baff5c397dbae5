#include "platform/backend/win32/workarounds.h"

namespace w32::workaround {
namespace {

win::NativePlacement AsNative(Placement p) {
    using Show = win::NativePlacement::Show;
    return {p == Placement::Maximized   ? Show::Maximized
            : p == Placement::Minimized ? Show::Minimized
                                        : Show::Normal};
}

}  // namespace

void RestateOwner(HWND owned) {
    ShowWindow(owned, SW_HIDE);
    ShowWindow(owned, SW_SHOWNA);
}

void PlacementRequested(NativeWindow& n, Placement placement) {
    n.echoes.Requested(AsNative(placement));
}

bool IsPlacementEcho(NativeWindow& n, Placement reported) {
    return n.echoes.IsEcho(AsNative(reported));
}

}  // namespace w32::workaround
