#pragma once
// The core's side of the COM surface tests, behind plain types: the test itself sees
// <windows.h> and the native half, this fixture the core (the name firewall holds in tests too).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace comfixture {

struct Views {
    std::uintptr_t withHost = 0;  // a view whose dialog offers a host object (the launcher's)
};

// Starts the Windows desktop and a dialog with a web view; zeros when it cannot.
Views Start();
void Stop();
// The calls the host object's method received: its two arguments as text.
std::vector<std::pair<std::wstring, std::wstring>> TakeCalls();
// Closes the dialog that offers the host object (its view goes with it).
void CloseHostDialog();

// The client's own dialogs, made as the client makes them (modeless here): the launcher's frame
// and overlay with its page, and a game window. Their config.ini gives empty pages.
struct Client {
    std::uintptr_t frame = 0, overlay = 0, launcherView = 0;
    std::uintptr_t game = 0, gameView = 0;
};
// Starts the Windows desktop, then the launcher and the game window; zeros when it cannot.
Client StartClient();
void StopClient();

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};
// The core's view of a window, and changes made through the core as the client makes them.
Rect CoreWindowRect(std::uintptr_t window);
void CoreMoveWindow(std::uintptr_t window, int x, int y, int width, int height);
void CoreShowWindow(std::uintptr_t window, int command);
void ToggleGameFullScreen();
// Handles what waits in the core's own queue.
void PumpCore();
// Asks the game window to close, as its close box does; returns once it has decided.
void CloseGame();

}  // namespace comfixture
