#include "platform/core/controls.h"

#include <string>

#include "platform/core/window.h"

namespace {

bool IsOfClass(HWND hwnd, std::wstring_view className) {
    const win::Window* w = win::FindWindowRecord(hwnd);
    return w && w->className == className;
}

}  // namespace

BOOL WebView_Navigate(HWND view, LPCWSTR url) {
    if (!IsOfClass(view, L"WebView")) return FALSE;
    win::CurrentDesktop().WebViewNavigate(view, url && *url ? url : L"about:blank");
    return TRUE;
}

BOOL WebView_LoadHtml(HWND view, std::string_view html) {
    if (!IsOfClass(view, L"WebView")) return FALSE;
    win::CurrentDesktop().WebViewLoadHtml(view, std::string(html), L"about:blank");
    return TRUE;
}

BOOL WebView_SetSilent(HWND view, BOOL silent) {
    if (!IsOfClass(view, L"WebView")) return FALSE;
    win::CurrentDesktop().WebViewSetSilent(view, silent != FALSE);
    return TRUE;
}

BOOL WebView_SetHostObject(HWND view, const std::vector<win::ExternalMethod>& methods) {
    if (!IsOfClass(view, L"WebView")) return FALSE;
    win::CurrentDesktop().WebViewSetHostObject(view, methods);
    return TRUE;
}

BOOL Button_SetFaces(HWND button, const imaging::PixelImage* normal,
                     const imaging::PixelImage* hot) {
    if (!IsOfClass(button, L"MfcButton")) return FALSE;
    win::CurrentDesktop().SetButtonFace(button, normal, hot);
    return TRUE;
}
