#include "find_instruction_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "code_generator.h"
#include "hex_text.h"
#include "instr_catalog.h"
#include "qt_text.h"

namespace {

constexpr int kInputWidth = 280;  // room for the longest command line the catalogue writes
constexpr int kPcDigits = 8;

QLabel* ValueLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

FindInstructionDialog::FindInstructionDialog(std::uint32_t pc, const QString& text,
                                             QWidget* parent)
    : QDialog(parent), pc_(pc) {
    setObjectName(QStringLiteral("FindInstruction"));
    setWindowTitle(QStringLiteral("Find instruction"));
    if (parent != nullptr) {
        setFont(parent->font());  // a window of its own does not inherit the font
    }
    createControls();
    input_->setText(text);
    input_->selectAll();
    inputChanged();
}

void FindInstructionDialog::createControls() {
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("FindInput"));
    input_->setPlaceholderText(QStringLiteral("8D80, bra 0x06005002 or a row of the log"));
    input_->setMinimumWidth(kInputWidth);
    auto* prompt = new QLabel(QStringLiteral("&Code (hex) or line of assembler:"), this);
    prompt->setBuddy(input_);

    auto* pc = ValueLabel(QStringLiteral("FindPc"), this);
    pc->setText(ToQString(FormatHex(static_cast<std::int32_t>(pc_), kPcDigits)));
    caption_ = ValueLabel(QStringLiteral("FindCaption"), this);
    commandLine_ = ValueLabel(QStringLiteral("FindCommandLine"), this);
    code_ = ValueLabel(QStringLiteral("FindCode"), this);
    auto* values = new QFormLayout;
    values->addRow(QStringLiteral("PC address (hex):"), pc);
    values->addRow(QStringLiteral("Instruction:"), caption_);
    values->addRow(QStringLiteral("Command line:"), commandLine_);
    values->addRow(QStringLiteral("Code (hex):"), code_);

    message_ = ValueLabel(QStringLiteral("FindMessage"), this);
    message_->setWordWrap(true);
    // Two lines are kept for the reason, so that the dialog does not jump while the user types.
    message_->setMinimumHeight(2 * message_->fontMetrics().lineSpacing());
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* buttons = new QDialogButtonBox(this);
    show_ = buttons->addButton(QStringLiteral("Show"), QDialogButtonBox::AcceptRole);
    show_->setObjectName(QStringLiteral("FindShow"));
    show_->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("FindCancel"));
    cancel->setAutoDefault(false);
    connect(show_, &QPushButton::clicked, this, &FindInstructionDialog::showClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(input_, &QLineEdit::textChanged, this, &FindInstructionDialog::inputChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(input_);
    layout->addLayout(values);
    layout->addWidget(message_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString FindInstructionDialog::text() const {
    return input_->text();
}

void FindInstructionDialog::inputChanged() {
    found_ = FindInstruction(ToStdString(input_->text()), pc_);
    const bool isInstruction = found_.Status == FindStatus::Found;
    show_->setEnabled(isInstruction);
    message_->setText(ToQString(found_.Message));
    if (!isInstruction) {
        caption_->clear();
        commandLine_->clear();
        code_->clear();
        return;
    }
    const TGenRequest& request = found_.Request;
    const TInstrEntry* entry = InstrEntryAt(request.Group, request.Page, request.Entry);
    const TGenResult result = GenerateCode(request);
    caption_->setText(entry != nullptr ? ToQString(entry->Caption).trimmed() : QString());
    commandLine_->setText(ToQString(result.CommandLine));
    code_->setText(ToQString(result.Code));
}

void FindInstructionDialog::showClicked() {
    if (found_.Status == FindStatus::Found) {
        accept();
    }
}
