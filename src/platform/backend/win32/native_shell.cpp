// The shell's part of the desktop: the notification-area icon, question boxes and opening
// addresses with the default handler.
#include "platform/backend/win32/native_internal.h"
// After <windows.h>:
#include <shellapi.h>

#include <algorithm>

namespace w32 {
namespace {

// The process shows one tray icon at a time.
struct TrayState {
    bool present = false;
    bool shown = false;  // the shell took it
    CoreHandle owner = 0;
    HWND hwnd = nullptr;
    unsigned id = 0;
    HICON icon = nullptr;
    std::wstring tip;
};
TrayState g_tray;

}  // namespace

NOTIFYICONDATAW TrayIconData() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = g_tray.hwnd;
    data.uID = g_tray.id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = g_tray.icon;
    const std::size_t n = std::min<std::size_t>(g_tray.tip.size(), std::size(data.szTip) - 1);
    std::copy_n(g_tray.tip.c_str(), n, data.szTip);
    data.szTip[n] = L'\0';
    return data;
}

namespace {

void DropTray() {
    if (g_tray.present) {
        NOTIFYICONDATAW data = TrayIconData();
        Shell_NotifyIconW(NIM_DELETE, &data);
    }
    if (g_tray.icon) DestroyIcon(g_tray.icon);
    g_tray = TrayState{};
}

}  // namespace

UINT TaskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void TrayShellRestarted() {
    // A restarted shell has forgotten every icon: add ours again.
    if (!g_tray.present || !IsWindow(g_tray.hwnd)) return;
    NOTIFYICONDATAW data = TrayIconData();
    g_tray.shown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void TrayCallback(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (!g_tray.present || hwnd != g_tray.hwnd || wParam != g_tray.id) return;
    if (LOWORD(lParam) == WM_LBUTTONUP) Events().TrayActivated(g_tray.owner, g_tray.id);
}

bool NativeTrayAdd(CoreHandle owner, unsigned id, const imaging::PixelImage& icon,
                   const std::wstring& tip) {
    NativeWindow* n = FindNative(owner);
    if (!n || !n->toplevel) return false;
    DropTray();
    g_tray.present = true;
    g_tray.owner = owner;
    g_tray.hwnd = n->hwnd;
    g_tray.id = id;
    g_tray.icon = IconFromPicture(icon);
    g_tray.tip = tip;
    NOTIFYICONDATAW data = TrayIconData();
    g_tray.shown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return g_tray.shown;
}

void NativeTrayRemove(CoreHandle owner, unsigned id) {
    if (g_tray.present && g_tray.owner == owner && g_tray.id == id) DropTray();
}

void NativeTrayRemoveAllOf(CoreHandle owner) {
    if (g_tray.present && g_tray.owner == owner) DropTray();
}

bool NativeTrayShown() {
    return g_tray.present && g_tray.shown;
}

int NativeQuestionBox(CoreHandle owner, const std::wstring& text, const std::wstring& caption,
                      unsigned type) {
    NativeWindow* n = FindNative(owner);
    HWND parent = n && n->toplevel ? n->hwnd : nullptr;
    return MessageBoxW(parent, text.c_str(), caption.c_str(), type);
}

bool NativeOpenAddress(const std::wstring& address) {
    if (address.empty()) return false;
    const HINSTANCE r =
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(r) > 32;
}

}  // namespace w32
