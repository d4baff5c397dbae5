// Keys and the pump: native key messages go to the core first (with the serial of the message
// kept here), and the keys it lets through go back to their native target whole.
#include <array>

#include "platform/backend/win32/native_internal.h"

namespace w32 {
namespace {

// Key messages handed to the core carry the serial of the native message kept here, so the
// core can give a key it let through back to its native target whole.
std::array<MSG, 256> g_keys{};
unsigned g_nextKey = 0;

bool IsKeyMessage(UINT m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

// The nearest window at or above `hwnd` that is one of ours.
NativeWindow* OwnerRecord(HWND hwnd) {
    for (HWND h = hwnd; h; h = GetParent(h))
        if (NativeWindow* n = FindNative(h)) return n;
    return nullptr;
}

bool IsButtonPress(UINT m) {
    switch (m) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
            return true;
        default:
            return false;
    }
}

// Enter or Space pressed, not repeated (bit 30: the key was down already).
bool IsKeyPress(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_SPACE) &&
           (msg.lParam & (LPARAM{1} << 30)) == 0;
}

void DispatchNative(MSG& msg) {
    // A press in an engine's windows of this thread (the classic control's); WebView2's are
    // in its browser process and tell the view's window (WebViewProc, WM_PARENTNOTIFY).
    if (IsButtonPress(msg.message)) {
        NativeWindow* n = OwnerRecord(msg.hwnd);
        if (n && n->web) Events().PlayerPressed();
    }
    // A key an input method has taken (VK_PROCESSKEY: a composition, Chinese input) is the input
    // method's: it goes on as it came, past the window's keys (Esc ends the composition, not the
    // launcher).
    if (IsKeyMessage(msg.message) && msg.wParam != VK_PROCESSKEY) {
        NativeWindow* top = FindNative(GetAncestor(msg.hwnd, GA_ROOT));
        if (top && top->toplevel) {
            const unsigned serial = g_nextKey++ & 0xFF;
            g_keys[serial] = msg;
            const LPARAM lp = (msg.lParam & ~static_cast<LPARAM>(0x00FF0000)) |
                              (static_cast<LPARAM>(serial) << 16);
            const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
            // The core's keys are system keys only with Alt held (F10 alone is a plain key).
            const bool alt = (msg.lParam & (LPARAM{1} << 29)) != 0;
            const UINT coreMessage =
                down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
            NativeWindow* focused = OwnerRecord(msg.hwnd);
            Events().Key(top->core, focused ? focused->core : 0, coreMessage, msg.wParam, lp);
            return;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

void NativeDeliverKey(CoreHandle target, unsigned message, std::uintptr_t virtualKey,
                      std::intptr_t lParam) {
    MSG& stored = g_keys[(static_cast<std::uintptr_t>(lParam) >> 16) & 0xFF];
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool storedDown = stored.message == WM_KEYDOWN || stored.message == WM_SYSKEYDOWN;
    // A slot overwritten since (256 keys later), or handed over already, is not used again.
    if (!IsKeyMessage(stored.message) || down != storedDown || stored.wParam != virtualKey) return;
    MSG msg = stored;
    stored.message = 0;
    if (!IsWindow(msg.hwnd)) return;
    NativeWindow* n = FindNative(target);
    if (n && n->web && IsKeyPress(msg)) Events().PlayerPressed();
    if (n && n->web && WebHostTranslateKey(n->web, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void NativeWaitForEvents() {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // A batch, but back to the core as soon as it has work: its messages come first.
    for (int i = 0; i < 64 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) continue;  // the core's quit message is the core's own
        DispatchNative(msg);
        if (Events().CoreWorkPending()) break;
    }
    ReleaseDeferredWebHosts();
}

}  // namespace w32
