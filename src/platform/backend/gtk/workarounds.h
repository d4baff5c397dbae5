#pragma once
// Every place where the GTK desktop works around a behaviour of GTK, WebKitGTK, X11 or the window
// manager, with the behaviour and the condition for removing it. The rest of the desktop calls
// these by name and holds no workaround of its own. Versions are those of Debian 12 (GTK 3.24.38,
// WebKitGTK 2.4x, openbox 3.6); the end-to-end test named with each one shows the behaviour.
#include <cstddef>
#include <deque>

#include "platform/backend/gtk/gtk.h"

namespace gtkdesk::workaround {

// GTK delivers a toplevel's button press a second time when the "button-press-event" handler
// returns FALSE, so presses on a frame's own window are always claimed.
// Remove when: an unclaimed press reaches the handler once (e2e: test_launcher, the drag).
inline constexpr gboolean kClaimFramePress = TRUE;

// WebKitGTK answers a key event asynchronously and, when the page did not use it, sends the same
// event to the toplevel again (gtk_main_do_event). That copy is not new input: the key bridge
// lets it go its GTK way instead of turning it into a second core message.
// Remove when: the web view no longer re-sends unhandled keys (e2e: test_game_window, the keys).
class ReturnedKeys {
  public:
    // A key event the desktop handed to a web view.
    void HandedOver(const GdkEventKey& event);
    // True (once) for the copy of an event handed over.
    bool IsReturned(const GdkEventKey& event);

  private:
    struct Signature {
        GdkEventType type;
        guint32 time;
        guint16 keycode;
    };
    static constexpr std::size_t kKept = 32;
    std::deque<Signature> handedOver_;
};

// A window manager copies a client's input shape to the frame it draws only when the shape
// changes after it manages the window. The shape is therefore cleared before it is set, and set
// once more when the main loop is idle after the window was mapped.
// Remove when: the window manager follows the shape at map time (e2e: test_launcher_shape).
void SetInputShape(GdkWindow* window, const cairo_region_t* region);

// A window manager that starts under running windows (a restart) manages them in its own order:
// it may put an owner above what it owns and does not learn the transient link of a window it
// managed before its owner. The link is stated again and the owned window raised whenever it
// is shown and whenever the window manager (re)manages the owner or the owned window (WM_STATE).
// Remove when: window managers keep owned windows above their owners across a restart (e2e:
// test_faults, WindowManagerRestartTest).
void RestateOwnership(GdkWindow* owned, GdkWindow* owner);
bool IsManagedStateChange(const GdkEventProperty* event);

// A window manager that starts under running windows reparents each into a new frame before it
// places and shows that frame: the window is mapped again (a map event) while its frame is still
// unmapped at the screen's corner, and no configure event follows once the frame is where the
// window was. A window is measured only while it is viewable, its frame mapped; openbox shows a
// frame before the window inside it hears of its map, so a show or a deiconify is measured.
// Remove when: the window manager places a frame before it reparents a window into it (e2e:
// test_faults, WindowManagerRestartTest).
bool IsOnScreen(GdkWindow* window);

// While a window is (de)iconified, the window manager moves its frame around off-screen; those
// configure events are not the user's moves.
// Remove when: the window manager stops moving iconic frames (e2e: test_game_window, F12/tray).
bool IsIconicShuffle(GdkWindow* window);

// GDK reports a monitor's whole area as its work area while a window on it is full screen, so a
// window maximised on leaving full screen would cover the panels, its page pushed below the
// screen's edge. The window manager's _NET_WORKAREA (of the current desktop, within the monitor)
// is read instead.
// Remove when: GDK keeps the work area across full screen (e2e: test_full_screen_sequences).
void GetWorkArea(GdkMonitor* monitor, GdkRectangle* area);

// glibc raises its mmap threshold to the size of any mmapped block that is freed (up to 32 MiB).
// After the first launcher, every 4.6 MB picture buffer (decoding, composing, the layered
// update) then comes from the heap, where a freed block below a live allocation stays resident:
// the process grew in steps of such blocks over launcher/game round trips. A fixed threshold
// keeps large blocks mapped on their own and gives them back when they are freed.
// Remove when: glibc stops adapting the threshold (bench: alternations.py).
void KeepLargeBlocksUnmappedWhenFreed();

// cairo sends every picture a window draws (the web views' frames: 8 MB each for a maximised
// game page) to the X server through shared-memory pools of 64 MB that it keeps for the life of
// the display connection, and each upload lands wherever the pool has room: the pages it touches
// stay resident, so the process grew in steps of a frame over launcher/game round trips. The
// executable answers cairo's question for the MIT-SHM extension with no (the definition in
// workarounds.cpp, exported from the executable, comes before libXext's), and cairo sends the
// pictures with XPutImage, holding no memory between frames.
// Remove when: cairo gives idle pools back (e2e: test_alternations; bench: alternations.py).

// GtkStatusIcon: one constructed hidden (or given a name) and shown later trips a GdkWindow
// freeze-count assertion inside GTK's tray plug; the icon is made visible and hidden afterwards.
// Remove when: GtkStatusIcon goes (GTK 4 has none) or the assertion is fixed (e2e: test_tray_icon).
GtkStatusIcon* NewStatusIcon();

// WebKitGTK's "Open Link in New Window" opens the link through a navigation that carries no
// user gesture, so it cannot be told from a page's own popup. On a link's context menu the item
// is replaced by one with the engine's label that calls `open` with the link: the player chose it.
// Remove when: that navigation reports the player's gesture (e2e: test_hostile_pages, links).
void OpenLinksInNewWindowThrough(WebKitContextMenu* menu, WebKitHitTestResult* hit,
                                 void (*open)(const char* link));

}  // namespace gtkdesk::workaround
