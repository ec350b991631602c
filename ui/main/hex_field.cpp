#include "hex_field.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>

#include "field_rules.h"

namespace {

// Keeps a paste-proof field to upper-case hex digits whatever reaches it.
class UpperHexValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*pos*/) const override {
        for (const QChar c : input) {
            if (c.unicode() == BackspaceKey || !IsHexKey(c.unicode())) {
                return Invalid;
            }
        }
        input = input.toUpper();
        return Acceptable;
    }
};

// Qt codes the keys that type no character (Delete, the arrows, Home, ...) from Key_Escape on.
bool TypesNoCharacter(int key) {
    return key >= Qt::Key_Escape && key != Qt::Key_unknown;
}

bool IsClipboardOrUndoShortcut(const QKeyEvent* event) {
    return event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Copy) ||
           event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo) ||
           event->matches(QKeySequence::Redo);
}

}  // namespace

HexField::HexField(Paste paste, int maxDigits, QWidget* parent) : QLineEdit(parent), paste_(paste) {
    setMaxLength(maxDigits);
    if (paste_ == Paste::Refused) {
        setValidator(new UpperHexValidator(this));
        setContextMenuPolicy(Qt::PreventContextMenu);
        setAcceptDrops(false);
    }
}

bool HexField::refusesKey(const QKeyEvent* event) const {
    const bool insertKey = event->key() == Qt::Key_Insert;
    if (paste_ == Paste::Refused && insertKey) {
        return true;  // Shift+Insert pastes and Ctrl+Insert copies: the Insert key is closed
    }
    if (paste_ == Paste::Allowed && insertKey && event->modifiers() == Qt::ShiftModifier) {
        return false;
    }
    if (IsClipboardOrUndoShortcut(event)) {
        return true;
    }
    switch (event->key()) {
        case Qt::Key_Backspace:
            // Plain Backspace deletes; Ctrl+Backspace would delete a whole word.
            return event->modifiers().testFlag(Qt::ControlModifier);
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            break;
    }
    // Decided by the key, not by the text the platform attaches: X11 gives Delete the text
    // "\x7f", yet Delete and its chords keep their meaning (Shift+Delete, a cut, was refused
    // above with the other clipboard shortcuts), as do the arrows, Home and End.
    if (TypesNoCharacter(event->key())) {
        return false;
    }
    const QString text = event->text();
    if (text.isEmpty()) {
        return false;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return true;
    }
    for (const QChar c : text) {
        if (!IsHexKey(c.unicode())) {
            return true;
        }
    }
    return false;
}

void HexField::keyPressEvent(QKeyEvent* event) {
    if (refusesKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void HexField::inputMethodEvent(QInputMethodEvent* event) {
    // Composed text is typed text too: it obeys the same character rule.
    for (const QChar c : event->commitString()) {
        if (!IsHexKey(c.unicode()) || c.unicode() == BackspaceKey) {
            QInputMethodEvent refused;
            QLineEdit::inputMethodEvent(&refused);
            event->accept();
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
}

void HexField::mousePressEvent(QMouseEvent* event) {
    if (paste_ == Paste::Refused && event->button() == Qt::MiddleButton) {
        event->accept();  // X11 pastes the primary selection with the middle button
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void HexField::mouseReleaseEvent(QMouseEvent* event) {
    if (paste_ == Paste::Refused && event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
