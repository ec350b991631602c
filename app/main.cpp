#include <QSessionManager>

#include "korvane_application.h"
#include "log_window.h"
#include "main_window.h"
#include "routine_host.h"
#include "wayland_fallback.h"
#include "window_font.h"

int main(int argc, char* argv[]) {
    PreferXWaylandOnWayland();
    KorvaneApplication application(argc, argv);
    // Both windows, their dialogs and every control share the window font from the start.
    QApplication::setFont(KorvaneWindowFont());

    // The main window first, then the log window, hidden, beside it.
    TForm1 mainWindow;
    TForm2 logWindow(&mainWindow);
    mainWindow.setLogWindow(&logWindow);
    // The routine window, made when it is first wanted.
    RoutineHost routines(mainWindow, logWindow);

    // Ending the desktop session saves the settings just as closing the window does.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &mainWindow,
                     [&mainWindow](QSessionManager&) { mainWindow.FormCloseQuery(); });

    mainWindow.show();
    return KorvaneApplication::exec();
}
