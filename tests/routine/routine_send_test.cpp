// Sending the routine from the window, compared with what korvane-cli makes of the same file:
// Action Replay codes, hex words and the listing on the clipboard, the binary, the IPS patch and
// the patched image, with the preview "patch --dry-run" shows and what is refused.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "patch_rom_dialog.h"
#include "routine_editor.h"
#include "routine_window.h"

namespace {

// Put on the clipboard before each test. Finding it there afterwards shows that a refused copy
// wrote nothing.
const QString kUntouched = QStringLiteral("the clipboard before");

// The README's first patch: a stand-in image holding the call the hook takes over.
const QByteArray kHook =
    "! Count the calls the game makes from 0x06004010 to its routine at 0x06004800.\n"
    "        .expect 0x06004010, \"B3F6 0009\"  ! bsr 0x6004800; nop\n"
    "        .at     0x06004010\n"
    "        bsr     count_calls     ! the call comes to us now\n"
    "        nop\n"
    "        .at     0x06004F00      ! free space near the end\n"
    "count_calls:\n"
    "        mov.l   #0x0607F000,r1  ! our counter (a pool)\n"
    "        mov.l   @r1,r0\n"
    "        add     #1,r0\n"
    "        bra     0x06004800      ! on to the game's routine\n"
    "        mov.l   r0,@r1          ! in the delay slot\n";

const QByteArray kClear =
    "! korvane: origin 0x06010000\n"
    "hook:   mov.l   #0x06080000,r4  ! a literal pool: the constant goes to the end\n"
    "        bsr     clear\n"
    "        mov     #16,r5          ! runs in the delay slot\n"
    "        rts\n"
    "        nop\n"
    "clear:  mov     #0,r0\n"
    "1:      mov.l   r0,@r4\n"
    "        dt      r5\n"
    "        bf/s    1b\n"
    "        add     #4,r4\n"
    "        rts\n"
    "        nop\n"
    "        .byte   1\n";

QByteArray GameImage() {
    // Seen from base 0x06004000 the image runs up to 0x06005000, so it holds both pieces of kHook:
    // offset 0x010 for the call and 0xF00 for the routine, where the bytes are zero.
    QByteArray image(4096, '\0');
    // Offset 16 is 0x06004010, and B3F6 0009 is what kHook's .expect asks for there. The call goes
    // to 0x06004014 + 0x3F6 x 2 = 0x06004800.
    image[16] = '\xB3';
    image[17] = '\xF6';
    image[18] = '\x00';
    image[19] = '\x09';
    return image;
}

// True only if the file opened and took all the bytes. An existing file is replaced, and it is
// closed again on return, so a window or korvane-cli can read it at once.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file. Tests that compare two
// written files therefore also check that korvane-cli ended with status 0.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct CliRun {
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// korvane-cli run in folder, as a user runs it beside the files.
CliRun RunCli(const QString& folder, const QStringList& arguments) {
    QProcess cli;
    // Lets the arguments be bare file names, so messages begin with "hook.s:6:" and not with the
    // path of a temporary folder.
    cli.setWorkingDirectory(folder);
    // KORVANE_CLI comes from the build and has to be a string literal, as QStringLiteral takes
    // nothing else.
    cli.start(QStringLiteral(KORVANE_CLI), arguments);
    cli.waitForFinished(30000);
    // A crash is reported as -1, so it cannot be taken for the 0 or 1 the tests expect.
    return {cli.readAllStandardOutput(), cli.readAllStandardError(),
            cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1};
}

}  // namespace

// Most tests do the same job twice, once through the routine window and once through korvane-cli
// on the same source, and compare the results byte for byte. Each test has its own folder and
// window, both made in init().
class RoutineSendTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clipboardHoldsWhatKorvaneCliWrites_data();
    void clipboardHoldsWhatKorvaneCliWrites();
    void theBinaryIsKorvaneClisBinary();
    void sendingTakesTheSourceAsItIsNow();
    void nothingIsSentWhileTheRoutineHasProblems();
    void oneImageRefusesASecondPiece();
    void thePatchPreviewIsTheDryRunAndThePatchIsCliPatch_data();
    void thePatchPreviewIsTheDryRunAndThePatchIsCliPatch();
    void aPatchThatCannotBeDoneWritesNothing();
    void anImageChangedSinceThePreviewIsNotWritten();
    void theIpsPatchIsKorvaneClisIpsPatch();

