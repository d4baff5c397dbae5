/*
 * Image buttons that take their normal and hot faces from PNG resources and track whether the
 * pointer is over them, and a brush wrapper that owns at most one GDI brush.
 */
#include "platform/afx/controls.h"

#include "platform/afx/cwinapp.h"
#include "platform/core/controls.h"
#include "platform/imaging/png_decoder.h"

namespace {

// Id 0, or a missing, empty or undecodable resource, gives null, which leaves that face absent.
std::unique_ptr<imaging::PixelImage> LoadPngResource(UINT id) {
    if (!id) return nullptr;
    std::span<const BYTE> bytes =
        win::ResourceBytes(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), L"PNG");
    auto image = std::make_unique<imaging::PixelImage>();
    if (bytes.empty() || !imaging::DecodePng(bytes.data(), bytes.size(), *image)) return nullptr;
    return image;
}

}  // namespace

void CMFCButton::SetImage(UINT normalId, UINT hotId, UINT) {
    m_normal = LoadPngResource(normalId);
    m_hot = LoadPngResource(hotId);
    // The faces reach the window only if it exists when this is called.
    if (m_hWnd) Button_SetFaces(m_hWnd, m_normal.get(), m_hot.get());
}

// Any mouse move sets hot and WM_MOUSELEAVE clears it. Every message still goes on to CButton.
LRESULT CMFCButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The hot face follows the pointer.
    if (message == WM_MOUSEMOVE) m_bHot = true;
    if (message == WM_MOUSELEAVE) m_bHot = false;
    return CButton::WindowProc(message, wParam, lParam);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    return Attach(::CreateSolidBrush(color));
}

BOOL CBrush::Attach(HBRUSH brush) {
    // An existing brush is never replaced, and a null handle is refused.
    if (m_hObject || !brush) return FALSE;
    m_hObject = brush;
    return TRUE;
}

// The handle is cleared even if deletion fails, so the destructor never deletes it twice.
BOOL CBrush::DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}
