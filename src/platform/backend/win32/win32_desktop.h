#pragma once
// The Windows desktop, the core's half: it realises the core's windows through the native half
// (native_interface.h) and turns what the native half reports into core messages. It sees the core
// only; <windows.h> stays on the other side.
#include <map>
#include <string>
#include <vector>

#include "platform/backend/win32/native_interface.h"
#include "platform/core/desktop.h"

namespace win32desk {

class Win32Desktop final : public win::Desktop, private w32::NativeEvents {
  public:
    Win32Desktop();  // becomes the desktop when the native half could start
    ~Win32Desktop() override;
    Win32Desktop(const Win32Desktop&) = delete;
    Win32Desktop& operator=(const Win32Desktop&) = delete;

    bool Started() const { return started_; }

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
    // NativeEvents
    void Moved(w32::CoreHandle window, const w32::Box& windowRect) override;
    void PlacementChanged(w32::CoreHandle window, w32::Placement placement) override;
    void CloseRequested(w32::CoreHandle window) override;
    void MouseButton(w32::CoreHandle window, int button, bool down, int x, int y) override;
    void Key(w32::CoreHandle toplevel, w32::CoreHandle focused, unsigned message,
             std::uintptr_t virtualKey, std::intptr_t lParam) override;
    void PlayerPressed() override;
    unsigned long long PlayerPressCount() override;
    void ButtonHover(w32::CoreHandle button, bool inside) override;
    void ButtonClicked(w32::CoreHandle button) override;
    void TrayActivated(w32::CoreHandle owner, unsigned id) override;
    w32::Status PageLookup(w32::CoreHandle view, const std::wstring& name,
                           std::int32_t* id) override;
    w32::Status PageInvoke(w32::CoreHandle view, std::int32_t id,
                           const std::vector<w32::PageValue>& args) override;
    bool CoreWorkPending() override;
    w32::WebEngine WebEngineSetting() override;
    bool KeyForPage(w32::CoreHandle view, unsigned message, std::uintptr_t virtualKey,
                    std::intptr_t lParam) override;
    std::string HostScript(w32::CoreHandle view, const std::string& secret,
                           const std::string& postFunction) override;
    void PageMessage(w32::CoreHandle view, const std::wstring& json,
                     const std::string& secret) override;
    std::string ViewStyleScript() override;
    void PageHandsOff(const std::wstring& address, bool playersClick, bool download,
                      unsigned long long press) override;
    bool MayAskForLogin(bool silentView, const std::wstring& requestAddress,
                        const std::wstring& topAddress) override;
    void PageFullScreen(w32::CoreHandle view, bool enter) override;

    bool started_ = false;
    // A key being decided at once for a page (KeyForPage): whether the core handed it back.
    struct PageKey {
        HWND view = nullptr;
        UINT message = 0;
        WPARAM virtualKey = 0;
        bool letThrough = false;
    };
    PageKey* pageKey_ = nullptr;
    // The host object's methods of each view that offers one (for engines that run a script).
    std::map<HWND, std::vector<win::ExternalMethod>> hostMethods_;
};

}  // namespace win32desk
