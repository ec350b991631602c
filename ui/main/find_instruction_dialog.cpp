#include "find_instruction_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>

#include "code_generator.h"
#include "enter_presses_button.h"
#include "field_rules.h"
#include "form_completions.h"
#include "hex_text.h"
#include "instr_catalog.h"
#include "qt_text.h"

namespace {

constexpr int kInputWidth = 280;  // room for the longest command line the catalogue writes
constexpr int kPcDigits = 8;
constexpr int kMessageLines = 3;

// The reason as it fits the dialog: no word wider than a line and no more text than its lines
// hold, cut in the middle where it would not fit. The parts of the input it quotes can be as
// long as the input.
QString FittedMessage(const QString& message, const QFontMetrics& metrics, int width) {
    QStringList words = message.split(QLatin1Char(' '));
    for (QString& word : words) {
        word = metrics.elidedText(word, Qt::ElideMiddle, width);
    }
    // Wrapping leaves the end of each line empty; two thirds of the room is what lines hold
    // for sure.
    return metrics.elidedText(words.join(QLatin1Char(' ')), Qt::ElideMiddle,
                              kMessageLines * width * 2 / 3);
}

QLabel* ValueLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Why the window's PC fields cannot hold the address an input gave, or nothing when they can:
// their high digits are fixed, and the low ones are repaired into a range of their own.
QString AddressOutOfWindow(const FoundInstruction& found, std::uint32_t windowPc) {
    if (!found.Address) {
        return {};
    }
    const TGenRequest& request = found.Request;
    const std::string highText = PcFieldsOf(windowPc).High;
    if (request.PcHighText == highText && NormalizePcLow(request.PcLowText) == request.PcLowText) {
        return {};
    }
    const std::uint32_t lowest = PcOfFields(highText, "00000");
    const std::uint32_t highest = PcOfFields(highText, "FFFFF");
    return QStringLiteral("the code is read at 0x%1, but the window's PC stays within 0x%2..0x%3")
        .arg(ToQString(FormatHex(static_cast<std::int32_t>(*found.Address), kPcDigits)),
             ToQString(FormatHex(static_cast<std::int32_t>(lowest), kPcDigits)),
             ToQString(FormatHex(static_cast<std::int32_t>(highest), kPcDigits)));
}

}  // namespace

FindInstructionDialog::FindInstructionDialog(std::uint32_t pc, const QString& text, QWidget* parent)
    : QDialog(parent), pc_(pc) {
    setObjectName(QStringLiteral("FindInstruction"));
    setWindowTitle(QStringLiteral("Find instruction"));
    if (parent != nullptr) {
        setFont(parent->font());  // a window of its own does not inherit the font
    }
    createControls();
    createFormList();
    input_->setText(text);
    input_->selectAll();
    inputChanged();
}

void FindInstructionDialog::createControls() {
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("FindInput"));
    // Short enough to show whole; a row of the log reads as a line of assembler and needs no
    // example of its own.
    input_->setPlaceholderText(QStringLiteral("8D80, bra 0x06005002 or 16004012 8D80"));
    input_->setMinimumWidth(kInputWidth);
    auto* prompt = new QLabel(QStringLiteral("&Code (hex) or line of assembler:"), this);
    prompt->setBuddy(input_);

    pcLabel_ = ValueLabel(QStringLiteral("FindPc"), this);
    caption_ = ValueLabel(QStringLiteral("FindCaption"), this);
    commandLine_ = ValueLabel(QStringLiteral("FindCommandLine"), this);
    code_ = ValueLabel(QStringLiteral("FindCode"), this);
    auto* values = new QFormLayout;
    valueRows_ = {{QStringLiteral("PC address (hex):"), pcLabel_},
                  {QStringLiteral("Instruction:"), caption_},
                  {QStringLiteral("Command line:"), commandLine_},
                  {QStringLiteral("Code (hex):"), code_}};
    for (const auto& [caption, value] : valueRows_) {
        values->addRow(caption, value);  // the caption's label has the value as its buddy
    }

    message_ = ValueLabel(QStringLiteral("FindMessage"), this);
    // The reason has lines of its own and the width the other controls give the dialog: the
    // dialog neither jumps nor grows while the user types.
    message_->setWordWrap(true);
    const QFontMetrics metrics = message_->fontMetrics();
    message_->setFixedHeight(
        std::max(kMessageLines * metrics.lineSpacing(),
                 metrics.height() + (kMessageLines - 1) * metrics.lineSpacing()));
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* buttons = new QDialogButtonBox(this);
    show_ = buttons->addButton(QStringLiteral("Show"), QDialogButtonBox::AcceptRole);
    show_->setObjectName(QStringLiteral("FindShow"));
    show_->setDefault(true);
    insert_ =
        buttons->addButton(QStringLiteral("&Insert into routine"), QDialogButtonBox::ActionRole);
    insert_->setObjectName(QStringLiteral("FindInsert"));
    insert_->setAutoDefault(false);
    connect(insert_, &QPushButton::clicked, this, [this] {
        if (show_->isEnabled()) {
            insertWanted_ = true;
            accept();
        }
    });
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("FindCancel"));
    cancel->setAutoDefault(false);
    MakeEnterPressButton(cancel);  // not "Show", the default button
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

