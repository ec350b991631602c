#pragma once

#include <QDialog>
#include <QList>
#include <cstdint>
#include <utility>

#include "instruction_finder.h"

class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;

// "Find instruction": one line of input, a code of one to four hex digits or a line of
// assembler, read at the main window's PC. As the user types, it shows the instruction, command
// line and code the input gives, or in plain words why it gives none. An Action Replay line is
// read at its own address, which the PC shows then. "Show" and Enter accept
// an input that is an instruction; Escape and "Cancel" close it with nothing done. While the
// line is the start of instructions' names, their forms stand in a list under it: the arrow keys
// and Enter pick one, whose syntax the line then holds for the user to complete.
class FindInstructionDialog : public QDialog {
    Q_OBJECT
public:
    FindInstructionDialog(std::uint32_t pc, const QString& text, QWidget* parent);

    // What the input gives now; an instruction whenever the dialog was accepted.
    const FoundInstruction& found() const { return found_; }
    QString text() const;
    // Whether it was accepted with "Insert into routine": the instruction is shown and its
    // command line goes into the routine window as well.
    bool insertWanted() const { return insertWanted_; }

private:
    void createControls();
    void createFormList();
    void inputChanged();
    // Lists the forms whose names start with the line while it is such a start and no whole
    // line; true when it lists some.
    bool listForms();
    void showClicked();

    std::uint32_t pc_;
    FoundInstruction found_;
    QLineEdit* input_ = nullptr;
    QLabel* pcLabel_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* commandLine_ = nullptr;
    QLabel* code_ = nullptr;
    QLabel* message_ = nullptr;
    QList<std::pair<QString, QLabel*>> valueRows_;  // each value with its caption
    QPushButton* show_ = nullptr;
    QCompleter* formList_ = nullptr;
    QStringListModel* forms_ = nullptr;
    QPushButton* insert_ = nullptr;
    bool insertWanted_ = false;
};
