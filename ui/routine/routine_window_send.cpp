// Sending the routine where it goes, each the way korvane-cli makes it: Action Replay codes,
// hex words and the listing on the clipboard, a binary image, an IPS patch, a patched image.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "file_outcome_text.h"
#include "file_writer.h"
#include "patch_rom_dialog.h"
#include "qt_text.h"
#include "routine_output.h"
#include "routine_window.h"

namespace {

// Encodes the path as Qt's own file functions do, so that a name with letters outside ASCII
// reaches the same file.
std::string FileSystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// Fills the menu and the two lists that updateSendActions() later walks: sendActions_ takes each
// action made here, oneImageActions_ those that need the routine in one piece.
void RoutineWindow::createSendMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Send"));
    const auto add = [this, menu](const QString& text, const char* name, const QKeySequence& keys,
                                  void (RoutineWindow::*send)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1StringView(name));
        action->setShortcut(keys);
        // The window holds the action too, so its shortcut does not hang on the menu alone.
        addAction(action);
        connect(action, &QAction::triggered, this, send);
        sendActions_.push_back(action);
        // Returned for the callers that list the action a second time, in oneImageActions_.
        return action;
    };
    add(QStringLiteral("Copy as Action &Replay codes"), "CopyActionReplayAction",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &RoutineWindow::copyActionReplay);
    oneImageActions_.push_back(add(QStringLiteral("Copy as &hex words"), "CopyHexAction",
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H),
                                   &RoutineWindow::copyHexWords));
    add(QStringLiteral("Copy &listing"), "CopyListingAction",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), &RoutineWindow::copyListing);
    menu->addSeparator();
    oneImageActions_.push_back(
        add(QStringLiteral("Save &binary..."), "SaveBinaryAction", {}, &RoutineWindow::saveBinary));
    add(QStringLiteral("Write &IPS patch..."), "WriteIpsAction", {}, &RoutineWindow::writeIps);
    add(QStringLiteral("&Patch ROM image..."), "PatchRomAction", {}, &RoutineWindow::patchRom);
}

// The order of the two loops matters: the one-image actions stand in both lists, and the second
// loop narrows what the first one set.
void RoutineWindow::updateSendActions(const RoutineBuild& build) {
    const bool clean = build.Clean();
    for (QAction* action : sendActions_) {
        action->setEnabled(clean);
    }
    const RoutinePiece* outside = PieceOutsideOneImage(build.Routine);
    for (QAction* action : oneImageActions_) {
        action->setEnabled(clean && outside == nullptr);
        // An empty tip clears the reason left by an earlier build once the routine fits one image
        // again.
        action->setStatusTip(outside == nullptr
                                 ? QString()
                                 : QStringLiteral("The routine's .at on line %1 places a second "
                                                  "piece, at %2: hex words and a binary image "
                                                  "hold one piece from one address")
                                       .arg(outside->Line)
                                       .arg(ToQString(AddressText(outside->Address))));
    }
}

// The gate each send passes through. It tests the build that currentBuild() gives at this moment
// and does not lean on the actions' enabled state. A null result means that the reason already
// stands in the status line, so callers just return.
std::shared_ptr<const RoutineBuild> RoutineWindow::cleanBuild(bool oneImage) {
    std::shared_ptr<const RoutineBuild> build = currentBuild();
    if (!build->Clean()) {
        status_->setText(QStringLiteral("Nothing is sent while the routine has problems: %1")
                             .arg(ToQString(build->Problems.front().Text)));
        QApplication::beep();
        return nullptr;
    }
    // With oneImage false a second piece is let through, as Action Replay codes, the listing and
    // the image patches do not ask for a single run of bytes.
    if (const RoutinePiece* outside = PieceOutsideOneImage(build->Routine);
        oneImage && outside != nullptr) {
        status_->setText(QStringLiteral("%1:%2: .at places a second piece, at %3, which one image "
                                        "from one address cannot hold")
                             .arg(ToQString(build->Name))
                             .arg(outside->Line)
                             .arg(ToQString(AddressText(outside->Address))));
        QApplication::beep();
        return nullptr;
    }
    return build;
}

// The second argument completes the sentence "Copied ..." in the status line, so it starts in
// lower case or with a count.
void RoutineWindow::copyText(const std::string& text, const QString& what) {
    QGuiApplication::clipboard()->setText(ToQString(text));
    status_->setText(QStringLiteral("Copied %1").arg(what));
}

