#pragma once
// Where the two halves of the Windows desktop meet. The core's half (win32_desktop.cpp) sees
// the window-system core and this header; the native half (native_*.cpp) sees <windows.h> and
// this header. Both declare the same names (HWND, RECT, MessageBoxW...) with different types,
// so nothing here may use either: only plain numbers, structs, wide strings and the imaging
// leaf's pictures.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging/pixel_image.h"

namespace w32 {

// A core window as a number; 0 is none.
using CoreHandle = std::uintptr_t;
// The platform's status codes (HRESULT values).
using Status = std::int32_t;
constexpr Status kOk = 0;
constexpr Status kUnknownName = static_cast<Status>(0x80020006);
constexpr Status kMemberNotFound = static_cast<Status>(0x80020003);
constexpr Status kTypeMismatch = static_cast<Status>(0x80020005);
constexpr Status kNoNamedArgs = static_cast<Status>(0x80020007);
constexpr Status kException = static_cast<Status>(0x80020009);
constexpr Status kBadParamCount = static_cast<Status>(0x8002000E);
constexpr Status kNotImplemented = static_cast<Status>(0x80004001);
constexpr Status kFail = static_cast<Status>(0x80004005);

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Box&) const = default;
};

enum class Placement { Normal, Minimized, Maximized };

// What a top-level window should look like, from the core's model.
struct ToplevelState {
    std::uint32_t style = 0;  // the frame's style bits, as the core hands them
    std::uint32_t exStyle = 0;
    Box rect;  // the window rectangle for the normal placement
    Box maximizedRect;
    Placement placement = Placement::Normal;
    bool fullScreen = false;  // maximised without a frame, over the whole monitor
    bool visible = false;
    std::wstring text;
};

enum class ControlKind { WebView, FaceButton, PushButton, Other };

// A page's argument as it arrives from the browser control, before the host converts it.
struct PageValue {
    enum class Kind { Undefined, Null, Boolean, Number, String, Object } kind = Kind::Undefined;
    bool boolean = false;
    double number = 0;
    std::wstring string;
};

// The operator's choice of web engine (config.ini, [tova] web_engine).
enum class WebEngine { Auto, Classic, WebView2 };

// What the native half reports; implemented by the core's half. Every call may re-enter the
// core (and through it create or destroy windows), so callers use nothing they held before.
class NativeEvents {
  public:
    // The window manager or the user moved or resized a top-level window.
    virtual void Moved(CoreHandle window, const Box& windowRect) = 0;
    virtual void PlacementChanged(CoreHandle window, Placement placement) = 0;
    virtual void CloseRequested(CoreHandle window) = 0;
    // A press or release on a top-level window's own surface, in client coordinates.
    virtual void MouseButton(CoreHandle window, int button, bool down, int x, int y) = 0;
    // A key for `toplevel`; `focused` is the window whose native part has the focus (or 0).
    // The scan-code bits of `lParam` carry the serial of the stored native message.
    virtual void Key(CoreHandle toplevel, CoreHandle focused, unsigned message,
                     std::uintptr_t virtualKey, std::intptr_t lParam) = 0;
    // The player pressed a pointer button in a web view, or Enter or Space (not auto-repeat)
    // went to one: a press that may let its page hand one address to other programs.
    virtual void PlayerPressed() = 0;
    virtual unsigned long long PlayerPressCount() = 0;
    virtual void ButtonHover(CoreHandle button, bool inside) = 0;
    virtual void ButtonClicked(CoreHandle button) = 0;
    virtual void TrayActivated(CoreHandle owner, unsigned id) = 0;
    // A page asks for a name of its host object: its identifier (from 1), or a status.
    virtual Status PageLookup(CoreHandle view, const std::wstring& name, std::int32_t* id) = 0;
    // A page calls the method `id` of its host object with `args` in call order.
    virtual Status PageInvoke(CoreHandle view, std::int32_t id,
                              const std::vector<PageValue>& args) = 0;
    // True when the core's queue holds work, so the native pump hands back control.
    virtual bool CoreWorkPending() = 0;

