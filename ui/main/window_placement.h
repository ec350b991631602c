#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

// Centres the main window on the desktop when it is first shown and keeps the log window
// docked beside it whenever the main window moves, all in outer (frame) coordinates. A window
// manager tells a window's frame only once the window is mapped, so each placement is made
// first from the best estimate and made again the moment the real frame is known.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    explicit WindowPlacement(QWidget* mainWindow);

    void setLogWindow(QWidget* logWindow);

    // Puts the log window 10 pixels right of the main window, bottom edges level.
    void dockLogWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreMainWindow();
    QSize frameMargins(const QWidget* window) const;
    QSize outerSize(const QWidget* window) const;

    QWidget* main_;
    QPointer<QWidget> log_;
    bool mainShown_ = false;
    bool mainFrameKnown_ = false;
    bool logFramePending_ = false;
};
