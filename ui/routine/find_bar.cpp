/*
 * Runs a text search in an editor that the bar only points to. The buttons and the Enter keys end
 * in find(), which moves the editor's own text cursor. No other search position is kept, so a
 * search goes on from wherever the user last put the cursor.
 */
#include "find_bar.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

FindBar::FindBar(QPlainTextEdit* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* label = new QLabel(QStringLiteral("F&ind:"), this);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("FindText"));
    input_->setAccessibleName(QStringLiteral("Find text"));
    label->setBuddy(input_);
    auto* next = new QPushButton(QStringLiteral("&Next"), this);
    next->setObjectName(QStringLiteral("FindNext"));
    next->setAccessibleName(QStringLiteral("Find next"));
    // An auto-default button with the focus takes Enter as a click; with this off, Enter passes up
    // to keyPressEvent() and searches.
    next->setAutoDefault(false);
    auto* previous = new QPushButton(QStringLiteral("&Previous"), this);
    previous->setObjectName(QStringLiteral("FindPrevious"));
    previous->setAccessibleName(QStringLiteral("Find previous"));
    previous->setAutoDefault(false);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    matchCase_->setObjectName(QStringLiteral("FindMatchCase"));
    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("FindResult"));
    auto* done = new QPushButton(QStringLiteral("Close"), this);
    done->setObjectName(QStringLiteral("FindClose"));
    done->setAccessibleName(QStringLiteral("Close find"));
    done->setAutoDefault(false);
    layout->addWidget(label);
    layout->addWidget(input_, 1);
    layout->addWidget(next);
    layout->addWidget(previous);
    layout->addWidget(matchCase_);
    layout->addWidget(result_);
    layout->addWidget(done);
    connect(next, &QPushButton::clicked, this, &FindBar::findNext);
    connect(previous, &QPushButton::clicked, this, &FindBar::findPrevious);
    connect(done, &QPushButton::clicked, this, &FindBar::close);
    // textEdited is sent for the user's typing but not for setText(), so open() clears the result
    // itself.
    connect(input_, &QLineEdit::textEdited, result_, &QLabel::clear);
    hide();
}

void FindBar::open() {
    const QString selected = editor_->textCursor().selectedText();
    // selectedText() gives line breaks as paragraph separators. A selection over several lines
    // leaves the previous search text in place.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
        input_->setText(selected);
    }
    result_->clear();
    show();
    input_->setFocus(Qt::ShortcutFocusReason);
    input_->selectAll();
}

void FindBar::close() {
    hide();
    editor_->setFocus(Qt::OtherFocusReason);
}

bool FindBar::findNext() {
    return find(false);
}

bool FindBar::findPrevious() {
    return find(true);
}

// A match becomes the editor's selection and the next search starts beyond it, so repeated calls
// step through the matches. With matches at 4 and 20 and the cursor at 25, the first forward try
// fails and the second, from 0, selects the one at 4.
bool FindBar::find(bool backward) {
    const QString text = input_->text();
    if (text.isEmpty()) {
        return false;
    }
    QTextDocument::FindFlags flags;
    if (backward) {
        flags |= QTextDocument::FindBackward;
    }
    if (matchCase_->isChecked()) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    bool found = editor_->find(text, flags);
    if (!found) {
        // Round the end of the routine and on from the other end.
        const QTextCursor kept = editor_->textCursor();
        QTextCursor from(editor_->document());
        from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        editor_->setTextCursor(from);
        found = editor_->find(text, flags);
        if (!found) {
            // The second try needed the cursor at one end of the document; this restores the
            // user's place and selection.
            editor_->setTextCursor(kept);
        }
    }
    result_->setText(found ? QString() : QStringLiteral("Not found"));
    if (!found) {
        // The focus stays off the label, so a screen reader has to be told that its text changed.
        QAccessibleEvent told(result_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&told);
    }
    return found;
}

// Returning without the base call leaves the event accepted, so Escape and Enter do not go on to a
// parent such as a dialog.
void FindBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            find((event->modifiers() & Qt::ShiftModifier) != 0);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}
