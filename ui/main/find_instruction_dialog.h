#pragma once

#include <QDialog>
#include <cstdint>

#include "instruction_finder.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Find instruction": one line of input, a code of one to four hex digits or a line of
// assembler, read at the main window's PC. As the user types, it shows the instruction, command
// line and code the input gives, or in plain words why it gives none. An Action Replay line is
// read at its own address, which the PC shows then. "Show" and Enter accept
// an input that is an instruction; Escape and "Cancel" close it with nothing done.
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
    void inputChanged();
    void showClicked();

    std::uint32_t pc_;
    FoundInstruction found_;
    QLineEdit* input_ = nullptr;
    QLabel* pcLabel_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* commandLine_ = nullptr;
    QLabel* code_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* show_ = nullptr;
    QPushButton* insert_ = nullptr;
    bool insertWanted_ = false;
};
