#pragma once
// Who the application is, wherever the system names it: in log lines, in the folders that keep
// its data, to the tray and to the window manager. The application gives it once at start,
// before it makes a desktop; the core and the desktops read it from here and keep no copy.
// Plain types only: both halves of a desktop read it.
#include <string>

namespace win {

struct Identity {
    std::string programName;      // "name: " before each log line; data folders on Linux
    std::wstring displayName;     // data folder on Windows; the window classes' names
    std::string logFileVariable;  // the environment variable that may name a log file
    unsigned classIcon = 0;       // the resource id of the windows' class icon; 0: none
};

// Until the application sets one, the identity is empty: log lines carry no name, no log file
// is read from the environment, and no desktop names a folder for website data.
void SetIdentity(Identity identity);
const Identity& AppIdentity();

}  // namespace win
