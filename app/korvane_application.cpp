/*
 * Gives Qt the program's name, version, desktop file and icon during construction, then guards
 * event delivery. ErrorText shapes what the box says, and applicationName supplies its title.
 */
#include "korvane_application.h"

#include <QMessageBox>
#include <exception>

#include "korvane_version.h"
#include "window_icon.h"

KorvaneApplication::KorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Korvane"));
    setApplicationVersion(QStringLiteral(KORVANE_SHORT_VERSION));
    setDesktopFileName(QStringLiteral("org.qarn.Korvane"));
    setWindowIcon(KorvaneWindowIcon());
}

QString KorvaneApplication::ErrorText(const QString& message) {
    if (message.endsWith(QLatin1Char('.'))) {
        return message;
    }
    // An empty message also lands here and becomes a lone full stop.
    return message + QLatin1Char('.');
}

void KorvaneApplication::ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, applicationName(), ErrorText(message), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // Blocks in a nested event loop until the user dismisses the box.
    box.exec();
}

bool KorvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
    // Reached only after an exception, so the event is reported as not handled.
    return false;
}
