#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "log_docking.h"

WindowPlacement::WindowPlacement(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {
    main_->installEventFilter(this);
}

void WindowPlacement::setLogWindow(QWidget* logWindow) {
    log_ = logWindow;
    if (log_) {
        log_->installEventFilter(this);
        dockLogWindow();
    }
}

QSize WindowPlacement::frameMargins(const QWidget* window) const {
    return window->frameGeometry().size() - window->size();
}

QSize WindowPlacement::outerSize(const QWidget* window) const {
    const QSize margins = frameMargins(window);
    if (!margins.isEmpty() || window == main_) {
        return window->size() + margins;
    }
    // Not mapped yet: its decorations will be those the main window already has.
    return window->size() + frameMargins(main_);
}

void WindowPlacement::dockLogWindow() {
    if (!log_) {
        return;
    }
    log_->move(DockedLogPosition(main_->frameGeometry(), outerSize(log_)));
}

void WindowPlacement::centreMainWindow() {
    const QScreen* desktop = main_->screen() ? main_->screen() : QGuiApplication::primaryScreen();
    if (desktop == nullptr) {
        return;
    }
    const QRect area = desktop->geometry();
    const QSize outer = outerSize(main_);
    main_->move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                area.top() + std::max(0, (area.height() - outer.height()) / 2));
    dockLogWindow();  // a move that changes nothing sends no move event
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            if (watched == main_ && !mainShown_) {
                mainShown_ = true;
                centreMainWindow();
                if (QWindow* window = main_->windowHandle()) {
                    window->installEventFilter(this);
                }
            } else if (log_ && watched == log_) {
                dockLogWindow();
                logFramePending_ = true;
                if (QWindow* window = log_->windowHandle()) {
                    window->installEventFilter(this);
                }
            }
            break;
        case QEvent::Move:
            if (watched == main_) {
                dockLogWindow();
            }
            break;
        case QEvent::Expose:
            // The first exposure after mapping is when the frame has become known.
            if (watched == main_->windowHandle() && !mainFrameKnown_) {
                mainFrameKnown_ = true;
                if (!frameMargins(main_).isNull()) {
                    centreMainWindow();
                }
            } else if (log_ && watched == log_->windowHandle() && logFramePending_) {
                logFramePending_ = false;
                dockLogWindow();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
