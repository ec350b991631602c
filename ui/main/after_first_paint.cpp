#include "after_first_paint.h"

#include <QEvent>
#include <QWidget>

AfterFirstPaint::AfterFirstPaint(QWidget* painted, std::function<bool()> step)
    : QObject(painted), step_(std::move(step)) {
    turns_.setInterval(0);
    connect(&turns_, &QTimer::timeout, this, &AfterFirstPaint::runStep);
    painted->installEventFilter(this);
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    // The paint goes to the screen before the event loop turns again, which is when the first
    // step runs.
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        turns_.start();
    }
    return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::runStep() {
    if (!step_()) {
        turns_.stop();
    }
}