void RoutineWindow::copyActionReplay() {
    if (const auto build = cleanBuild(false)) {
        const std::string codes = RoutineActionReplayText(build->Routine);
        // Counts line ends, not lines: "a\nb\n" gives 2, and a last line without its newline would
        // not be counted.
        const auto lines = std::count(codes.begin(), codes.end(), '\n');
        copyText(codes, lines == 1 ? QStringLiteral("1 Action Replay code")
                                   : QStringLiteral("%1 Action Replay codes").arg(lines));
    }
}

// Words without addresses can only stand for one unbroken run, hence the stricter
// cleanBuild(true). The count again relies on a newline after each word.
void RoutineWindow::copyHexWords() {
    if (const auto build = cleanBuild(true)) {
        const std::string words = RoutineHexText(build->Routine);
        copyText(words,
                 QStringLiteral("%1 hex words").arg(std::count(words.begin(), words.end(), '\n')));
    }
}

void RoutineWindow::copyListing() {
    if (const auto build = cleanBuild(false)) {
        copyText(RoutineListingText(build->Routine), QStringLiteral("the listing"));
    }
}

// The order is build, path, check against the source, write; a failure at any step returns before
// the status line claims a written file.
void RoutineWindow::saveBinary() {
    const auto build = cleanBuild(true);
    if (!build) {
        return;
    }
    // An untitled routine has no folder of its own, so its placeholder name resolves against the
    // current directory. completeBaseName() drops only the last suffix: "boot.v2.asm" suggests
    // "boot.v2.bin".
    const QFileInfo source(path_.isEmpty() ? QString::fromLatin1(kUntitledName) : path_);
    const QString start =
        source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral(".bin"));
    // A binaryPath_ that is already set skips the dialog, and with it the dialog's question about
    // replacing a file.
    const QString path =
        binaryPath_.isEmpty()
            ? QFileDialog::getSaveFileName(this, QStringLiteral("Save binary"), start,
                                           QStringLiteral("Binary images (*.bin);;All files (*)"))
            : binaryPath_;
    // The file dialog returns an empty path when it is cancelled, which is no error and needs no
    // message.
    if (path.isEmpty()) {
        return;
    }
    // Comparing QFileInfo objects compares the files' locations and not the text, so another
    // spelling of the same path is caught too. Without this the binary would replace the source
    // the user is editing.
    if (!path_.isEmpty() && QFileInfo(path) == QFileInfo(path_)) {
        QMessageBox::warning(this, QStringLiteral("Routine"),
                             QStringLiteral("The binary cannot be written over the routine's own "
                                            "file."));
        return;
    }
    // The bytes are viewed in place and not copied; the shared build held above keeps them alive
    // until the write is over.
    const std::vector<std::uint8_t>& bytes = build->Routine.Bytes;
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A text comes back only when the write failed; no value means success.
    if (const auto reason = FileOutcomeText(WriteWholeFile(FileSystemPath(path), content))) {
        QMessageBox::warning(this, QStringLiteral("Routine"),
                             QStringLiteral("Cannot write '%1': %2.")
                                 .arg(QFileInfo(path).fileName(), ToQString(*reason)));
        return;
    }
    status_->setText(
        QStringLiteral("Wrote %1 bytes to '%2'").arg(bytes.size()).arg(QFileInfo(path).fileName()));
}

void RoutineWindow::writeIps() {
    sendToImage(true);
}

void RoutineWindow::patchRom() {
    sendToImage(false);
}

// Both image commands run through here and differ only in the dialog's mode. The dialog does the
// work and words the result, while this method carries the image and base from one opening to the
// next.
void RoutineWindow::sendToImage(bool ips) {
    const auto build = cleanBuild(false);
    if (!build) {
        return;
    }
    PatchRomDialog dialog(ips ? PatchRomDialog::Mode::Ips : PatchRomDialog::Mode::Patch, build,
                          this);
    // defaultOrigin_() is asked only until a dialog has been closed once; from then on the base it
    // was left with is used, a base of zero included, since the test is for presence and not for
    // value.
    dialog.setBase(imageBase_ ? *imageBase_ : defaultOrigin_());
    if (!imagePath_.isEmpty()) {
        dialog.setImage(imagePath_);
    }
    // Must come before exec(), which does not return until the dialog closes; a listener could not
    // reach the open dialog afterwards.
    emit patchDialogOpened(&dialog);
    const bool done = dialog.exec() == QDialog::Accepted;
    // Kept after a cancel too, so an image picked once need not be picked again. The dialog is a
    // local, so its values are taken before it goes.
    imagePath_ = dialog.image();
    imageBase_ = dialog.base();
    if (done) {
        status_->setText(dialog.outcome());
    }
}