private:
    QString path(const QString& name) const { return files_->filePath(name); }
    void openRoutine(const QString& name, const QByteArray& source);
    // Runs "Patch ROM image..." or "Write IPS patch...", handing its dialog to work once open.
    void runImageDialog(bool ips, const std::function<void(PatchRomDialog*)>& work);

    // Lives as long as the test object, because the environment points to it. files_ is replaced
    // for each test and takes its contents with it.
    QTemporaryDir home_;
    std::unique_ptr<QTemporaryDir> files_;
    std::unique_ptr<RoutineWindow> window_;
};

void RoutineSendTest::initTestCase() {
    QVERIFY(home_.isValid());
    // Done before init() makes the first window, so that no window reads or writes the user's own
    // settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("state"))));
}

void RoutineSendTest::init() {
    files_ = std::make_unique<QTemporaryDir>();
    QVERIFY(files_->isValid());
    window_ = std::make_unique<RoutineWindow>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QGuiApplication::clipboard()->setText(kUntouched);
}

void RoutineSendTest::cleanup() {
    // Some tests change the text in the editor without saving it. Marked as unchanged, it cannot
    // raise a question about saving as the window goes.
    window_->editor()->document()->setModified(false);
    window_.reset();
}

void RoutineSendTest::openRoutine(const QString& name, const QByteArray& source) {
    QVERIFY(WriteBytes(path(name), source));
    QVERIFY(window_->openFile(path(name)));
    // The listing is built a little after the text changes, so the helper waits for it. Tests that
    // call it can then rely on the actions being enabled or disabled for this source.
    QTRY_VERIFY(window_->listingUpToDate());
}

void RoutineSendTest::runImageDialog(bool ips, const std::function<void(PatchRomDialog*)>& work) {
    // The signal brings the dialog before its event loop runs, so work is not called here but from
    // a timer that fires once the loop is going. work is captured by reference, which holds
    // because this function does not return until the dialog has closed.
    const QMetaObject::Connection opened = connect(
        window_.get(), &RoutineWindow::patchDialogOpened, this, [&work](PatchRomDialog* dialog) {
            // A timer of the dialog's own: clang's analyser takes the slot object that
            // QTimer::singleShot hands to Qt for a leak.
            auto* start = new QTimer(dialog);
            start->setSingleShot(true);
            connect(start, &QTimer::timeout, dialog, [dialog, &work] {
                work(dialog);
                // If work leaves the dialog open, as when Apply is refused or was never clicked,
                // it is closed here. Otherwise writeIps() or patchRom() would not return.
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            });
            start->start(0);
        });
    if (ips) {
        window_->writeIps();
    } else {
        window_->patchRom();
    }
    // Without this a second call in the same test would also run the first call's slot, whose
    // reference to work is no longer valid.
    disconnect(opened);
}

void RoutineSendTest::clipboardHoldsWhatKorvaneCliWrites_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("origin");
    // Gives the rows "clear ar", "clear hex" and "clear listing", each pairing a korvane-cli
    // format with the object name of the window's action for it.
    for (const auto& [format, action] :
         {std::pair{"ar", "CopyActionReplayAction"}, std::pair{"hex", "CopyHexAction"},
          std::pair{"listing", "CopyListingAction"}}) {
        QTest::addRow("clear %s", format)
            << kClear << QString::fromLatin1(format) << QString::fromLatin1(action)
            << QStringLiteral("0x06010000");
    }
    // kHook has no "hex" row: it places two pieces, which hex words from one address cannot hold.
    // oneImageRefusesASecondPiece() covers that case.
    QTest::addRow("hook ar") << kHook << QStringLiteral("ar")
                             << QStringLiteral("CopyActionReplayAction")
                             << QStringLiteral("0x06004000");
    QTest::addRow("hook listing") << kHook << QStringLiteral("listing")
                                  << QStringLiteral("CopyListingAction")
                                  << QStringLiteral("0x06004000");
}

void RoutineSendTest::clipboardHoldsWhatKorvaneCliWrites() {
    QFETCH(QByteArray, source);
    QFETCH(QString, format);
    QFETCH(QString, action);
    QFETCH(QString, origin);
    openRoutine(QStringLiteral("routine.s"), source);
    // The origin is passed explicitly, while the window gets nothing but the source, so both must
    // arrive at the same addresses on their own.
    const CliRun cli =
        RunCli(files_->path(), {QStringLiteral("asm"), QStringLiteral("--origin"), origin,
                                QStringLiteral("--format"), format, QStringLiteral("routine.s")});
    QCOMPARE(cli.status, 0);
    auto* send = window_->findChild<QAction*>(action);
    QVERIFY(send != nullptr && send->isEnabled());
    send->trigger();
    // The whole output is compared, down to the line break at the end.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), cli.out);
    QVERIFY(window_->statusLabel()->text().startsWith(QStringLiteral("Copied ")));
}

