// The process: the real desktop, then the application object's run.
#include <cstdlib>
#include <string>

#include "app/translucent_app.h"
#include "platform/afx/log_line.h"
#include "platform/backend/gtk/gtk_desktop.h"

CTranslucentApp theApp;

int main(int argc, char** argv) {
    auto desktop = gtkdesk::InitDesktop(&argc, &argv);
    if (!desktop) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            AfxLogLine(std::string("cannot open the display \"") + display + "\"");
        else
            AfxLogLine("cannot open the display: DISPLAY is not set");
        return 1;
    }
    return AfxWinMain();
}
