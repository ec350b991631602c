#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "fixed_size_window.h"
#include "log_docking.h"

namespace {

constexpr int kSettleIntervalMs = 20;
constexpr int kSettleTicks = 100;   // two seconds of checking after the last placement
constexpr int kLargestFrame = 256;  // wider "decorations" are a frame still being built

bool Plausible(const QMargins& frame) {
    const auto fits = [](int side) { return side >= 0 && side <= kLargestFrame; };
    return fits(frame.left()) && fits(frame.top()) && fits(frame.right()) && fits(frame.bottom());
}

}  // namespace

WindowPlacement::WindowPlacement(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {
    main_->installEventFilter(this);
    // Made where it is to stand, from the start, as far as that is known before the window
    // manager frames it: Weston's window manager for XWayland takes an X11 window's place from
    // where the window was made, and a move asked for before it is mapped leaves it at the top
    // left of the screen.
    placeFrame(main_, centredFramePosition());
    settleTimer_.setInterval(kSettleIntervalMs);
    connect(&settleTimer_, &QTimer::timeout, this, &WindowPlacement::settle);
}

void WindowPlacement::setLogWindow(QWidget* logWindow) {
    log_ = logWindow;
    if (log_) {
        log_->installEventFilter(this);
        dockLogWindow();
    }
}

QMargins WindowPlacement::knownFrame(const QWidget* window) const {
    const QWindow* handle = window->windowHandle();
    if (handle == nullptr || !window->isVisible()) {
        return {};
    }
    const QMargins frame = handle->frameMargins();
    return Plausible(frame) ? frame : QMargins();
}

QMargins WindowPlacement::expectedFrame(const QWidget* window) const {
    QMargins frame = knownFrame(window);
    if (frame.isNull() && window != main_) {
        frame = knownFrame(main_);  // the same window manager will decorate it alike
    }
    return frame;
}

QSize WindowPlacement::outerSize(const QWidget* window) const {
    return window->size().grownBy(expectedFrame(window));
}

bool WindowPlacement::placeFrame(QWidget* window, const QPoint& framePosition) const {
    // Placed by its client area: Qt's own idea of a frame can lag behind the window manager's,
    // for instance right after a hidden window is shown again.
    const QMargins frame = expectedFrame(window);
    const QPoint clientPosition = framePosition + QPoint(frame.left(), frame.top());
    if (window->geometry().topLeft() == clientPosition) {
        return true;
    }
    window->setGeometry(QRect(clientPosition, window->size()));
    return false;
}

QPoint WindowPlacement::centredFramePosition() const {
    const QScreen* desktop = main_->screen() ? main_->screen() : QGuiApplication::primaryScreen();
    if (desktop == nullptr) {
        return main_->frameGeometry().topLeft();
    }
    const QRect area = desktop->geometry();
    const QSize outer = outerSize(main_);
    return {area.left() + std::max(0, (area.width() - outer.width()) / 2),
            area.top() + std::max(0, (area.height() - outer.height()) / 2)};
}

QPoint WindowPlacement::dockedFramePosition() const {
    const QMargins frame = expectedFrame(main_);
    const QRect mainFrame(main_->geometry().topLeft() - QPoint(frame.left(), frame.top()),
                          outerSize(main_));
    return DockedLogPosition(mainFrame, outerSize(log_));
}

void WindowPlacement::centreMainWindow() {
    placeFrame(main_, centredFramePosition());
    dockLogWindow();  // a move that changes nothing sends no move event
}

void WindowPlacement::dockLogWindow() {
    if (!log_) {
        return;
    }
    placeFrame(log_, dockedFramePosition());
    // Through XWayland, Weston keeps a log it has shown where it put it: beside the main window
    // as the log was made, and it moves the log along with the main window.
    if (log_->isVisible() && !OnXWayland()) {
        dockPending_ = true;
        startSettling();
    }
}

void WindowPlacement::logAboutToShow() {
    // Docked before the log window is made, so that it is made where it is to stand. Through
    // XWayland it is docked each time: Weston tells X11 programs nothing of the moves it makes,
    // so where the user left the log is not known.
    if (log_ && !log_->isVisible() && (dockWhenLogShown_ || OnXWayland())) {
        dockLogWindow();
    }
}

void WindowPlacement::startSettling() {
    settleTicksLeft_ = kSettleTicks;
    if (!settleTimer_.isActive()) {
        settleTimer_.start();
    }
}

void WindowPlacement::settle() {
    // Done once a window stands in place by a frame the window manager has reported.
    if (centrePending_ && placeFrame(main_, centredFramePosition()) &&
        !knownFrame(main_).isNull()) {
        centrePending_ = false;
    }
    if (dockPending_ && log_ && log_->isVisible() && placeFrame(log_, dockedFramePosition()) &&
        (!knownFrame(log_).isNull() || knownFrame(main_).isNull())) {
        dockPending_ = false;
    }
    if ((!centrePending_ && !dockPending_) || --settleTicksLeft_ <= 0) {
        centrePending_ = false;
        dockPending_ = false;
        settleTimer_.stop();
    }
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            if (watched == main_ && !mainShown_) {
                mainShown_ = true;
                centrePending_ = true;
                centreMainWindow();
                startSettling();
            } else if (log_ && watched == log_ && dockWhenLogShown_) {
                // Docked when first shown and after the main window moved while it was hidden;
                // otherwise it comes back where the user left it.
                dockWhenLogShown_ = false;
                dockLogWindow();
            }
            break;
        case QEvent::Move:
            if (watched == main_) {
                dockLogWindow();
                if (log_ && !log_->isVisible()) {
                    dockWhenLogShown_ = true;  // placed from an estimate of its frame
                }
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
