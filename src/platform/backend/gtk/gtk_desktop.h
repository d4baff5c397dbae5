#pragma once
// The real desktop: GTK 3 and WebKitGTK on X11. It realises the core's windows as native ones,
// follows the core's model on every Sync, and turns native input into core messages. The parts
// live beside it: the key bridge, the window-manager synchronisation, the layered surfaces and
// input shapes, the web views, image buttons, the tray icon, the question boxes and the pool of
// native objects kept for reuse.
#include <memory>

#include "platform/backend/gtk/gtk.h"
#include "platform/backend/gtk/key_bridge.h"
#include "platform/backend/gtk/layered_surface.h"
#include "platform/backend/gtk/message_box.h"
#include "platform/backend/gtk/native_pool.h"
#include "platform/backend/gtk/realised_window.h"
#include "platform/backend/gtk/wm_sync.h"
#include "platform/core/desktop.h"

namespace gtkdesk {

class TrayIcon;

class GtkDesktop : public win::Desktop {
  public:
    GtkDesktop();  // needs gtk_init; becomes the desktop
    ~GtkDesktop() override;
    GtkDesktop(const GtkDesktop&) = delete;
    GtkDesktop& operator=(const GtkDesktop&) = delete;

    RECT ScreenRect() override;
    RECT WorkArea() override;
    RECT FrameInsets(const win::Decoration& decoration) override;
    void Realize(HWND hwnd, const win::WindowProjection& view) override;
    void Sync(HWND hwnd, const win::WindowProjection& view, unsigned flags) override;
    void Unrealize(HWND hwnd) override;
    void BeginMoveDrag(HWND hwnd) override;
    void PushLayeredPicture(HWND hwnd, const imaging::PixelImage& picture, POINT dst) override;
    void DeliverKey(HWND hwnd, const MSG& msg) override;
    void SetButtonFace(HWND button, const imaging::PixelImage* normal,
                       const imaging::PixelImage* hot) override;
    void WebViewNavigate(HWND view, const std::wstring& url) override;
    void WebViewLoadHtml(HWND view, const std::string& html, const std::wstring& baseUrl) override;
    void WebViewSetSilent(HWND view, bool silent) override;
    void WebViewSetHostObject(HWND view, const std::vector<win::ExternalMethod>& methods) override;
    void TrayAdd(HWND owner, UINT id, const imaging::PixelImage& icon,
                 const std::wstring& tip) override;
    void TrayRemove(HWND owner, UINT id) override;
    bool TrayShown() override;
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                   UINT type) override;
    bool OpenUri(const std::wstring& uri) override;
    void WaitForEvents() override;

  private:
    friend struct Signals;

    void RealizeToplevel(HWND hwnd, const win::WindowProjection& view);
    void RealizeChild(HWND hwnd, const win::WindowProjection& view);
    void SyncToplevel(Native& n, const win::WindowProjection& view, unsigned flags);
    void SyncChild(Native& n, const win::WindowProjection& view, unsigned flags);
    void ApplyPlacement(Native& n);
    static gboolean ApplyPlacementSource(gpointer data);
    void RaiseOwnedWindows(HWND owner);
    void ApplyIcon(Native& n, const imaging::PixelImage* icon);
    WebKitWebView* WebProcessRelative();
    void RestackControls(HWND top);

    NativeTable natives_;
    KeyBridge keys_{natives_};
    WindowManagerSync wm_{natives_};
    LayeredSurfaces surfaces_{natives_};
    NativePool pool_;
    QuestionBoxes questions_;
    GdkEvent* lastPress_ = nullptr;  // the press a move drag starts from
    std::unique_ptr<TrayIcon> tray_;
    HWND trayOwner_ = nullptr;
    UINT trayId_ = 0;
};

// Sets up the process for the desktop (X11, device pixels), initialises GTK and makes the
// desktop current. Null, after a line that names the display, when it cannot be opened.
std::unique_ptr<GtkDesktop> InitDesktop(int* argc, char*** argv);

}  // namespace gtkdesk
