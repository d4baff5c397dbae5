#include "browser/web_browser2.h"

#include "platform/core/controls.h"

void CWebBrowser2::Navigate(LPCWSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    // A wrapper without its control cannot be called, as the automation call would fail.
    if (!m_hWnd) AfxThrowOleException(E_FAIL);
    WebView_Navigate(m_hWnd, url);
}

void CWebBrowser2::put_Silent(BOOL silent) {
    if (!m_hWnd) AfxThrowOleException(E_FAIL);
    WebView_SetSilent(m_hWnd, silent);
}
