// The process: the real desktop, then the application object's run.
#include <cstdio>
#include <cstdlib>

#include "app/translucent_app.h"
#include "platform/backend/gtk/gtk_desktop.h"

CTranslucentApp theApp;

int main(int argc, char** argv) {
    auto desktop = gtkdesk::InitDesktop(&argc, &argv);
    if (!desktop) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "nebrisk: cannot open the display \"%s\"\n", display);
        else
            std::fputs("nebrisk: cannot open the display: DISPLAY is not set\n", stderr);
        return 1;
    }
    return AfxWinMain();
}