void RoutineSendTest::theBinaryIsKorvaneClisBinary() {
    openRoutine(QStringLiteral("clear.s"), kClear);
    // Given in advance, so that saveBinary() has a target: the status line below names this file.
    window_->setBinaryPath(path(QStringLiteral("window.bin")));
    window_->saveBinary();
    const CliRun cli =
        RunCli(files_->path(),
               {QStringLiteral("asm"), QStringLiteral("--origin"), QStringLiteral("0x06010000"),
                QStringLiteral("--format"), QStringLiteral("binary"), QStringLiteral("-o"),
                QStringLiteral("cli.bin"), QStringLiteral("clear.s")});
    QCOMPARE(cli.status, 0);
    QCOMPARE(ReadBytes(path(QStringLiteral("window.bin"))),
             ReadBytes(path(QStringLiteral("cli.bin"))));
    // The size is taken from korvane-cli's file, and the message gives the file name without its
    // folder.
    QCOMPARE(window_->statusLabel()->text(),
             QStringLiteral("Wrote %1 bytes to 'window.bin'")
                 .arg(ReadBytes(path(QStringLiteral("cli.bin"))).size()));
    // Never over the routine's own file.
    window_->setBinaryPath(path(QStringLiteral("clear.s")));
    // Queued before saveBinary() is called, because the refusal opens a modal box and the call
    // does not return until that is closed. The source must be unchanged afterwards.
    QTimer::singleShot(0, this, [] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        QApplication::activeModalWidget()->close();
    });
    window_->saveBinary();
    QCOMPARE(ReadBytes(path(QStringLiteral("clear.s"))), kClear);
}

void RoutineSendTest::sendingTakesTheSourceAsItIsNow() {
    window_->editor()->setPlainText(QStringLiteral("\tnop\n"));
    QTRY_VERIFY(window_->listingUpToDate());
    // Changed, and sent before the pause is over: what is sent is the change.
    window_->editor()->setPlainText(QStringLiteral("\tmov #1,r0\n"));
    // Makes sure the test is still inside the pause. If the listing were already rebuilt, the copy
    // below would prove nothing.
    QVERIFY(!window_->listingUpToDate());
    window_->copyActionReplay();
    // E001 is mov #1,r0, the new text and not the nop. The code's address is 0x06004000 with a 1
    // in place of its leading 0.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("16004000 E001\n"));
    QVERIFY(window_->listingUpToDate());
}

void RoutineSendTest::nothingIsSentWhileTheRoutineHasProblems() {
    window_->editor()->setPlainText(QStringLiteral("a:\tbra a\n\tbt a\n"));
    QTRY_VERIFY(window_->listingUpToDate());
    for (const char* name : {"CopyActionReplayAction", "CopyHexAction", "CopyListingAction",
                             "SaveBinaryAction", "WriteIpsAction", "PatchRomAction"}) {
        QVERIFY2(!window_->findChild<QAction*>(QLatin1StringView(name))->isEnabled(), name);
    }
    // Called directly, past the disabled action: the method must refuse on its own and say why.
    window_->copyActionReplay();
    QCOMPARE(QGuiApplication::clipboard()->text(), kUntouched);
    QVERIFY(window_->statusLabel()->text().startsWith(
        QStringLiteral("Nothing is sent while the routine has problems: untitled.s:2: bt in the "
                       "delay slot of bra")));
}

void RoutineSendTest::oneImageRefusesASecondPiece() {
    openRoutine(QStringLiteral("hook.s"), kHook);
    auto* hex = window_->findChild<QAction*>(QStringLiteral("CopyHexAction"));
    auto* binary = window_->findChild<QAction*>(QStringLiteral("SaveBinaryAction"));
    QVERIFY(!hex->isEnabled() && !binary->isEnabled());
    QVERIFY(
        hex->statusTip().contains(QStringLiteral("line 6 places a second piece, at 0x06004F00")));
    QVERIFY(window_->findChild<QAction*>(QStringLiteral("CopyActionReplayAction"))->isEnabled());
    window_->copyHexWords();
    QCOMPARE(QGuiApplication::clipboard()->text(), kUntouched);
    QCOMPARE(window_->statusLabel()->text(),
             QStringLiteral("hook.s:6: .at places a second piece, at 0x06004F00, which one image "
                            "from one address cannot hold"));
    // korvane-cli refuses it the same way.
    const CliRun cli = RunCli(files_->path(), {QStringLiteral("asm"), QStringLiteral("--format"),
                                               QStringLiteral("hex"), QStringLiteral("hook.s")});
    QCOMPARE(cli.status, 1);
    QVERIFY(cli.err.startsWith("hook.s:6: .at places a second piece, at 0x06004F00"));
}

