#pragma once
// The core's side of the COM surface tests, behind plain types: the test itself sees
// <windows.h> and the native half, this fixture the core (the name firewall holds in tests too).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace comfixture {

struct Views {
    std::uintptr_t withHost = 0;     // a view whose dialog offers a host object (the launcher's)
    std::uintptr_t withoutHost = 0;  // a view whose dialog offers none (the game window's)
};

// Starts the Windows desktop and two dialogs with one web view each; zeros when it cannot.
Views Start();
void Stop();
// The calls the host object's method received: its two arguments as text.
std::vector<std::pair<std::wstring, std::wstring>> TakeCalls();
// Closes the dialog that offers the host object (its view goes with it).
void CloseHostDialog();

}  // namespace comfixture
