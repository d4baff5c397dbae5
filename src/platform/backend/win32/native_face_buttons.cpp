// Image buttons: a face drawn over what lies beneath the button, hot while the pointer is over
// it, and every click a click.
#include <vector>

#include "platform/backend/win32/native_internal.h"

namespace w32 {

// A face over what lies beneath it: the owner's layered picture where the button sits on it,
// else the window's own background. On a keyed window, what the face leaves fully clear, and
// what it paints in exactly the key colour, is the key: see-through and click-through like the
// rest of the window. Only the colours the blend produces are kept off the key.
void DrawFace(NativeWindow& button, HDC dc, const RECT& box) {
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return;
    NativeWindow* top = FindNative(button.top);
    const imaging::PixelImage& face =
        button.faces[button.hot && button.faces[1].Drawable() ? 1 : 0];
    const COLORREF background = top && top->hasKey ? top->key : kDialogFace;
    const std::uint32_t backgroundPixel = 0xFF000000u | (GetRValue(background) << 16) |
                                          (GetGValue(background) << 8) | GetBValue(background);

    // The picture beneath: the layered window that owns the button's window.
    const imaging::PixelImage* beneath = nullptr;
    POINT offset{};
    if (top) {
        if (NativeWindow* owner = FindNative(GetWindow(top->hwnd, GW_OWNER));
            owner && owner->picture.Drawable()) {
            RECT b, o;
            GetWindowRect(button.hwnd, &b);
            GetWindowRect(owner->hwnd, &o);
            beneath = &owner->picture;
            offset = POINT{b.left - o.left, b.top - o.top};
        }
    }
    const int fx = (width - face.width) / 2, fy = (height - face.height) / 2;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t under = top && top->hasKey ? 0 : backgroundPixel;
            if (beneath) {
                const int bx = x + offset.x, by = y + offset.y;
                if (bx >= 0 && by >= 0 && bx < beneath->width && by < beneath->height)
                    under = beneath->pixels[static_cast<std::size_t>(by) * beneath->width + bx];
            }
            std::uint32_t over = 0;
            const int ix = x - fx, iy = y - fy;
            if (face.Drawable() && ix >= 0 && iy >= 0 && ix < face.width && iy < face.height)
                over = face.pixels[static_cast<std::size_t>(iy) * face.width + ix];
            if (top && top->hasKey && ((over >> 24) == 0 || over == backgroundPixel)) {
                out[static_cast<std::size_t>(y) * width + x] = backgroundPixel;
                continue;
            }
            std::uint32_t p = imaging::BlendOverArgb(over, under);
            if ((p >> 24) == 0) {
                p = backgroundPixel;
            } else {
                // A keyed window has no partial alpha: show the colour itself, never the key.
                p = 0xFF000000u | imaging::UnpremultiplyArgb(p);
                if (top && top->hasKey && p == backgroundPixel) p ^= 0x00000100u;
            }
            out[static_cast<std::size_t>(y) * width + x] = p;
        }
    }
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, box.left, box.top, width, height, 0, 0, 0, height, out.data(), &bmi,
                      DIB_RGB_COLORS);
}

void InvalidateFacesOver(CoreHandle owner) {
    NativeWindow* o = FindNative(owner);
    if (!o) return;
    for (NativeWindow* n : AllNatives()) {
        if (n->kind != ControlKind::FaceButton) continue;
        NativeWindow* top = FindNative(n->top);
        if (top && (top->core == owner || GetWindow(top->hwnd, GW_OWNER) == o->hwnd))
            InvalidateRect(n->hwnd, nullptr, FALSE);
    }
}

LRESULT CALLBACK FaceButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* n = FindNative(hwnd);
    if (!n) return DefWindowProcW(hwnd, message, wParam, lParam);
    const WNDPROC base = n->buttonProc;
    const CoreHandle core = n->core;
    switch (message) {
        case WM_MOUSEMOVE:
            if (!n->tracking) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
                n->tracking = TrackMouseEvent(&track) != FALSE;
            }
            if (!n->hot) {
                n->hot = true;
                InvalidateRect(hwnd, nullptr, FALSE);
                Events().ButtonHover(core, true);
                return 0;
            }
            break;
        case WM_MOUSELEAVE:
            n->tracking = false;
            if (n->hot) {
                n->hot = false;
                InvalidateRect(hwnd, nullptr, FALSE);
                Events().ButtonHover(core, false);
            }
            return 0;
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_ERASEBKGND:
            return 1;  // the face covers the whole button
        case WM_LBUTTONDBLCLK:
            // Every click is a click: an owner-drawn button would report a quick second one
            // as a double click instead.
            message = WM_LBUTTONDOWN;
            break;
        default:
            break;
    }
    return CallWindowProcW(base, hwnd, message, wParam, lParam);
}

void NativeSetButtonFaces(CoreHandle button, const imaging::PixelImage* normal,
                          const imaging::PixelImage* hot) {
    NativeWindow* n = FindNative(button);
    if (!n || n->kind != ControlKind::FaceButton) return;
    auto kept = [](const imaging::PixelImage* face) {
        return face && face->Drawable() ? *face : imaging::PixelImage{};
    };
    n->faces[0] = kept(normal);
    n->faces[1] = kept(hot);
    InvalidateRect(n->hwnd, nullptr, FALSE);
}

}  // namespace w32
