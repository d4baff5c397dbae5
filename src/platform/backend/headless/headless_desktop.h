#pragma once
// An in-memory desktop for tests: deterministic, recording what the core realises and shows,
// driven by scripted steps that run whenever a loop would otherwise wait for the user.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/desktop.h"
#include "platform/core/host_call.h"
#include "platform/core/window_projection.h"

namespace headless {

struct NativeWindow {
    std::wstring className;
    bool realized = false;
    bool shown = false;  // as the desktop shows it: visible bit and not hidden by an owner
    win::WindowProjection projection;  // what the core handed over last
    int raiseCount = 0;
    bool hasPicture = false;
    imaging::PixelImage picture;
    POINT pictureAt;
    int pictureCount = 0;
    bool hasColorKey = false;
    COLORREF colorKey = 0;
    const imaging::PixelImage* faceNormal = nullptr;
    const imaging::PixelImage* faceHot = nullptr;
    // Web views
    std::vector<std::wstring> navigations;
    std::string loadedHtml;
    bool silent = false;
    std::vector<win::ExternalMethod> hostMethods;
    bool hasHostObject = false;
    std::vector<MSG> deliveredKeys;
};

// What a page's script sees of its call: success, or the error it gets.
struct PageCallResult {
    bool ok = false;
    std::string error;
};

struct MessageBoxRecord {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};

class HeadlessDesktop : public win::Desktop {
  public:
    HeadlessDesktop();  // becomes the desktop
    ~HeadlessDesktop() override;

    // Geometry the tests may change.
    RECT screen{0, 0, 1920, 1080};
    RECT workArea{0, 0, 1920, 1040};
    RECT captionInsets{3, 26, 3, 3};  // a captioned window's frame
    RECT borderInsets{3, 3, 3, 3};    // a sizing frame without caption

    // Script: each step runs when a loop waits; with none left, the run is ended with the
    // quit message and `stalled` is set, so a test never hangs.
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    std::size_t PendingSteps() const { return steps_.size(); }
    bool stalled = false;
    std::deque<int> messageBoxAnswers;
    bool trayHostPresent = true;
    bool openUriSucceeds = true;

    // Input as a user gives it.
    void PressKey(HWND target, WPARAM vk, bool autoRepeat = false);
    void ReleaseKey(HWND target, WPARAM vk);
    void CloseFromWindowManager(HWND hwnd);
    void PressLeftButton(HWND hwnd, int x, int y);
    void ClickButton(HWND button);
    void HoverButton(HWND button, bool over);
    void ActivateTrayIcon();
    // The window manager moves the window by this much during the next move drag.
    POINT dragOffset{0, 0};
    // A page of `view` calls window.external.name(args...), as a script engine would.
    PageCallResult CallFromPage(HWND view, const std::wstring& name,
                                const std::vector<win::ScriptValue>& args,
                                bool* answered = nullptr);

    // Records.
    std::map<HWND, NativeWindow> natives;
    std::vector<std::string> log;  // ordered: "realize", "show", "hide", "tray+", "tray-", ...
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<std::wstring> openedUris;
    bool trayIconPresent = false;
    HWND trayOwner = nullptr;
    UINT trayId = 0;
    int moveDrags = 0;
    const NativeWindow* Native(HWND hwnd) const;
    int CountLog(const std::string& entry) const;
    // Index of the first log entry equal to `entry`, or -1.
    int FindLog(const std::string& entry, int from = 0) const;
    static std::string Name(HWND hwnd);

    // Desktop
    RECT ScreenRect() override { return screen; }
    RECT WorkArea() override { return workArea; }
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
    bool TrayShown() override { return trayIconPresent && trayHostPresent; }
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                   UINT type) override;
    bool OpenUri(const std::wstring& uri) override;
    void WaitForEvents() override;

  private:
    void Stall(const char* why);
    std::deque<std::function<void()>> steps_;
};

}  // namespace headless
