#include "patch_rom_dialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "file_outcome_text.h"
#include "file_writer.h"
#include "message_text.h"
#include "qt_text.h"
#include "rom_patch.h"
#include "rom_patch_steps.h"
#include "routine_origin.h"

namespace {

constexpr int kRefreshPause = 200;

std::string FileSystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString HexText(std::uint32_t value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// The routine's change to the held image at path, as the dialog's fields ask for it.
RomPatch PatchImage(const AssembledRoutine& routine, const std::string& path, std::uint32_t base,
                    bool grow, const HeldFile& rom) {
    RomPatchRequest request;
    request.Base = base;
    request.Name = path;
    request.Grow = grow;
    request.MaxBytes = MaxPatchedRomBytes;
    return PatchHeldRom(routine, request, rom);
}

}  // namespace

PatchRomDialog::PatchRomDialog(Mode mode, std::shared_ptr<const RoutineBuild> build,
                               QWidget* parent)
    : QDialog(parent), mode_(mode), build_(std::move(build)) {
    setObjectName(mode_ == Mode::Patch ? QStringLiteral("PatchRomDialog")
                                       : QStringLiteral("IpsPatchDialog"));
    setWindowTitle(mode_ == Mode::Patch ? QStringLiteral("Patch ROM image")
                                        : QStringLiteral("Write IPS patch"));
    refresh_.setSingleShot(true);
    refresh_.setInterval(kRefreshPause);
    connect(&refresh_, &QTimer::timeout, this, &PatchRomDialog::refresh);
    createControls();
    resize(760, 460);
    refresh();
}

void PatchRomDialog::createControls() {
    auto* form = new QFormLayout;
    image_ = new QLineEdit(this);
    image_->setObjectName(QStringLiteral("ImagePath"));
    image_->setAccessibleName(QStringLiteral("ROM image"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("BrowseImage"));
    browse->setAccessibleName(QStringLiteral("Browse for the ROM image"));
    browse->setAutoDefault(false);
    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(image_, 1);
    imageRow->addWidget(browse);
    form->addRow(QStringLiteral("&Image:"), imageRow);
    static_cast<QLabel*>(form->labelForField(imageRow))->setBuddy(image_);
    baseField_ = new QLineEdit(HexText(base_), this);
    baseField_->setObjectName(QStringLiteral("Base"));
    baseField_->setAccessibleName(QStringLiteral("Base"));
    baseField_->setAccessibleDescription(
        QStringLiteral("The address of the image's first byte, in hex"));
    baseField_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(0[xX])?[0-9A-Fa-f]{0,8}")), baseField_));
    form->addRow(QStringLiteral("&Base (hex):"), baseField_);
    if (mode_ == Mode::Patch) {
        backup_ = new QCheckBox(QStringLiteral("&Keep the image as it was in IMAGE.orig"), this);
        backup_->setObjectName(QStringLiteral("Backup"));
        backup_->setChecked(true);
        form->addRow(QString(), backup_);
    }
    grow_ = new QCheckBox(QStringLiteral("&Grow the image where the routine passes its end"), this);
    grow_->setObjectName(QStringLiteral("Grow"));
    form->addRow(QString(), grow_);

    auto* previewLabel =
        new QLabel(QStringLiteral("&What changes (address, before, after, line):"), this);
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("Preview"));
    preview_->setAccessibleName(QStringLiteral("Preview"));
    preview_->setReadOnly(true);
    preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    preview_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    previewLabel->setBuddy(preview_);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("PatchSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(this);
    apply_ = buttons->addButton(
        mode_ == Mode::Patch ? QStringLiteral("&Patch") : QStringLiteral("&Write IPS patch..."),
        QDialogButtonBox::AcceptRole);
    apply_->setObjectName(QStringLiteral("Apply"));
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(apply_, &QPushButton::clicked, this, &PatchRomDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &PatchRomDialog::browse);
    connect(image_, &QLineEdit::textEdited, &refresh_, qOverload<>(&QTimer::start));
    connect(baseField_, &QLineEdit::textEdited, this, [this] {
        const std::optional<std::uint32_t> base = ReadOriginField(ToStdString(baseField_->text()));
        baseValid_ = base.has_value();
        if (base) {
            base_ = *base;
        }
        refresh_.start();
    });
    connect(grow_, &QCheckBox::toggled, this, &PatchRomDialog::refresh);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(previewLabel);
    layout->addWidget(preview_, 1);
    layout->addWidget(summary_);
    layout->addWidget(buttons);
    setTabOrder(image_, browse);
    setTabOrder(browse, baseField_);
}

void PatchRomDialog::setImage(const QString& path) {
    image_->setText(path);
    refresh();
}

void PatchRomDialog::setBase(std::uint32_t base) {
    base_ = base;
    baseValid_ = true;
    baseField_->setText(HexText(base));
    refresh();
}

QString PatchRomDialog::image() const {
    return image_->text();
}

bool PatchRomDialog::backup() const {
    return backup_ != nullptr && backup_->isChecked();
}

bool PatchRomDialog::grow() const {
    return grow_->isChecked();
}

QString PatchRomDialog::preview() const {
    return preview_->toPlainText();
}

void PatchRomDialog::browse() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("ROM image"), QFileInfo(image()).absolutePath(),
        QStringLiteral("ROM images (*.bin *.iso *.32x *.img *.rom);;All files (*)"));
    if (!path.isEmpty()) {
        setImage(path);
    }
}

