#pragma once
// The native half's own declarations: the one place that brings in <windows.h> and the COM
// headers of the browser control. Never included by a file that sees the window-system core.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
// After <windows.h>:
#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>
#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend/win32/native_interface.h"
#include "platform/core/placement_echoes.h"

namespace w32 {

class WebHost;

struct NativeWindow {
    CoreHandle core = 0;
    HWND hwnd = nullptr;
    bool toplevel = false;
    ControlKind kind = ControlKind::Other;
    CoreHandle top = 0;  // a control's top-level window

    // Top-level windows: the model as last applied, the layered picture (kept for the faces
    // drawn over it), the colour key.
    ToplevelState state;
    imaging::PixelImage picture;
    bool hasKey = false;
    COLORREF key = 0;
    HICON icon = nullptr;
    // Where the system last put the window maximised with its caption.
    Box systemMaximized;
    // The placements we asked for, to tell the window manager's echoes from the user's doing.
    win::PlacementEchoes echoes;

    // Image buttons.
    imaging::PixelImage faces[2];  // normal, hot
    bool hot = false;
    bool tracking = false;
    WNDPROC buttonProc = nullptr;  // the system's button procedure we pass on to

    // Web views.
    WebHost* web = nullptr;  // owned by its COM references
};

NativeEvents& Events();
// Every record, in handle order.
std::vector<NativeWindow*> AllNatives();

// Our own changes to native windows come back as window messages at once; while one runs (an
// Applying lives), its echoes are not reported as the user's doing.
class Applying {
  public:
    Applying();
    ~Applying();
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;
    static bool Active();
};

// The background of a window without a key: the dialog face colour.
constexpr COLORREF kDialogFace = RGB(0xF0, 0xF0, 0xF0);

// Image buttons (native_face_buttons.cpp): the face over what lies beneath, drawn when the
// button's owner draws it; faces on or over a window are redrawn when its picture changes.
void DrawFace(NativeWindow& button, HDC dc, const RECT& box);
void InvalidateFacesOver(CoreHandle owner);
LRESULT CALLBACK FaceButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
NativeWindow* FindNative(CoreHandle core);
NativeWindow* FindNative(HWND hwnd);  // the record of exactly this window

// Web views (native_web.cpp).
WebHost* CreateWebHost(HWND container, CoreHandle view);
void ResizeWebHost(WebHost* host, int width, int height);
void FocusWebHost(WebHost* host);
// Keys the core let through reach the page through the control's accelerator translation;
// false when the control did not take the key, so it goes the window's normal way.
bool WebHostTranslateKey(WebHost* host, MSG* msg);
void NavigateWebHost(WebHost* host, const std::wstring& url);
void LoadHtmlInWebHost(WebHost* host, const std::string& html);
void SetWebHostSilent(WebHost* host, bool silent);
void OfferHostObject(WebHost* host, bool offered);
// Lets go of the control. While a page's call is running, the control is kept (hidden, away
// from its window) and released once the call has returned: true when the host took over its
// container window for that time.
bool ReleaseWebHost(WebHost* host);
void ReleaseDeferredWebHosts();

// A 32-bit icon from a picture, or null; the caller destroys it.
HICON IconFromPicture(const imaging::PixelImage& icon);

// The tray (native_shell.cpp): the shell announces a restart with this broadcast.
UINT TaskbarCreatedMessage();
void TrayShellRestarted();
constexpr UINT kTrayCallbackMessage = WM_APP + 1;
void TrayCallback(HWND hwnd, WPARAM wParam, LPARAM lParam);
// The icon goes with the window it belongs to.
void NativeTrayRemoveAllOf(CoreHandle owner);
// What the shell is given for the tray icon (also for tests).
NOTIFYICONDATAW TrayIconData();

// Every web view's host, in creation order.
std::vector<WebHost*> AllWebHosts();

// For tests of the COM surface: the host's interfaces, as the control would get them.
IDocHostUIHandler* WebHostUiHandler(WebHost* host);
IWebBrowser2* WebHostBrowser(WebHost* host);

}  // namespace w32
