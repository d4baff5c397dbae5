#pragma once
// Pictures of the core (premultiplied 0xAARRGGBB rows) as cairo surfaces and pixbufs, and the
// regions where they are seen, which input shapes follow.

#include <cstdint>
#include <vector>

#include "platform/backend/gtk/gtk.h"
#include "platform/imaging/pixel_image.h"

namespace gtkdesk {

// A colour key as the pixel value it matches exactly: opaque, in 0xAARRGGBB.
struct KeyPixel {
    bool active = false;
    uint32_t value = 0;
};
KeyPixel KeyPixelOf(bool hasKey, COLORREF key);

// A new ARGB32 image surface holding `image`; pixels equal to `key` become fully transparent.
// Null for an empty image. The caller owns the surface.
cairo_surface_t* SurfaceFromImage(const imaging::PixelImage& image, KeyPixel key = {});

// A copy of `image` kept by the X server (a pixmap for `window`'s visual), as a surface to paint
// from; null when `window` is not an X window of depth 24 or 32. The caller owns the surface,
// and the pixmap goes with it.
cairo_surface_t* ServerPicture(GdkWindow* window, const imaging::PixelImage& image);

// The pixels of an ARGB32 surface that are not see-through (alpha > 0), offset by (dx, dy), added
// to `region`. Rows with the same runs are merged, so a large picture gives few rectangles.
void AddOpaqueArea(cairo_region_t* region, cairo_surface_t* surface, int dx, int dy);
// A new pixbuf of `width` x `height` straight 0xAARRGGBB pixels (top-down rows, at least
// width * height of them), or null for an empty or oversized picture. The caller owns it.
GdkPixbuf* PixbufFromArgb(int width, int height, const uint32_t* straight);

}  // namespace gtkdesk