QStringList PatchRomDialog::problemsOf(const RomPatch& patch) const {
    QStringList problems;
    for (const PatchProblem& problem : patch.Problems) {
        problems << (problem.Line == 0 ? ToQString(problem.Message)
                                       : QStringLiteral("%1:%2: %3")
                                             .arg(ToQString(problem.File))
                                             .arg(problem.Line)
                                             .arg(ToQString(problem.Message)));
    }
    return problems;
}

void PatchRomDialog::showProblems(const QStringList& problems) {
    ready_ = false;
    shown_.clear();
    preview_->setPlainText(problems.join(QLatin1Char('\n')));
    summary_->setText(problems.size() == 1
                          ? QStringLiteral("Nothing can be written: see the problem above.")
                          : QStringLiteral("Nothing can be written: see the %1 problems above.")
                                .arg(problems.size()));
    apply_->setEnabled(false);
    QAccessibleEvent told(summary_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&told);
}

void PatchRomDialog::refresh() {
    refresh_.stop();
    if (!build_->Clean()) {
        QStringList problems;
        for (const RoutineProblem& problem : build_->Problems) {
            problems << ToQString(problem.Text);
        }
        showProblems(problems);
        return;
    }
    if (image().isEmpty()) {
        showProblems({QStringLiteral("Choose the image the routine goes into.")});
        return;
    }
    if (!baseValid_) {
        showProblems(
            {QStringLiteral("The base is the address of the image's first byte, in hex "
                            "and even.")});
        return;
    }
    const std::string path = FileSystemPath(image());
    OpenedRom opened = OpenRomForPatch(path);
    if (!opened.Rom) {
        showProblems({ToQString(opened.Failure)});
        return;
    }
    const RomPatch patch = PatchImage(build_->Routine, path, base_, grow(), *opened.Rom);
    if (patch.ReadError != 0) {
        showProblems({ToQString(RomReadFailure(path, patch.ReadError))});
        return;
    }
    if (!patch.Problems.empty()) {
        showProblems(problemsOf(patch));
        return;
    }
    if (mode_ == Mode::Ips) {
        const RomIps ips = MakeRomIps(patch, *opened.Rom, path);
        if (!ips.Failure.empty()) {
            showProblems({ToQString(ips.Failure)});
            return;
        }
    }
    shown_ = ToQString(PatchListingText(build_->Routine, base_, patch));
    QString text = shown_;
    if (!opened.Notice.empty()) {
        text.prepend(ToQString(opened.Notice) + QLatin1Char('\n'));
    }
    preview_->setPlainText(text);
    std::size_t bytes = 0;
    for (const PatchRun& run : patch.Runs) {
        bytes += run.Bytes.size();
    }
    summary_->setText(QStringLiteral("%1 bytes change in %2%3.")
                          .arg(QString::number(bytes), QFileInfo(image()).fileName(),
                               patch.NewSize > patch.OldSize
                                   ? QStringLiteral(", which grows from %1 to %2 bytes")
                                         .arg(patch.OldSize)
                                         .arg(patch.NewSize)
                                   : QString()));
    ready_ = true;
    apply_->setEnabled(true);
}

