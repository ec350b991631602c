#pragma once

#include <QPushButton>

// A push button whose caption wraps onto as many lines as its width needs.
class WrappedButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
