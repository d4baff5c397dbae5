#include "platform/backend/gtk/pictures.h"

#include <cairo-xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace gtkdesk {

KeyPixel KeyPixelOf(bool hasKey, COLORREF key) {
    if (!hasKey) return {};
    return {true, 0xFF000000u | (uint32_t{GetRValue(key)} << 16) | (uint32_t{GetGValue(key)} << 8) |
                      GetBValue(key)};
}

cairo_surface_t* SurfaceFromImage(const imaging::PixelImage& image, KeyPixel key) {
    const int w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || image.pixels.size() < static_cast<size_t>(w) * h) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    // ARGB32 is premultiplied native-endian 0xAARRGGBB: the same layout, row by row.
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        std::memcpy(row, image.pixels.data() + static_cast<size_t>(y) * w, sizeof(uint32_t) * w);
        if (key.active)
            for (int x = 0; x < w; ++x)
                if (row[x] == key.value) row[x] = 0;
    }
    cairo_surface_mark_dirty(s);
    return s;
}

namespace {

const cairo_user_data_key_t kPixmapKey{};

void FreePixmap(void* pixmap) {
    if (Display* display = gdk_x11_get_default_xdisplay())
        XFreePixmap(display, static_cast<Pixmap>(reinterpret_cast<uintptr_t>(pixmap)));
}

}  // namespace

cairo_surface_t* ServerPicture(GdkWindow* window, const imaging::PixelImage& image) {
    const int w = image.width, h = image.height;
    if (!window || !GDK_IS_X11_WINDOW(window) || w <= 0 || h <= 0 ||
        image.pixels.size() < static_cast<size_t>(w) * h)
        return nullptr;
    GdkVisual* visual = gdk_window_get_visual(window);
    const int depth = gdk_visual_get_depth(visual);
    if (depth != 24 && depth != 32) return nullptr;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    // Sent straight from the core's rows (native 0xAARRGGBB words): no copy in the client, and no
    // shared-memory segment that would stay mapped after the upload.
    XImage* rows =
        XCreateImage(display, GDK_VISUAL_XVISUAL(visual), static_cast<unsigned>(depth), ZPixmap, 0,
                     reinterpret_cast<char*>(const_cast<uint32_t*>(image.pixels.data())),
                     static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
    if (!rows) return nullptr;
    if (rows->bits_per_pixel != 32) {
        rows->data = nullptr;
        XDestroyImage(rows);
        return nullptr;
    }
    rows->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XInitImage(rows);
    const Pixmap pixmap = XCreatePixmap(display, GDK_WINDOW_XID(window), static_cast<unsigned>(w),
                                        static_cast<unsigned>(h), static_cast<unsigned>(depth));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, rows, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    XFreeGC(display, gc);
    rows->data = nullptr;  // the core's
    XDestroyImage(rows);
    cairo_surface_t* s =
        cairo_xlib_surface_create(display, pixmap, GDK_VISUAL_XVISUAL(visual), w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        XFreePixmap(display, pixmap);
        return nullptr;
    }
    cairo_surface_set_user_data(s, &kPixmapKey, reinterpret_cast<void*>(uintptr_t{pixmap}),
                                FreePixmap);
    return s;
}

void AddOpaqueArea(cairo_region_t* region, cairo_surface_t* surface, int dx, int dy) {
    if (!surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<cairo_rectangle_int_t> rects;
    std::vector<std::pair<int, int>> runs, previous;
    size_t previousFirst = 0;  // index in `rects` of the previous row's rectangles
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        runs.clear();
        for (int x = 0; x < w;) {
            while (x < w && (row[x] >> 24) == 0) ++x;
            const int start = x;
            while (x < w && (row[x] >> 24) != 0) ++x;
            if (x > start) runs.emplace_back(start, x);
        }
        if (!runs.empty() && runs == previous) {
            for (size_t i = previousFirst; i < rects.size(); ++i) ++rects[i].height;
            continue;
        }
        previousFirst = rects.size();
        for (auto [a, b] : runs) rects.push_back({a + dx, y + dy, b - a, 1});
        previous = runs;
    }
    if (rects.empty()) return;
    cairo_region_t* part =
        cairo_region_create_rectangles(rects.data(), static_cast<int>(rects.size()));
    cairo_region_union(region, part);
    cairo_region_destroy(part);
}

GdkPixbuf* PixbufFromArgb(int width, int height, const uint32_t* straight) {
    if (width <= 0 || height <= 0 || !straight) return nullptr;
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pb) return nullptr;
    const int stride = gdk_pixbuf_get_rowstride(pb);
    guchar* pixels = gdk_pixbuf_get_pixels(pb);
    for (int y = 0; y < height; ++y) {
        guchar* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = straight[static_cast<size_t>(y) * width + x];
            row[4 * x + 0] = (p >> 16) & 0xFF;
            row[4 * x + 1] = (p >> 8) & 0xFF;
            row[4 * x + 2] = p & 0xFF;
            row[4 * x + 3] = p >> 24;
        }
    }
    return pb;
}

}  // namespace gtkdesk
