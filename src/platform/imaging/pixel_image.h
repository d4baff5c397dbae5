#pragma once
// Decoded pictures and the decoders that make them: a leaf that the window-system core (icons,
// layered windows), GDI+ and both halves of the Windows desktop use, depending on nothing else of
// the platform. Plain types only: the Windows desktop's native half includes it beside
// <windows.h>.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// A decoded image in the one layout the drawing code works with.
struct PixelImage {
    int width = 0, height = 0;
    bool hasAlpha = false;
    // Top-down rows, each pixel 0xAARRGGBB with premultiplied alpha.
    std::vector<uint32_t> pixels;

    // A positive size with every pixel present; anything else draws nothing.
    bool Drawable() const {
        return width > 0 && height > 0 &&
               pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};

// Scales the colour channels of a straight-alpha 0xAARRGGBB pixel by its alpha, rounding to
// nearest so that a premultiply/unpremultiply round trip stays stable.
inline uint32_t PremultiplyArgb(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto scale = [a](uint32_t c) {
        const uint32_t t = c * a + 128;
        return (t + (t >> 8)) >> 8;
    };
    return (a << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) |
           scale(argb & 0xFF);
}

// The straight-alpha colour of a premultiplied 0xAARRGGBB pixel (0 where it is transparent),
// rounding to nearest.
inline uint32_t UnpremultiplyArgb(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto straight = [a](uint32_t c) {
        const uint32_t v = (c * 255 + a / 2) / a;
        return v > 255 ? 255 : v;
    };
    return (a << 24) | (straight((argb >> 16) & 0xFF) << 16) | (straight((argb >> 8) & 0xFF) << 8) |
           straight(argb & 0xFF);
}

// Premultiplied source-over: `over` drawn on `under`.
inline uint32_t BlendOverArgb(uint32_t over, uint32_t under) {
    const uint32_t k = 255 - (over >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = ((over >> shift) & 0xFF) + (((under >> shift) & 0xFF) * k + 127) / 255;
        out |= (c > 255 ? 255 : c) << shift;
    }
    return out;
}

// The straight-alpha pixels of a whole picture, for consumers that take those (icons).
inline std::vector<uint32_t> Unpremultiplied(const PixelImage& image) {
    std::vector<uint32_t> out;
    out.reserve(image.pixels.size());
    for (uint32_t p : image.pixels) out.push_back(UnpremultiplyArgb(p));
    return out;
}

}  // namespace imaging
