#pragma once
// What a desktop shows of one core window, computed by the core from its model: the window's
// placement (full screen included), its frame, where it is, what kind of native object it is,
// whether it is seen and what it stays above. Every rule that turns style bits, show state and
// parent chains into these answers is here, once; a desktop applies the answers and derives
// nothing from the model itself.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/imaging/pixel_image.h"

namespace win {

enum class Placement { Normal, Minimized, Maximized, FullScreen };

// The native object a core window becomes. Controls of another class (a child dialog, a static)
// have no native object: their own controls sit directly in the top-level window.
enum class WindowKind { Toplevel, WebView, FaceButton, PushButton, Other };

// The frame the window manager draws around a top-level window's client area.
enum class Frame {
    None,     // a borderless window (the launcher's frame and overlay, full screen)
    Border,   // a sizing or dialog border without a caption
    Caption,  // a caption with its border
};

struct Decoration {
    Frame frame = Frame::None;
    // The frame's own style bits, for a desktop whose native windows take them as they are
    // (Windows): without the show state, the child bit and the dialog-only low word.
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct WindowProjection {
    WindowKind kind = WindowKind::Other;
    // The top-level window itself, or the one a control sits in.
    HWND toplevel = nullptr;
    // Seen on the desktop: a top-level window with its visible bit and not hidden because its
    // owner is minimised; a control with its own visible bit and those of the controls it sits
    // in (its top-level window's visibility hides it as a whole).
    bool visible = false;
    std::wstring text;

    // Top-level windows.
    Placement placement = Placement::Normal;
    Decoration decoration;
    RECT normalRect;     // the window rectangle in the normal placement, also while it is away
    RECT maximizedRect;  // what it covers maximised (the work area) or in full screen (the screen)
    HWND owner = nullptr;  // stays above its owner and has no taskbar entry of its own
    const imaging::PixelImage* icon = nullptr;
    bool layered = false;
    std::optional<COLORREF> colorKey;
    // Top-level windows of one family are alike (class, style bits, owned or not): a desktop
    // may keep the native window of one that is gone and give it to the next window whose
    // family was the same when it was made, with the controls it held.
    std::wstring family;

    // Controls: the rectangle in the top-level window's client area.
    RECT rectInToplevel;
};

// The frame for a set of style bits; a child window has none.
Decoration DecorationOf(DWORD style, DWORD exStyle);
// The projection of a live window; a default one (kind Other, not visible) for any other handle.
WindowProjection ProjectWindow(HWND hwnd);
// The native controls of a top-level window in stacking order, the topmost first: where
// controls overlap, the one made first is on top and takes the click, and a control's own
// controls lie above it.
std::vector<HWND> StackedControls(HWND toplevel);

}  // namespace win
