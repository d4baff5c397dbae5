#pragma once
// Keys between GTK and the core: a native key event on a toplevel becomes a core key message
// posted to the focused core window, so the modal loop's pre-translation sees it first; a key
// message the core lets through is handed back to the native widget as the event it came from.
#include <array>
#include <set>

#include "platform/backend/gtk/gtk.h"
#include "platform/backend/gtk/realised_window.h"
#include "platform/backend/gtk/workarounds.h"

namespace gtkdesk {

class KeyBridge {
  public:
    explicit KeyBridge(NativeTable& natives) : natives_(natives) {}
    ~KeyBridge();
    KeyBridge(const KeyBridge&) = delete;
    KeyBridge& operator=(const KeyBridge&) = delete;

    // A key event on toplevel `top`. TRUE when it became a core message; FALSE lets it go its
    // GTK way (a key the desktop is handing over itself, or one a web view sent back).
    gboolean OnKey(Native& top, GdkEventKey* event);
    // The core let `msg` through to `hwnd`: the native event it came from reaches the widget.
    void DeliverKey(HWND hwnd, const MSG& msg);

  private:
    // The lParam's scan-code field carries the serial of the stored native event.
    unsigned Store(GdkEventKey* event);
    HWND Target(Native& top);
    // The engine shows a box of its own (alert, confirm, leave-page, login) inside a web view of
    // `top`: a widget within the view has the focus.
    bool EngineBoxHasFocus(Native& top);
    // The page that has the keys shows an input method's unfinished text (its preedit).
    bool Composing(Native& top);

    NativeTable& natives_;
    std::array<GdkEvent*, 256> events_{};
    unsigned nextSerial_ = 0;
    std::set<guint16> down_;  // hardware codes, to tell auto-repeat
    bool delivering_ = false;
    workaround::ReturnedKeys returned_;
};

}  // namespace gtkdesk
