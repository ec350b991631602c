// "Find instruction", and a code shown in the catalogue as the user would pick it.
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

#include "category_buttons.h"
#include "field_rules.h"
#include "find_instruction_dialog.h"
#include "hex_field.h"
#include "instruction_finder.h"
#include "main_window.h"
#include "qt_text.h"

void TForm1::createFindInstruction() {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(shortcut, &QShortcut::activated, this, [this] { findInstruction(lastFindText_); });

    // The result fields keep their own menu entries and gain one more, which starts from the
    // field's text.
    for (QLineEdit* field : {String_X, CodeHex_X}) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this, [this, field](QPoint at) {
            const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
            menu->addSeparator();
            addRoutineEntries(menu.get());
            const QAction* find = menu->addAction(QStringLiteral("&Find instruction...\tCtrl+F"));
            if (menu->exec(field->mapToGlobal(at)) == find) {
                QString text = field->text();
                // A code that could be read as the start of an instruction's name is given
                // as a code.
                if (field == CodeHex_X && FindInstruction(ToStdString(text), windowPc()).Status ==
                                              FindStatus::CodeOrName) {
                    text.prepend(QStringLiteral("0x"));
                }
                findInstruction(text);
            }
        });
    }
}

std::uint32_t TForm1::windowPc() const {
    return PcOfFields(ToStdString(PC_1->text()), ToStdString(PC_2->text()));
}

void TForm1::findInstruction(const QString& text) {
    FindInstructionDialog dialog(windowPc(), text, this);
    const bool shown = dialog.exec() == QDialog::Accepted;
    lastFindText_ = dialog.text();
    if (shown) {
        showInstruction(dialog.found());
        if (dialog.insertWanted()) {
            emit insertIntoRoutineRequested(commandLine());
        }
    }
}

void TForm1::showCode(const QString& code) {
    bool isHex = false;
    const uint word = code.toUInt(&isHex, 16);
    if (isHex && word <= 0xFFFF) {
        showInstruction(FindCode(static_cast<std::uint16_t>(word), windowPc()));
    }
}

void TForm1::showInstruction(const FoundInstruction& found) {
    const TGenRequest& request = found.Request;
    const InstructionPage* page = instructionPages_->pageAt(request.Group, request.Page);
    if (found.Status != FindStatus::Found || page == nullptr) {
        return;
    }
    // As the user picks them: group tab, page tab, button (the description line follows), the
    // registers and the operand the code holds, the PC where the input gave its address; then
    // the code is generated as by the button.
    instructionPages_->showPage(request.Group, request.Page);
    if (found.Address) {
        PC_1->setText(ToQString(request.PcHighText));
        PC_2->setText(ToQString(request.PcLowText));
    }
    page->buttons->setSelectedIndex(request.Entry);
    if (found.UsesRn) {
        Rn_X->setSelectedIndex(request.RnIndex);
    }
    if (found.UsesRm) {
        Rm_X->setSelectedIndex(request.RmIndex);
    }
    if (found.UsesOperand) {
        ValDisp_X->setText(ToQString(request.OperandText));
    }
    GenCode_XClick();
}
