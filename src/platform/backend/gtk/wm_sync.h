#pragma once
// Keeping the core's model and the window manager in step. The desktop asks the window manager
// for a geometry or a state; what comes back within a settling time and matches the request is
// its echo, and only a difference that remains afterwards is reported to the core as the user's
// (or the window manager's) doing: a move or resize, a minimise, maximise or restore.
#include "platform/backend/gtk/gtk.h"
#include "platform/backend/gtk/native.h"

namespace gtkdesk {

class WindowManagerSync {
  public:
    explicit WindowManagerSync(NativeTable& natives);
    ~WindowManagerSync();
    WindowManagerSync(const WindowManagerSync&) = delete;
    WindowManagerSync& operator=(const WindowManagerSync&) = delete;

    // How far the frame of a decorated toplevel reaches beyond its client area.
    RECT DecoratedInsets() const { return frameInsets_; }
    RECT InsetsOf(const Native& n) const { return n.decorated ? frameInsets_ : RECT{}; }

    // Requests; each expects its echo.
    void MoveResize(Native& n, const RECT& rect);
    // After a state request (iconify, maximise, full screen): the new frame, `rect` in the
    // model, is not the user's doing either.
    void ExpectPlacement(Native& n, const RECT& rect);

    // Reports from the window's signals.
    void OnMap(Native& n);
    void OnConfigure(Native& n);
    void OnWindowState(Native& n, GdkWindowState state);
    void OnFrameExtents(Native& n);

  private:
    static gboolean RecheckSource(gpointer data);
    void ScheduleRecheck(Native& n);
    void Recheck(HWND hwnd);
    void MeasureFrame(Native& n);
    bool FrameRect(Native& n, RECT* rect);
    void ReportGeometry(HWND hwnd, const RECT& actual);
    void ReportPlacement(HWND hwnd, GdkWindowState state);

    NativeTable& natives_;
    RECT frameInsets_{1, 24, 1, 1};  // until a decorated window was measured
    bool frameMeasured_ = false;
};

}  // namespace gtkdesk