void RoutineSendTest::thePatchPreviewIsTheDryRunAndThePatchIsCliPatch_data() {
    QTest::addColumn<bool>("backup");
    QTest::newRow("with a backup") << true;
    QTest::newRow("without a backup") << false;
}

void RoutineSendTest::thePatchPreviewIsTheDryRunAndThePatchIsCliPatch() {
    QFETCH(bool, backup);
    openRoutine(QStringLiteral("hook.s"), kHook);
    QVERIFY(WriteBytes(path(QStringLiteral("game.bin")), GameImage()));
    // Two equal images, one for the window and one for korvane-cli, so that neither run sees what
    // the other has written.
    QVERIFY(WriteBytes(path(QStringLiteral("cli.bin")), GameImage()));
    const QStringList patchArguments = {QStringLiteral("--base"), QStringLiteral("0x06004000"),
                                        QStringLiteral("--origin"), QStringLiteral("0x06004000")};
    // Has to come before the real patch of cli.bin. After that, the bytes .expect asks for would
    // no longer be there and the dry run would fail.
    const CliRun dryRun =
        RunCli(files_->path(),
               QStringList{QStringLiteral("patch"), QStringLiteral("cli.bin")} + patchArguments +
                   QStringList{QStringLiteral("--dry-run"), QStringLiteral("hook.s")});
    QCOMPARE(dryRun.status, 0);
    QString preview;
    runImageDialog(false, [&](PatchRomDialog* dialog) {
        dialog->setImage(path(QStringLiteral("game.bin")));
        dialog->setBase(0x06004000);
        dialog->findChild<QCheckBox*>(QStringLiteral("Backup"))->setChecked(backup);
        // Read before the click, as this is the text the user agrees to.
        preview = dialog->preview();
        QVERIFY(dialog->ready());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Apply")), Qt::LeftButton);
    });
    QCOMPARE(preview.toUtf8(), dryRun.out);
    const CliRun patched =
        RunCli(files_->path(), QStringList{QStringLiteral("patch"), QStringLiteral("cli.bin")} +
                                   patchArguments + QStringList{QStringLiteral("hook.s")});
    QCOMPARE(patched.status, 0);
    QCOMPARE(ReadBytes(path(QStringLiteral("game.bin"))),
             ReadBytes(path(QStringLiteral("cli.bin"))));
    // Without this, two images that were both left unpatched would also count as equal.
    QVERIFY(ReadBytes(path(QStringLiteral("game.bin"))) != GameImage());
    QCOMPARE(QFile::exists(path(QStringLiteral("game.bin.orig"))), backup);
    if (backup) {
        QCOMPARE(ReadBytes(path(QStringLiteral("game.bin.orig"))), GameImage());
    }
    // 4 bytes replace the call. At 0x06004F00 there are five instructions, 10 bytes, then 2 to
    // align the pool and 4 for the constant: 16, which makes 20 in all.
    QVERIFY(
        window_->statusLabel()->text().startsWith(QStringLiteral("Patched 'game.bin': 20 bytes")));
}