void FindInstructionDialog::createFormList() {
    forms_ = new QStringListModel(this);
    formList_ = new QCompleter(forms_, input_);
    formList_->setWidget(input_);
    formList_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    formList_->setCaseSensitivity(Qt::CaseInsensitive);
    formList_->popup()->setFont(font());
    formList_->popup()->setAccessibleName(QStringLiteral("Instruction forms"));
    connect(formList_, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& form) { input_->setText(form); });
}

bool FindInstructionDialog::listForms() {
    // The start of a name: one word, and not a whole line such as "nop".
    const QString word = input_->text().trimmed();
    const bool oneWord =
        !word.isEmpty() && std::none_of(word.cbegin(), word.cend(),
                                        [](QChar character) { return character.isSpace(); });
    const QStringList forms =
        oneWord && found_.Status != FindStatus::Found ? FormsNamedFrom(word) : QStringList();
    if (forms.isEmpty()) {
        formList_->popup()->hide();
        return false;
    }
    forms_->setStringList(forms);
    if (isVisible()) {  // not yet while the dialog opens with the line it had last time
        formList_->complete();
    }
    return true;
}

QString FindInstructionDialog::text() const {
    return input_->text();
}

void FindInstructionDialog::inputChanged() {
    found_ = FindInstruction(ToStdString(input_->text()), pc_);
    pcLabel_->setText(
        ToQString(FormatHex(static_cast<std::int32_t>(found_.Address.value_or(pc_)), kPcDigits)));
    const bool isInstruction = found_.Status == FindStatus::Found;
    const QString outOfWindow = isInstruction ? AddressOutOfWindow(found_, pc_) : QString();
    show_->setEnabled(isInstruction && outOfWindow.isEmpty());
    insert_->setEnabled(show_->isEnabled());
    QString message = outOfWindow.isEmpty() ? ToQString(found_.Message) : outOfWindow;
    if (listForms() && found_.Status == FindStatus::Refused) {
        message = QStringLiteral(
            "the start of an instruction: pick its form from the list, or go "
            "on typing");
    }
    message_->setText(FittedMessage(message, message_->fontMetrics(), input_->width()));
    // Screen readers tell a new description of the control with the focus, the line typed in,
    // as it changes.
    input_->setAccessibleDescription(message);
    // A word that is a code and the start of an instruction's name shows the code's reading
    // with the message, and is taken for neither.
    if (!isInstruction && found_.Status != FindStatus::CodeOrName) {
        caption_->clear();
        commandLine_->clear();
        code_->clear();
    } else {
        const TGenRequest& request = found_.Request;
        const TInstrEntry* entry = InstrEntryAt(request.Group, request.Page, request.Entry);
        const TGenResult result = GenerateCode(request);
        caption_->setText(entry != nullptr ? ToQString(entry->Caption).trimmed() : QString());
        commandLine_->setText(ToQString(result.CommandLine));
        code_->setText(ToQString(result.Code));
    }
    // Screen readers read each value with its caption, as it stands beside it.
    for (const auto& [caption, value] : valueRows_) {
        value->setAccessibleName(value->text().isEmpty()
                                     ? caption
                                     : QStringLiteral("%1 %2").arg(caption, value->text()));
    }
}

void FindInstructionDialog::showClicked() {
    if (show_->isEnabled()) {
        accept();
    }
}
