#pragma once
// What a desktop does for the window-system core: native windows that follow the core's model,
// pictures, web views, button faces, a tray icon, question boxes, opening addresses, and waiting
// for input. Input and the window manager's doings come back through the core's report
// functions (window.h, shell.h, host_call.h) as core messages. A desktop decides nothing the core
// decides: every rule (an empty address, which window is a web view, how a page's call is
// answered, what a window's style and show state mean on screen) is applied before the desktop
// is asked; for windows, the core hands over its projection (window_projection.h).
#include <string>
#include <vector>

#include "platform/core/host_script.h"
#include "platform/core/types.h"
#include "platform/core/window_projection.h"
#include "platform/imaging/pixel_image.h"

namespace win {

// What changed in the model since the desktop last saw the window.
enum SyncFlags : unsigned {
    kSyncGeometry = 1u << 0,
    kSyncVisibility = 1u << 1,  // visibility or placement
    kSyncStyle = 1u << 2,       // the frame (and with it maybe the placement: full screen)
    kSyncText = 1u << 3,
    kSyncIcon = 1u << 4,
    kSyncZOrder = 1u << 5,    // brought to the top
    kSyncColorKey = 1u << 6,  // a layered window's colour key (Window::colorKey) was set
    kSyncAll = 0xFFFFFFFFu,
};

class Desktop {
  public:
    virtual ~Desktop() = default;

    // Desktop geometry, in device pixels.
    virtual RECT ScreenRect() = 0;
    virtual RECT WorkArea() = 0;
    // How far a frame the window manager draws reaches beyond the client area.
    virtual RECT FrameInsets(const Decoration& decoration) = 0;

    // Native windows. Realize is called once a window exists in the model; Sync whenever the
    // model changed, with what changed; Unrealize when the window is destroyed. Each hands over
    // what the window looks like now. Controls stack as StackedControls lists them.
    virtual void Realize(HWND hwnd, const WindowProjection& view) = 0;
    virtual void Sync(HWND hwnd, const WindowProjection& view, unsigned flags) = 0;
    virtual void Unrealize(HWND hwnd) = 0;

    // The window manager's move loop, started from a pointer press.
    virtual void BeginMoveDrag(HWND hwnd) = 0;
    // A premultiplied picture with per-pixel alpha for a layered window, at `dst`; alpha-0
    // pixels are click-through.
    virtual void PushLayeredPicture(HWND hwnd, const imaging::PixelImage& picture, POINT dst) = 0;
    // A key message the core let through reaches the native widget as the native event it
    // came from (the message's time and lParam are the desktop's own).
    virtual void DeliverKey(HWND hwnd, const MSG& msg) = 0;

    // An image button ("MfcButton") shows `normal`, and `hot` while the pointer is over it.
    // Either may be null; the desktop copies what it keeps.
    virtual void SetButtonFace(HWND button, const imaging::PixelImage* normal,
                               const imaging::PixelImage* hot) = 0;

    // Web views (class "WebView").
    virtual void WebViewNavigate(HWND view, const std::wstring& url) = 0;
    virtual void WebViewLoadHtml(HWND view, const std::string& html,
                                 const std::wstring& baseUrl) = 0;
    // A silent view shows no dialog boxes of its own (script alerts, errors).
    virtual void WebViewSetSilent(HWND view, bool silent) = 0;
    // The pages of the view get window.external with these methods; their calls come back
    // through CallHostObject (host_call.h).
    virtual void WebViewSetHostObject(HWND view, const std::vector<ExternalMethod>& methods) = 0;

    // The process's one tray icon. A left-button activation is reported with
    // TrayIconActivated; if the tray host restarts, the desktop shows the icon again by itself.
    virtual void TrayAdd(HWND owner, UINT id, const imaging::PixelImage& icon,
                         const std::wstring& tip) = 0;
    virtual void TrayRemove(HWND owner, UINT id) = 0;
    // True when a tray host really shows the icon.
    virtual bool TrayShown() = 0;

    // A modal question box owned by `owner`; answers the button's id.
    virtual int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                           UINT type) = 0;
    // The desktop's default handler for an address. False when nothing could be launched.
    virtual bool OpenUri(const std::wstring& uri) = 0;

    // Blocks until native events were handled or core messages are waiting.
    virtual void WaitForEvents() = 0;
};

// The desktop the core uses; one at a time, set by the desktop itself (null to let go).
void SetDesktop(Desktop* desktop);
// The current desktop, for the core's own functions. Ends the process when none was set.
Desktop& CurrentDesktop();
// Tells the desktop what changed in a live window's model, with the window's projection.
void SyncDesktop(HWND hwnd, unsigned flags);

}  // namespace win
