#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Find in the routine: a line under the editor with the text to find. Enter finds the next
// place (Shift+Enter the one before), from the cursor on and round the end; Escape closes it
// and gives the editor the focus back.
class FindBar : public QWidget {
    Q_OBJECT
public:
    FindBar(QPlainTextEdit* editor, QWidget* parent);

    // Shows the bar with the editor's selection (a part of one line) as the text, selected.
    void open();
    void close();
    // False, with "Not found" said, when the text stands nowhere.
    bool findNext();
    bool findPrevious();

    QLineEdit* input() const { return input_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool find(bool backward);

    QPlainTextEdit* editor_;
    QLineEdit* input_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QLabel* result_ = nullptr;
};
