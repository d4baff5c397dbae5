#pragma once
// The core's side of the WebView2 host tests, behind plain types (the test itself sees
// <windows.h> and the native half): the Windows desktop, a launcher-like dialog and the real game
// window, each with one web view.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wv2fixture {

// A core window as a number; 0 is none.
using Handle = std::uintptr_t;

// Starts the Windows desktop. False when it cannot.
bool StartDesktop();
void StopAll();
// The executable's path as the client reads it (its config.ini beside it); empty: the real one.
void SetExecutablePath(const std::wstring& path);
// A silent dialog whose view offers the launcher's host object: outLink(title, url) records the
// call and, like the launcher's hand-over, closes the dialog from inside the call. Its view.
Handle OpenLauncher(const std::wstring& page);
// The game window (the real one) for `url`; its view.
Handle OpenGame(const std::wstring& url);
void CloseLauncher();
bool LauncherOpen();
std::vector<std::pair<std::wstring, std::wstring>> TakeCalls();

// The game window as the player sees it.
bool GameFullScreen();
bool GameShown();  // visible and not minimised
// Moves the launcher's dialog (as its drag does) to the screen point (x, y).
void MoveLauncher(int x, int y);
// ShowWindow on the game window, as the game's own code calls it (SW_MINIMIZE, SW_RESTORE...).
void ShowGame(int showCommand);

}  // namespace wv2fixture
