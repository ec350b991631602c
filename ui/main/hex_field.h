#pragma once

#include <QLineEdit>

// A one-line field that takes only typed hexadecimal digits and Backspace. Copy, cut, undo
// and paste shortcuts do nothing; a field that allows pasting takes it only through its
// context menu and Shift+Insert, and leaves the pasted text for its owner to repair.
class HexField : public QLineEdit {
    Q_OBJECT
public:
    enum class Paste { Refused, Allowed };

    HexField(Paste paste, int maxDigits, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool refusesKey(const QKeyEvent* event) const;

    Paste paste_;
};
