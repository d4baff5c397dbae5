#pragma once
// What a toplevel shows of itself and where it takes clicks: the premultiplied picture of a
// layered window (alpha-0 pixels see-through and click-through), the colour key of a keyed
// window (key-coloured pixels likewise, its controls taking clicks where they are seen), and
// the input shape that follows either.
#include "platform/backend/gtk/gtk.h"
#include "platform/backend/gtk/realised_window.h"
#include "platform/imaging/pixel_image.h"

namespace gtkdesk {

class LayeredSurfaces {
  public:
    explicit LayeredSurfaces(NativeTable& natives);
    ~LayeredSurfaces();
    LayeredSurfaces(const LayeredSurfaces&) = delete;
    LayeredSurfaces& operator=(const LayeredSurfaces&) = delete;

    // The toplevel's new picture; false for an empty one (the old one stays).
    bool SetPicture(Native& top, const imaging::PixelImage& picture);
    // The toplevel's colour key from the model, passed on to its image buttons.
    void ApplyColorKey(Native& top, COLORREF key);
    // Paints the toplevel's background: its picture, see-through, or the dialog colour.
    void Paint(Native& top, cairo_t* cr);

    // The input shape now, or when the main loop is next idle (after its controls changed).
    void ApplyShape(Native& top);
    void ScheduleShape(Native& top);

    // Gives a toplevel not yet realised the screen's ARGB visual when it shows see-through pixels
    // (layered or keyed) and the opaque one otherwise: a compositor copies an opaque window where
    // it blends an ARGB one, and the game window's frames are 8 MB each. A realised window keeps
    // its visual (a kept window serves only windows of its own family, which are alike).
    static void ChooseVisual(Native& top);

  private:
    static gboolean ShapeSource(gpointer data);
    cairo_region_t* InputRegion(Native& top);

    NativeTable& natives_;
};

}  // namespace gtkdesk
