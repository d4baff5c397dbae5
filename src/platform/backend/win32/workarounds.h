#pragma once
// Every place where the Windows desktop works around a behaviour of Wine (8.0, X11), with the
// behaviour and the condition for removing it; the Windows test named with each one shows the
// behaviour. Windows itself needs none of them. The rest of the native half calls these by name
// and holds no workaround of its own.
#include "platform/backend/win32/native_internal.h"

namespace w32::workaround {

// Wine tells the window manager about an owner (WM_TRANSIENT_FOR) only when it maps the owned
// window, naming the owner's X window of that moment; an owner realised later, or made layered
// since (Wine then replaces its X window), is not known, and covers the owned window. Mapping
// the owned window again states the owner anew.
// Remove when: Wine updates the hint itself (test_wine_launcher: the overlay above the frame,
// on screen and after a minimise and restore).
void RestateOwner(HWND owned);

// Wine passes the window manager's view of a placement back as a system command or a size
// change, also for the intermediate steps of a change of ours (leaving full screen: restored,
// then maximised), and those may arrive after the change is complete. Such a report names a
// placement we asked for on the way (win::PlacementEchoes) and is not the user's.
// Remove when: Wine stops echoing stale states (test_wine_game: full screen entered and left
// ends maximised).
void PlacementRequested(NativeWindow& n, Placement placement);
bool IsPlacementEcho(NativeWindow& n, Placement reported);

}  // namespace w32::workaround
