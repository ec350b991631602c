#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

// Runs work that nobody can see yet once a widget is first on screen: after the widget's first
// paint, one step per turn of the event loop, so that input and painting go on between steps,
// until the step reports that nothing is left.
class AfterFirstPaint : public QObject {
    Q_OBJECT
public:
    // `step` does one piece of the work and returns whether more is left.
    AfterFirstPaint(QWidget* painted, std::function<bool()> step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runStep();

    std::function<bool()> step_;
    QTimer turns_;
};
