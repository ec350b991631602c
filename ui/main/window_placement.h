#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>

class QWidget;

// Centres the main window on the desktop when it is first shown and docks the log window beside
// it when the log is first shown and whenever the main window moves, all in outer (frame)
// coordinates. In between the user may put the log window anywhere; it stays there, hidden and
// shown again or not.
//
// A window manager decorates a window only after it is mapped and answers placement requests
// asynchronously, so each placement is made at once from the best estimate and then checked
// for a short while against the real frame, and made again until the window stands where it
// should.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    explicit WindowPlacement(QWidget* mainWindow);

    void setLogWindow(QWidget* logWindow);

    // Puts the log window 10 pixels right of the main window, bottom edges level.
    void dockLogWindow();
    // Called right before the log window is shown: where it is to be docked when it shows, it is
    // docked already, before it is made.
    void logAboutToShow();

    // True while a placement is still being checked against the window manager.
    bool isSettling() const { return settleTimer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreMainWindow();
    QPoint centredFramePosition() const;
    QPoint dockedFramePosition() const;
    // The frame around a window as far as it is known; empty before the window is mapped.
    QMargins knownFrame(const QWidget* window) const;
    // The known frame, or for a log not yet mapped the main window's.
    QMargins expectedFrame(const QWidget* window) const;
    QSize outerSize(const QWidget* window) const;
    // Asks for the window's frame to stand at the position; true when it already does.
    bool placeFrame(QWidget* window, const QPoint& framePosition) const;
    void startSettling();
    void settle();

    QWidget* main_;
    QPointer<QWidget> log_;
    bool mainShown_ = false;
    bool centrePending_ = false;
    bool dockPending_ = false;
    bool dockWhenLogShown_ = true;
    int settleTicksLeft_ = 0;
    QTimer settleTimer_;
};
