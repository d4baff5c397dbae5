/*
 * Implements a small GDI+-style layer: a start-up counter, images decoded from PNG streams or
 * copied from GDI DIB sections, and a Graphics object that draws those images into the DIB
 * selected into a device context. An Image exposes pixels only when native_ is set; otherwise
 * Pixels returns null, and DrawImage reports that as InvalidParameter. Graphics checks its target
 * when it is made but looks up the selected bitmap again on every draw, so it draws into whatever
 * bitmap the DC holds at that moment.
 */
#include "platform/gdiplus/gdiplus.h"

#include <algorithm>
#include <vector>

#include "platform/imaging/png_decoder.h"

namespace Gdiplus {
namespace {
// Number of start-ups not yet shut down; each token is the count just after its start-up, so a
// token is never 0.
int g_running = 0;

// The 1:1 case (every frame's background): the same result as the sampling loop in
// DrawImage, without its per-pixel divisions, clipped once per row instead of per pixel.
void DrawUnscaled(const imaging::PixelImage& src, win::DibSection& target, int dx, int dy) {
    // The source columns that land inside the target: e.g. dx = -3, a 20-wide source and a 10-wide
    // target give x0 = 3, x1 = min(20, 13) = 13.
    const int x0 = std::max(0, -dx), x1 = std::min(src.width, target.width - dx);
    if (x0 >= x1) return;
    // Rows start where y + dy first reaches 0 and stop at the source's last row or the target's
    // bottom, whichever comes first.
    for (int y = std::max(0, -dy); y < src.height && y + dy < target.height; ++y) {
        const std::uint32_t* s = &src.pixels[static_cast<std::size_t>(y) * src.width];
        std::uint32_t* d = target.At(0, y + dy);
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t sa = s[x] >> 24;
            std::uint32_t& out = d[x + dx];
            // Over a transparent pixel the blend gives the source itself.
            if (sa == 255 || (sa != 0 && out == 0))
                out = s[x];
            else if (sa != 0)
                out = imaging::BlendOverArgb(s[x], out);
        }
    }
}
}  // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void*) {
    // Only version 1 is accepted; the output pointer is ignored.
    if (!token || !input || input->GdiplusVersion != 1) return InvalidParameter;
    *token = static_cast<ULONG_PTR>(++g_running);
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
    // A zero token is ignored, and the counter never drops below zero; which token is passed is
    // not checked.
    if (token && g_running > 0) --g_running;
}

bool GdiplusRunning() {
    return g_running > 0;
}

Image::Image(IStream* stream, BOOL) {
    if (!stream) {
        status_ = InvalidParameter;
        return;
    }
    stream_ = stream;
    stream_->AddRef();
    std::vector<std::uint8_t> bytes(stream->Size());
    ULONG read = 0;
    if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // Only the bytes actually read are decoded, which may be fewer than the stated size.
    if (read > 0 && imaging::DecodePng(bytes.data(), read, pixels_)) {
        native_ = true;
        status_ = Ok;
    } else {
        pixels_ = imaging::PixelImage{};
        // Nothing read gives InvalidParameter, undecodable bytes give UnknownImageFormat; the
        // pixels are cleared so a partial decode leaves nothing behind.
        status_ = read == 0 ? InvalidParameter : UnknownImageFormat;
    }
}

Image::~Image() {
    if (stream_) stream_->Release();
}

Bitmap::Bitmap(HBITMAP bitmap, void*) {
    win::DibSection* dib = win::FindBitmap(bitmap);
    if (!dib) {
        status_ = InvalidParameter;
        return;
    }
    pixels_ = dib->ToPixelImage(0, 0, dib->width, dib->height);
    // GDI bitmaps carry no meaningful alpha; GDI+ takes them as opaque.
    for (auto& p : pixels_.pixels) p |= 0xFF000000u;
    pixels_.hasAlpha = false;
    native_ = true;
    status_ = Ok;
}

Graphics::Graphics(HDC dc) : dc_(dc) {
    // Only a failure is recorded here; DrawImage looks the bitmap up again and sets the status
    // itself.
    if (!win::FindBitmap(win::SelectedBitmap(dc))) status_ = InvalidParameter;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
    smoothing_ = mode;
    return Ok;
}

Status Graphics::DrawImage(Image* image, const Rect& dest) {
    win::DibSection* target = win::FindBitmap(win::SelectedBitmap(dc_));
    if (!target) return status_ = InvalidParameter;
    const imaging::PixelImage* src = image ? image->Pixels() : nullptr;
    if (!src || src->width <= 0 || src->height <= 0) return status_ = InvalidParameter;
    // An empty destination draws nothing and still succeeds.
    if (dest.Width <= 0 || dest.Height <= 0) return status_ = Ok;
    if (dest.Width == src->width && dest.Height == src->height) {
        DrawUnscaled(*src, *target, dest.X, dest.Y);
        return status_ = Ok;
    }
    // Nearest-neighbour sampling at pixel centres; premultiplied source-over blending.
    for (int y = 0; y < dest.Height; ++y) {
        int ty = dest.Y + y;
        if (ty < 0 || ty >= target->height) continue;
        // Maps the centre of destination row y to a source row: with a source height of 4 and a
        // destination height of 2, y = 0 gives 1*4/4 = 1 and y = 1 gives 3*4/4 = 3. Since 2y+1 <
        // 2*dest.Height the row is always below src->height; 64-bit arithmetic keeps the product
        // from overflowing.
        int sy = static_cast<int>((static_cast<long long>(y) * 2 + 1) * src->height /
                                  (2LL * dest.Height));
        for (int x = 0; x < dest.Width; ++x) {
            int tx = dest.X + x;
            if (tx < 0 || tx >= target->width) continue;
            int sx = static_cast<int>((static_cast<long long>(x) * 2 + 1) * src->width /
                                      (2LL * dest.Width));
            std::uint32_t s = src->pixels[static_cast<std::size_t>(sy) * src->width + sx];
            std::uint32_t sa = s >> 24;
            std::uint32_t* d = target->At(tx, ty);
            if (sa == 255)
                *d = s;
            else if (sa != 0)
                *d = imaging::BlendOverArgb(s, *d);
        }
    }
    return status_ = Ok;
}

}  // namespace Gdiplus
