#pragma once
// Keeping the core's model and the window manager in step. The desktop asks the window manager
// for a geometry or a state; what comes back and is what we asked for (or a step on its way, see
// win::PlacementEchoes) is its echo, and anything else is reported to the core as the user's
// (or the window manager's) doing: a move or resize, a minimise, maximise or restore.
#include "platform/backend/gtk/gtk.h"
#include "platform/backend/gtk/realised_window.h"

namespace gtkdesk {

class WindowManagerSync {
  public:
    explicit WindowManagerSync(NativeTable& natives);
    WindowManagerSync(const WindowManagerSync&) = delete;
    WindowManagerSync& operator=(const WindowManagerSync&) = delete;

    // How far the frame of a decorated toplevel reaches beyond its client area.
    RECT DecoratedInsets() const { return frameInsets_; }
    RECT InsetsOf(const Native& n) const { return n.decorated ? frameInsets_ : RECT{}; }

    // Requests; each expects its echo.
    void MoveResize(Native& n, const RECT& rect);
    // After a state request (iconify, maximise, full screen, or their end): the window is to
    // show `show` (SW_RESTORE, SW_MAXIMIZE, SW_MINIMIZE) with frame `rect`, the model's.
    void ExpectPlacement(Native& n, int show, const RECT& rect);
    // Before ExpectPlacement: leaving a state passes through the normal placement first.
    void ExpectNormalOnTheWay(Native& n);
    // The user moves the window with the pointer: what we asked for is no longer on its way.
    void UserTookOver(Native& n);

    // A maximised or full-screen window placed again where it already is hears of no change
    // from the window manager: the core hears of the client area it has.
    void FollowClientArea(Native& n);

    // Reports from the window's signals.
    void OnMap(Native& n);
    void OnConfigure(Native& n);
    void OnWindowState(Native& n, GdkWindowState state);
    void OnFrameExtents(Native& n);

  private:
    void MeasureFrame(Native& n);
    // The window's client area and its frame as they are now, on the screen.
    bool ClientRect(Native& n, RECT* rect);
    bool FrameRect(Native& n, RECT* rect);
    // Once a maximised or full-screen window shows its placement, the core lays its page out in
    // the client area the window got.
    void FollowClientArea(Native& n, GdkWindowState state, const win::WindowProjection& view);
    // The window shows `state` and its current frame: the core hears of what is not ours.
    void Report(Native& n, GdkWindowState state);

    NativeTable& natives_;
    RECT frameInsets_{1, 24, 1, 1};  // until a decorated window was measured
    bool frameMeasured_ = false;
};

}  // namespace gtkdesk
