// Layered windows: a picture with per-pixel alpha, or a colour key.
#include <algorithm>

#include "platform/backend/win32/native_internal.h"

namespace w32 {

void NativePushLayered(CoreHandle window, const imaging::PixelImage& picture, int x, int y) {
    NativeWindow* n = FindNative(window);
    if (!n || !n->toplevel || !picture.Drawable()) return;
    n->picture = picture;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = picture.width;
    bmi.bmiHeader.biHeight = -picture.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP surface = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (surface && bits) {
        // 0xAARRGGBB in memory is B, G, R, A: the premultiplied BGRA the system takes.
        std::copy_n(picture.pixels.begin(),
                    static_cast<std::size_t>(picture.width) * picture.height,
                    static_cast<std::uint32_t*>(bits));
        HGDIOBJ previous = SelectObject(memory, surface);
        POINT dst{x, y}, src{0, 0};
        SIZE size{picture.width, picture.height};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (!(GetWindowLongPtrW(n->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED)) {
            Applying applying;
            SetWindowLongPtrW(n->hwnd, GWL_EXSTYLE,
                              GetWindowLongPtrW(n->hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        }
        {
            // Pushing a picture also places the window.
            Applying applying;
            UpdateLayeredWindow(n->hwnd, screen,
                                IsIconic(n->hwnd) || IsZoomed(n->hwnd) ? nullptr : &dst, &size,
                                memory, &src, 0, &blend, ULW_ALPHA);
        }
        SelectObject(memory, previous);
    }
    if (surface) DeleteObject(surface);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    InvalidateFacesOver(window);
}

void NativeSetColorKey(CoreHandle window, std::uint32_t colorRef) {
    NativeWindow* n = FindNative(window);
    if (!n || !n->toplevel) return;
    n->hasKey = true;
    n->key = colorRef;
    Applying applying;
    if (!(GetWindowLongPtrW(n->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED))
        SetWindowLongPtrW(n->hwnd, GWL_EXSTYLE,
                          GetWindowLongPtrW(n->hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(n->hwnd, colorRef, 255, LWA_COLORKEY);
    InvalidateRect(n->hwnd, nullptr, TRUE);
    InvalidateFacesOver(window);
}

}  // namespace w32
