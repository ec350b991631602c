#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "log_docking.h"

WindowPlacement::WindowPlacement(QWidget* mainWindow) : QObject(mainWindow), m_main(mainWindow) {
    m_main->installEventFilter(this);
}

void WindowPlacement::setLogWindow(QWidget* logWindow) {
    m_log = logWindow;
    if (m_log) {
        m_log->installEventFilter(this);
        dockLogWindow();
    }
}

QSize WindowPlacement::frameMargins(const QWidget* window) const {
    return window->frameGeometry().size() - window->size();
}

QSize WindowPlacement::outerSize(const QWidget* window) const {
    const QSize margins = frameMargins(window);
    if (!margins.isEmpty() || window == m_main) {
        return window->size() + margins;
    }
    // Not mapped yet: its decorations will be those the main window already has.
    return window->size() + frameMargins(m_main);
}

void WindowPlacement::dockLogWindow() {
    if (!m_log) {
        return;
    }
    m_log->move(DockedLogPosition(m_main->frameGeometry(), outerSize(m_log)));
}

void WindowPlacement::centreMainWindow() {
    const QScreen* desktop = m_main->screen() ? m_main->screen() : QGuiApplication::primaryScreen();
    if (desktop == nullptr) {
        return;
    }
    const QRect area = desktop->geometry();
    const QSize outer = outerSize(m_main);
    m_main->move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                 area.top() + std::max(0, (area.height() - outer.height()) / 2));
    dockLogWindow();  // a move that changes nothing sends no move event
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
            if (watched == m_main && !m_mainShown) {
                m_mainShown = true;
                centreMainWindow();
                if (QWindow* window = m_main->windowHandle()) {
                    window->installEventFilter(this);
                }
            } else if (m_log && watched == m_log) {
                dockLogWindow();
                m_logFramePending = true;
                if (QWindow* window = m_log->windowHandle()) {
                    window->installEventFilter(this);
                }
            }
            break;
        case QEvent::Move:
            if (watched == m_main) {
                dockLogWindow();
            }
            break;
        case QEvent::Expose:
            // The first exposure after mapping is when the frame has become known.
            if (watched == m_main->windowHandle() && !m_mainFrameKnown) {
                m_mainFrameKnown = true;
                if (!frameMargins(m_main).isNull()) {
                    centreMainWindow();
                }
            } else if (m_log && watched == m_log->windowHandle() && m_logFramePending) {
                m_logFramePending = false;
                dockLogWindow();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
