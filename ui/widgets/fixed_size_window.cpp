#include "fixed_size_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr Qt::WindowStates kSizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;
// How long a maximised state is kept before it is taken back: long enough for the window to
// have shown itself at the size the compositor gave it, which is what a Wayland compositor
// waits for before it takes the state back.
constexpr int kTakeBackDelayMs = 200;

// Watches the window's QWindow from its first show on (it has none before) and takes back
// every maximised or full-screen state it is put in.
class SizedStateGuard : public QObject {
public:
    explicit SizedStateGuard(QWidget* window) : QObject(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !watching_) {
            if (QWindow* handle = static_cast<QWidget*>(watched)->windowHandle()) {
                watching_ = true;
                connect(handle, &QWindow::windowStateChanged, this,
                        [this, handle](Qt::WindowState) { takeBackLater(handle); });
                takeBackLater(handle);
            }
        }
        return false;
    }

private:
    void takeBackLater(QWindow* handle) {
        if (!(handle->windowStates() & kSizedStates)) {
            return;
        }
        QTimer::singleShot(kTakeBackDelayMs, this, [window = QPointer<QWindow>(handle)] {
            if (window) {
                const Qt::WindowStates states = window->windowStates();
                if (states & kSizedStates) {
                    window->setWindowStates(states & ~kSizedStates);
                }
            }
        });
    }

    bool watching_ = false;
};

}  // namespace

void MakeFixedSizeWindow(QWidget* window, const QSize& size) {
    window->setFixedSize(size);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (OnWaylandPlatform()) {
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    window->installEventFilter(new SizedStateGuard(window));
}

bool OnWaylandPlatform() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool OnXWayland() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool OnX11WindowManager() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && !OnXWayland();
}
