#pragma once

#include <QPushButton>

// A push button whose caption wraps onto as many lines as its width needs, and stays bold at
// every scale factor in a bold font (see bold_text.h).
class WrappedButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