    // For engines that report page events themselves (WebView2):
    // The engine to use for a web view made now.
    virtual WebEngine WebEngineSetting() = 0;
    // A key pressed in `view`, decided at once by the core's pre-translation: true when the
    // core let it through to the page, false when the core took it.
    virtual bool KeyForPage(CoreHandle view, unsigned message, std::uintptr_t virtualKey,
                            std::intptr_t lParam) = 0;
    // The page-side script that gives the pages of `view` its host object (empty: none), its
    // messages signed with `secret`; `postFunction` is the engine's posting function, in script.
    virtual std::string HostScript(CoreHandle view, const std::string& secret,
                                   const std::string& postFunction) = 0;
    // A message the host script posted, as JSON text: without `secret` it is refused unread, else
    // the call goes to the view's dialog. The outcome goes nowhere (the page had its answer).
    virtual void PageMessage(CoreHandle view, const std::wstring& json,
                             const std::string& secret) = 0;
    // The script every view's pages run first: the style they get whatever their own says (no
    // outer scroll bars).
    virtual std::string ViewStyleScript() = 0;
    // A page hands out an address instead of loading it (a new window, a download): the core
    // decides whether it opens in the default browser.
    // `press`: PlayerPressCount() when the page asked.
    virtual void PageHandsOff(const std::wstring& address, bool playersClick, bool download,
                              unsigned long long press) = 0;
    // Whether the engine may ask the player for a password (HTTP authentication) for
    // `requestAddress` in a view showing `topAddress`.
    virtual bool MayAskForLogin(bool silentView, const std::wstring& requestAddress,
                                const std::wstring& topAddress) = 0;
    // The page asks to enter or leave full screen.
    virtual void PageFullScreen(CoreHandle view, bool enter) = 0;

  protected:
    ~NativeEvents() = default;
};

// ---- The native half ----
// Pictures are borrowed for the length of a call (the native half copies what it keeps); one
// that is not Drawable() counts as none.

// Initialises COM and the window classes; `events` must outlive the desktop. False when the
// process cannot show windows.
bool NativeStart(NativeEvents* events);
void NativeStop();

Box NativeScreenRect();
Box NativeWorkArea();
// How far the frame reaches beyond the client area for these style bits.
Box NativeFrameInsets(std::uint32_t style, std::uint32_t exStyle);

void NativeCreateToplevel(CoreHandle window, const ToplevelState& state, CoreHandle owner);
// Whether `window` has its native window already.
bool NativeExists(CoreHandle window);
void NativeCreateControl(CoreHandle control, ControlKind kind, CoreHandle toplevel,
                         const Box& rectInToplevel, const std::wstring& text, bool visible);
void NativeDestroy(CoreHandle window);
void NativeApplyToplevel(CoreHandle window, const ToplevelState& state);
void NativeRaise(CoreHandle window);
void NativeSetIcon(CoreHandle window, const imaging::PixelImage& icon);
void NativeApplyControl(CoreHandle control, const Box& rectInToplevel, bool visible,
                        const std::wstring& text);

void NativeBeginMoveDrag(CoreHandle window);
void NativePushLayered(CoreHandle window, const imaging::PixelImage& picture, int x, int y);
void NativeSetColorKey(CoreHandle window, std::uint32_t colorRef);
// Hands a key the core let through to its native target; `target` is the core window it was
// dispatched to, `lParam` as the core carried it (with the serial).
void NativeDeliverKey(CoreHandle target, unsigned message, std::uintptr_t virtualKey,
                      std::intptr_t lParam);
void NativeSetButtonFaces(CoreHandle button, const imaging::PixelImage* normal,
                          const imaging::PixelImage* hot);

void NativeNavigate(CoreHandle view, const std::wstring& url);
void NativeLoadHtml(CoreHandle view, const std::string& html);
void NativeSetSilent(CoreHandle view, bool silent);
// Whether pages of `view` get a host object (window.external).
void NativeOfferHostObject(CoreHandle view, bool offered);

// The tray icon (one for the process); the icon's pictures must be 32 x 32 or larger.
bool NativeTrayAdd(CoreHandle owner, unsigned id, const imaging::PixelImage& icon,
                   const std::wstring& tip);
void NativeTrayRemove(CoreHandle owner, unsigned id);
bool NativeTrayShown();

int NativeQuestionBox(CoreHandle owner, const std::wstring& text, const std::wstring& caption,
                      unsigned type);
bool NativeOpenAddress(const std::wstring& address);

// Blocks until native messages were handled (or the core has work).
void NativeWaitForEvents();

// Only in the end-to-end test program (native_test_hooks.cpp): calls from a file to the host
// object, as a page would make them.
void NativeStartTestHooks();

}  // namespace w32
