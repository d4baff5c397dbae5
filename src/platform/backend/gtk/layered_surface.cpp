#include "platform/backend/gtk/layered_surface.h"

#include "platform/backend/gtk/pictures.h"
#include "platform/backend/gtk/workarounds.h"

namespace gtkdesk {
namespace {

// The one instance, for the idle shape updates (a record's source ends with the record).
LayeredSurfaces* g_surfaces = nullptr;

}  // namespace

LayeredSurfaces::LayeredSurfaces(NativeTable& natives) : natives_(natives) {
    g_surfaces = this;
}

LayeredSurfaces::~LayeredSurfaces() {
    if (g_surfaces == this) g_surfaces = nullptr;
}

bool LayeredSurfaces::SetPicture(Native& top, const imaging::PixelImage& picture) {
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || picture.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The core's rows are already ARGB32 with a stride cairo accepts: read them in place.
    cairo_surface_t* rows = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.pixels.data())),
        CAIRO_FORMAT_ARGB32, w, h, w * 4);
    if (cairo_surface_status(rows) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(rows);
        return false;
    }
    cairo_region_t* area = cairo_region_create();
    AddOpaqueArea(area, rows, 0, 0);
    // The display server keeps the picture, as it keeps a layered window's: the client holds no
    // copy of its own. Where that is not possible, the desktop keeps one.
    ChooseVisual(top);
    gtk_widget_realize(top.widget);
    cairo_surface_t* kept = ServerPicture(gtk_widget_get_window(top.widget), picture);
    if (!kept) {
        kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(kept);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, rows, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(rows);
    if (top.picture) cairo_surface_destroy(top.picture);
    if (top.pictureArea) cairo_region_destroy(top.pictureArea);
    top.picture = kept;
    top.pictureArea = area;
    return true;
}

void LayeredSurfaces::ApplyColorKey(Native& top, COLORREF key) {
    top.hasKey = true;
    top.key = key;
    for (Native* c : natives_.ControlsOf(top.hwnd))
        if (c->face) {
            c->face->SetKey(KeyPixelOf(true, top.key));
            gtk_widget_queue_draw(c->widget);
        }
    ScheduleShape(top);
    gtk_widget_queue_draw(top.widget);
}

namespace {

bool SeeThrough(const Native& top) {
    return top.layered || top.hasKey;
}

}  // namespace

void LayeredSurfaces::ChooseVisual(Native& top) {
    if (gtk_widget_get_realized(top.widget)) return;
    GdkScreen* screen = gtk_widget_get_screen(top.widget);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    // Without an ARGB visual (no compositing screen), every window is opaque.
    gtk_widget_set_visual(top.widget,
                          SeeThrough(top) && rgba ? rgba : gdk_screen_get_system_visual(screen));
}

void LayeredSurfaces::Paint(Native& top, cairo_t* cr) {
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (top.picture) {
        cairo_set_source_surface(cr, top.picture, 0, 0);
    } else if (SeeThrough(top)) {
        // Key-coloured background (and a layered window with nothing pushed) is see-through.
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    } else {
        cairo_set_source_rgb(cr, 0xF0 / 255.0, 0xF0 / 255.0, 0xF0 / 255.0);
    }
    cairo_paint(cr);
    cairo_restore(cr);
}

void LayeredSurfaces::ScheduleShape(Native& top) {
    if (top.kind != Kind::Toplevel || top.shapeSource) return;
    top.shapeSource = g_idle_add(ShapeSource, HandleData(top.hwnd));
}

gboolean LayeredSurfaces::ShapeSource(gpointer data) {
    Native* n = g_surfaces ? g_surfaces->natives_.Find(HandleOf(data)) : nullptr;
    if (n) {
        n->shapeSource = 0;
        g_surfaces->ApplyShape(*n);
    }
    return G_SOURCE_REMOVE;
}

cairo_region_t* LayeredSurfaces::InputRegion(Native& top) {
    if (top.pictureArea) return cairo_region_copy(top.pictureArea);
    if (!top.hasKey) {
        // A layered window with nothing pushed yet shows nothing and takes no clicks.
        return top.layered ? cairo_region_create() : nullptr;
    }
    // A keyed window takes clicks only where its controls are seen.
    cairo_region_t* region = cairo_region_create();
    for (Native* c : natives_.ControlsOf(top.hwnd)) {
        if (!c->widget || !gtk_widget_get_visible(c->widget)) continue;
        int x = 0, y = 0;
        gtk_container_child_get(GTK_CONTAINER(top.fixed), c->widget, "x", &x, "y", &y, nullptr);
        int width = 0, height = 0;
        gtk_widget_get_size_request(c->widget, &width, &height);
        cairo_surface_t* face = c->face ? c->face->Current() : nullptr;
        if (face) {
            int fx, fy;
            c->face->Origin(width, height, face, &fx, &fy);
            cairo_region_t* part = cairo_region_create();
            AddOpaqueArea(part, face, x + fx, y + fy);
            const cairo_rectangle_int_t bounds{x, y, width, height};
            cairo_region_intersect_rectangle(part, &bounds);
            cairo_region_union(region, part);
            cairo_region_destroy(part);
        } else if (!c->face) {
            const cairo_rectangle_int_t r{x, y, width, height};
            cairo_region_union_rectangle(region, &r);
        }
    }
    return region;
}

void LayeredSurfaces::ApplyShape(Native& top) {
    if (top.kind != Kind::Toplevel || !top.mapped) return;
    GdkWindow* gw = gtk_widget_get_window(top.widget);
    if (!gw) return;
    cairo_region_t* region = InputRegion(top);
    workaround::SetInputShape(gw, region);
    if (region) cairo_region_destroy(region);
}

}  // namespace gtkdesk
