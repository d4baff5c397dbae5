/*
 * Keeps the process-wide shell state: icons decoded from resources and the single tray icon.
 * LoadIconW turns a group-icon resource into a pixel image, stores it under a handle number
 * counted up from 0x40000 and caches that handle per resource id, so IconImage can later turn the
 * handle back into pixels. Shell_NotifyIconW records one TrayEntry at a time and hands it to the
 * current desktop through ShowTray, and TrayIconActivated turns the desktop's activation report
 * into the owner's callback message. Opening addresses and message boxes go straight to the
 * desktop.
 */
#include "platform/core/shell.h"

#include <map>
#include <optional>

#include "platform/core/api.h"
#include "platform/core/desktop.h"
#include "platform/core/resources.h"
#include "platform/imaging/ico_decoder.h"

namespace win {
namespace {

// A copy of the request taken at NIM_ADD. The icon is null unless NIF_ICON was set, and the tip is
// empty unless NIF_TIP was set.
struct TrayEntry {
    HWND owner;
    UINT id;
    UINT callbackMessage;
    UINT flags;
    HICON icon;
    std::wstring tip;
};

// Handles are handed out by post-incrementing nextIcon, and nothing in this file erases from
// either map. So a handle never names two images, and a pointer returned by IconImage stays valid.
struct ShellState {
    std::map<unsigned, HICON> iconsById;
    std::map<std::uintptr_t, imaging::PixelImage> icons;
    std::uintptr_t nextIcon = 0x40000;
    std::optional<TrayEntry> tray;  // the system shows one icon at a time
};

// Built on first use, so the maps exist before any icon or tray call touches them.
ShellState& State() {
    static ShellState s;
    return s;
}

// The icon size the window and the tray use.
constexpr int kIconSize = 48;

// A null or unknown icon handle shows an empty image rather than failing the add. The static keeps
// the reference valid past the call.
void ShowTray(const TrayEntry& e) {
    const imaging::PixelImage* image = IconImage(e.icon);
    static const imaging::PixelImage kEmpty;
    CurrentDesktop().TrayAdd(e.owner, e.id, image ? *image : kEmpty, e.tip);
}

}  // namespace

// The handle is the map key as a number. Inserting into a std::map does not move existing nodes,
// so the returned pointer survives later loads.
const imaging::PixelImage* IconImage(HICON icon) {
    auto it = State().icons.find(reinterpret_cast<std::uintptr_t>(icon));
    return it == State().icons.end() ? nullptr : &it->second;
}

// Only the current entry, and only one added with NIF_MESSAGE, receives anything. The message is
// posted rather than sent, with the id as wParam and WM_LBUTTONUP as lParam.
void TrayIconActivated(HWND owner, UINT id) {
    auto& tray = State().tray;
    if (!tray || tray->owner != owner || tray->id != id || !(tray->flags & NIF_MESSAGE)) return;
    PostMessageW(owner, tray->callbackMessage, id, WM_LBUTTONUP);
}

// Holding the entry is not enough on its own, because the desktop must also report that a tray
// host displays it.
bool TrayIconShown(HWND owner) {
    return State().tray && State().tray->owner == owner && CurrentDesktop().TrayShown();
}

}  // namespace win

// Only integer ids are accepted, and string names return null. For example, MAKEINTRESOURCEW(101)
// gives id 101: the first call decodes the icon at 48 pixels and stores handle 0x40000, and every
// later call for 101 returns that handle without reading the resource again.
HICON LoadIconW(HINSTANCE module, LPCWSTR name) {
    if (!name || !IS_INTRESOURCE(name)) return nullptr;
    unsigned id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name));
    auto& state = win::State();
    // Resource icons are shared: every load of one id gives the same handle.
    if (auto it = state.iconsById.find(id); it != state.iconsById.end()) return it->second;
    // An empty span means the resource is missing, which gives null just like a decoding failure.
    std::span<const BYTE> bytes = win::ResourceBytes(module, name, RT_GROUP_ICON);
    imaging::PixelImage image;
    if (bytes.empty() || !imaging::DecodeIco(bytes.data(), bytes.size(), win::kIconSize, image))
        return nullptr;
    auto h = state.nextIcon++;
    state.icons.emplace(h, std::move(image));
    HICON icon = reinterpret_cast<HICON>(h);
    state.iconsById[id] = icon;
    return icon;
}

// Only NIM_ADD and NIM_DELETE are handled; any other message returns FALSE without touching the
// entry.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    if (!data) return FALSE;
    auto& tray = win::State().tray;
    if (message == NIM_ADD) {
        // The owner must be a live window.
        if (!IsWindow(data->hWnd)) return FALSE;
        // Adding the same owner and id again fails instead of replacing the entry.
        if (tray && tray->owner == data->hWnd && tray->id == data->uID) return FALSE;
        // One icon for the process: a newer owner takes the place of an older one.
        if (tray) win::CurrentDesktop().TrayRemove(tray->owner, tray->id);
        win::TrayEntry e{data->hWnd,
                         data->uID,
                         data->uCallbackMessage,
                         data->uFlags,
                         (data->uFlags & NIF_ICON) ? data->hIcon : nullptr,
                         (data->uFlags & NIF_TIP) ? std::wstring(data->szTip) : std::wstring()};
        // The entry is stored before it is shown, so a desktop callback made during TrayAdd
        // already finds it.
        tray = e;
        win::ShowTray(e);
        return TRUE;
    }
    if (message == NIM_DELETE) {
        // A delete must name exactly the current owner and id.
        if (!tray || tray->owner != data->hWnd || tray->id != data->uID) return FALSE;
        win::CurrentDesktop().TrayRemove(tray->owner, tray->id);
        tray.reset();
        return TRUE;
    }
    return FALSE;
}

// A null verb or "open" is accepted; any other verb fails. Any value above 32 would report
// success.
HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, int) {
    // Results above 32 mean success; 2 is "file not found".
    auto fail = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(2));
    if (!file || !*file) return fail;
    if (verb && std::wstring(verb) != L"open") return fail;
    return win::CurrentDesktop().OpenUri(file)
               ? reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(42))
               : fail;
}

// Null text or caption reaches the desktop as an empty string.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return win::CurrentDesktop().MessageBox(owner, text ? text : L"", caption ? caption : L"",
                                            type);
}
