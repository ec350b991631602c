#include "about_box.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "korvane_version.h"

AboutBox::AboutBox(QWidget* mainWindow)
    : QMessageBox(QMessageBox::Information, QStringLiteral("Information"),
                  QStringLiteral("Korvane " KORVANE_SHORT_VERSION
                                 ", written by the QARN developers, 2026.\n"
                                 "Free software under the MIT licence.\n"
                                 "To report a bug: see \"Reporting a bug\" in the README."),
                  QMessageBox::Ok, mainWindow),
      mainWindow_(mainWindow) {
    setFont(mainWindow->font());  // a window of its own does not inherit the font
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
}

void AboutBox::showEvent(QShowEvent* event) {
    // The box has its final size now and is not on the screen yet. Its frame is not known
    // before the window manager decorates it; the main window's, decorated alike, stands in.
    QMessageBox::showEvent(event);
    const QScreen* screen =
        mainWindow_->screen() ? mainWindow_->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QWindow* mainHandle = mainWindow_->windowHandle();
    const QMargins frame = mainHandle != nullptr ? mainHandle->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    const QRect area = screen->geometry();
    const QPoint frameTopLeft(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                              area.top() + std::max(0, (area.height() - outer.height()) / 2));
    setGeometry(QRect(frameTopLeft + QPoint(frame.left(), frame.top()), size()));
}