void PatchRomDialog::apply() {
    if (refresh_.isActive()) {
        // A field changed and the preview does not show it yet: it is shown first, and the
        // user presses again once it is what they want.
        refresh();
        return;
    }
    if (!ready_) {
        return;
    }
    if (mode_ == Mode::Patch) {
        patchImage();
    } else {
        writeIps();
    }
}

void PatchRomDialog::patchImage() {
    const std::string path = FileSystemPath(image());
    OpenedRom opened = OpenRomForPatch(path);
    if (!opened.Rom) {
        showProblems({ToQString(opened.Failure)});
        return;
    }
    TidyPatchOutputs(path, {});
    const RomPatch patch = PatchImage(build_->Routine, path, base_, grow(), *opened.Rom);
    if (patch.ReadError != 0 || !patch.Problems.empty() ||
        ToQString(PatchListingText(build_->Routine, base_, patch)) != shown_) {
        // The image is not the one the preview showed any more: show it as it is now.
        opened.Rom.reset();
        refresh();
        summary_->setText(QStringLiteral("The image changed since it was shown, and nothing was "
                                         "written: look at it again. ") +
                          summary_->text());
        return;
    }
    if (backup()) {
        if (const auto failure = KeepRomBackup(*opened.Rom, path)) {
            showProblems({ToQString(*failure)});
            return;
        }
    }
    if (const auto failure = WriteRomPatch(*opened.Rom, patch, path, false)) {
        showProblems({ToQString(*failure)});
        return;
    }
    std::size_t bytes = 0;
    for (const PatchRun& run : patch.Runs) {
        bytes += run.Bytes.size();
    }
    outcome_ = QStringLiteral("Patched '%1': %2 bytes written%3")
                   .arg(QFileInfo(image()).fileName())
                   .arg(bytes)
                   .arg(backup() ? QStringLiteral(", the original kept in '%1.orig'")
                                       .arg(QFileInfo(image()).fileName())
                                 : QString());
    accept();
}

void PatchRomDialog::writeIps() {
    QString output = ipsPath_;
    if (output.isEmpty()) {
        const QFileInfo rom(image());
        output = QFileDialog::getSaveFileName(
            this, QStringLiteral("Write IPS patch"),
            rom.absoluteDir().filePath(rom.completeBaseName() + QStringLiteral(".ips")),
            QStringLiteral("IPS patches (*.ips);;All files (*)"));
        if (output.isEmpty()) {
            return;
        }
    }
    if (QFileInfo(output) == QFileInfo(image())) {
        showProblems({QStringLiteral("The IPS patch cannot be written over the image itself.")});
        return;
    }
    const std::string path = FileSystemPath(image());
    OpenedRom opened = OpenRomForPatch(path);
    if (!opened.Rom) {
        showProblems({ToQString(opened.Failure)});
        return;
    }
    const std::string ipsPath = FileSystemPath(output);
    TidyPatchOutputs(path, ipsPath);
    const RomPatch patch = PatchImage(build_->Routine, path, base_, grow(), *opened.Rom);
    if (patch.ReadError != 0) {
        showProblems({ToQString(RomReadFailure(path, patch.ReadError))});
        return;
    }
    if (!patch.Problems.empty()) {
        showProblems(problemsOf(patch));
        return;
    }
    const RomIps ips = MakeRomIps(patch, *opened.Rom, path);
    if (!ips.Failure.empty()) {
        showProblems({ToQString(ips.Failure)});
        return;
    }
    if (const auto reason = FileOutcomeText(WriteWholeFile(ipsPath, ips.Bytes))) {
        showProblems({ToQString("cannot write " + QuoteText(ipsPath) + ": " + *reason)});
        return;
    }
    outcome_ = QStringLiteral("Wrote the IPS patch '%1' against '%2'")
                   .arg(QFileInfo(output).fileName(), QFileInfo(image()).fileName());
    accept();
}