void RoutineSendTest::aPatchThatCannotBeDoneWritesNothing() {
    openRoutine(QStringLiteral("hook.s"), kHook);
    QByteArray patchedOnce = GameImage();
    // B776 is the call as the patch leaves it: 0x06004014 + 0x776 x 2 = 0x06004F00. An image that
    // is already patched thus fails the .expect, which wants B3F6.
    patchedOnce[16] = '\xB7';
    patchedOnce[17] = '\x76';
    QVERIFY(WriteBytes(path(QStringLiteral("game.bin")), patchedOnce));
    const CliRun cli =
        RunCli(files_->path(), {QStringLiteral("patch"), QStringLiteral("game.bin"),
                                QStringLiteral("--base"), QStringLiteral("0x06004000"),
                                QStringLiteral("--origin"), QStringLiteral("0x06004000"),
                                QStringLiteral("--dry-run"), QStringLiteral("hook.s")});
    QCOMPARE(cli.status, 1);
    runImageDialog(false, [&](PatchRomDialog* dialog) {
        dialog->setImage(path(QStringLiteral("game.bin")));
        dialog->setBase(0x06004000);
        QVERIFY(!dialog->ready());
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("Apply"))->isEnabled());
        // The dialog shows the message korvane-cli writes to its error output, without the line
        // break at the end.
        QCOMPARE(dialog->preview().toUtf8() + "\n", cli.err);
        // Below the image, past its end: each said as korvane-cli says it.
        dialog->setBase(0x06005000);
        QVERIFY(dialog->preview().contains(QStringLiteral("stands below --base 0x06005000")));
        dialog->setImage(path(QStringLiteral("nowhere.bin")));
        QVERIFY(dialog->preview().startsWith(QStringLiteral("cannot read '")));
    });
    QCOMPARE(ReadBytes(path(QStringLiteral("game.bin"))), patchedOnce);
    // A refused patch must not leave a backup behind either.
    QVERIFY(!QFile::exists(path(QStringLiteral("game.bin.orig"))));
}

void RoutineSendTest::anImageChangedSinceThePreviewIsNotWritten() {
    openRoutine(QStringLiteral("hook.s"), kHook);
    QVERIFY(WriteBytes(path(QStringLiteral("game.bin")), GameImage()));
    QByteArray changed = GameImage();
    // Offset 0xF00 is 0x06004F00 from this base. No .expect covers it, so it is the comparison
    // with the previewed image that has to notice the change.
    changed[0xF00] = '\x12';  // where the routine goes, changed by another program meanwhile
    runImageDialog(false, [&](PatchRomDialog* dialog) {
        dialog->setImage(path(QStringLiteral("game.bin")));
        dialog->setBase(0x06004000);
        QVERIFY(dialog->ready());
        // Written after the preview was made and before Apply is clicked, which is the gap the
        // test is about.
        QVERIFY(WriteBytes(path(QStringLiteral("game.bin")), changed));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Apply")), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("PatchSummary"))
                    ->text()
                    .startsWith(QStringLiteral("The image changed since it was shown")));
        // The preview has been made again from the changed file: the old word is now 1200, and
        // D102 is the routine's first instruction, which would replace it.
        QVERIFY(dialog->preview().contains(QStringLiteral("06004F00:\t1200\tD102")));
    });
    // The other program's change survives, and nothing of the patch has been written.
    QCOMPARE(ReadBytes(path(QStringLiteral("game.bin"))), changed);
}

void RoutineSendTest::theIpsPatchIsKorvaneClisIpsPatch() {
    openRoutine(QStringLiteral("hook.s"), kHook);
    QVERIFY(WriteBytes(path(QStringLiteral("game.bin")), GameImage()));
    const CliRun cli = RunCli(
        files_->path(),
        {QStringLiteral("patch"), QStringLiteral("game.bin"), QStringLiteral("--base"),
         QStringLiteral("0x06004000"), QStringLiteral("--origin"), QStringLiteral("0x06004000"),
         QStringLiteral("--ips"), QStringLiteral("cli.ips"), QStringLiteral("hook.s")});
    QCOMPARE(cli.status, 0);
    runImageDialog(true, [&](PatchRomDialog* dialog) {
        // The IPS dialog has no backup box, as it does not write to the image.
        QVERIFY(dialog->findChild<QCheckBox*>(QStringLiteral("Backup")) == nullptr);
        dialog->setImage(path(QStringLiteral("game.bin")));
        dialog->setBase(0x06004000);
        dialog->setIpsPath(path(QStringLiteral("window.ips")));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Apply")), Qt::LeftButton);
    });
    QCOMPARE(ReadBytes(path(QStringLiteral("window.ips"))),
             ReadBytes(path(QStringLiteral("cli.ips"))));
    // An IPS file begins with these five letters. The check also rules out that the two files were
    // equal because both were empty.
    QVERIFY(ReadBytes(path(QStringLiteral("window.ips"))).startsWith("PATCH"));
    QCOMPARE(ReadBytes(path(QStringLiteral("game.bin"))), GameImage());  // left as it is
    QCOMPARE(window_->statusLabel()->text(),
             QStringLiteral("Wrote the IPS patch 'window.ips' against 'game.bin'"));
}

// Supplies main() with a QApplication, which the windows and the clipboard need, and runs init()
// and cleanup() around each test and each data row.
QTEST_MAIN(RoutineSendTest)
#include "routine_send_test.moc"
