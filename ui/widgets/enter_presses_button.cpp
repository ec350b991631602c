#include "enter_presses_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterPressesButton : public QObject {
public:
    explicit EnterPressesButton(QPushButton* button) : QObject(button), button_(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_ || event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter comes with the keypad modifier, which is no chord.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
            !button_->isEnabled()) {
            return false;
        }
        if (!key->isAutoRepeat()) {
            button_->click();  // as Qt clicks a default button on Enter
        }
        return true;
    }

private:
    QPushButton* button_;
};

}  // namespace

void MakeEnterPressButton(QPushButton* button) {
    button->installEventFilter(new EnterPressesButton(button));
}
