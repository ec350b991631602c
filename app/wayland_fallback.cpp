/*
 * Picks Qt's platform plugin through the environment, which Qt reads while the application object
 * is built, so the call must come before that.
 */
#include "wayland_fallback.h"

#include <QByteArray>
#include <QtGlobal>

void PreferXWaylandOnWayland() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    const bool onWayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool xwayland = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (onWayland && xwayland && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
    }
#endif
}
