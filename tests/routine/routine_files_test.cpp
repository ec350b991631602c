// The routine window's file through the real window: open and save, the origin remark, changes
// not saved, Save as, a dropped file, recent files, and the window's place in the settings file
// beside the main window's settings.

#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "routine_editor.h"
#include "routine_window.h"

namespace {

// Works a shown RoutineWindow with real keys, clicks and drop events, then compares the editor,
// the title and the exact bytes on disk. Before each test init makes new temporary folders, points
// the XDG variables at them and only then builds the window, so settings and lists start empty. A
// modal dialog holds up the call that opens it, so a test must set AnswerNextDialog going before
// that call. Replacing the window with newWindow stands for the next run of the program.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so a comparison with expected bytes fails instead
// of stopping the run.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs answer on the next modal dialog once it shows, from the event loop of the call that
// opens it.
void AnswerNextDialog(std::function<void(QWidget*)> answer) {
    // The timer has no parent and deletes itself once it has answered. Until a modal dialog shows
    // it goes on polling, so one set without a dialog to come would answer a later one.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        // Stopped before the answer runs, as the answer may process events and the timer must not
        // fire a second time. It is deleted later, not at once, because this code runs inside the
        // timer's own signal.
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start();
}

void ClickButton(QWidget* dialog, QMessageBox::StandardButton which) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    // A failed QVERIFY returns from this function alone; the test that opened the dialog goes on
    // from its own call.
    QVERIFY(box != nullptr);
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

}  // namespace

// QTest runs the private slots as tests, with init and cleanup around each one and around each row
// of a _data slot. A slot whose name ends in _data only fills the table for the slot it is named
// after.
class RoutineFilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void openingShowsTheRoutineItsNameAndOrigin();
    void savingWritesEveryByteAsItWasRead_data();
    void savingWritesEveryByteAsItWasRead();
    void savingKeepsTheOriginInTheFile();
    void theOriginFieldWritesTheRemarkAsOneStep();
    void closingWithChangesAsksFirst();
    void saveAsAsksForTheFile();
    void aDroppedFileOpens();
    void recentFilesOpenAgain();
    void aFileThatCannotBeOpenedIsSaid_data();
    void aFileThatCannotBeOpenedIsSaid();
    void theWindowKeepsItsPlaceBesideTheSettings();
    void aMaximisedWindowKeepsTheUnmaximisedPlace();

private:
    QString path(const QString& name) const { return files_->filePath(name); }
    std::unique_ptr<RoutineWindow> newWindow();

    // The folders are declared before the window, so the window is destroyed first and its files
    // are still there while it goes. Each folder is removed from disk with its object.
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> state_;
    std::unique_ptr<QTemporaryDir> files_;
    std::unique_ptr<RoutineWindow> window_;
};

void RoutineFilesTest::init() {
    config_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<QTemporaryDir>();
    files_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid() && state_->isValid() && files_->isValid());
    // Set before the window is built, so that it finds the test's folders and not those of the
    // person running the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state_->path()));
    window_ = newWindow();
}

void RoutineFilesTest::cleanup() {
    // The window is null when newWindow gave up. Otherwise the mark of unsaved changes is taken
    // off, whatever the test typed.
    if (window_) {
        window_->editor()->document()->setModified(false);
    }
    window_.reset();
}

// Returns null if the window does not show in time. QVERIFY cannot be used here, since it leaves
// with a bare return and this function returns a value.
std::unique_ptr<RoutineWindow> RoutineFilesTest::newWindow() {
    auto window = std::make_unique<RoutineWindow>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return nullptr;
    }
    return window;
}

void RoutineFilesTest::openingShowsTheRoutineItsNameAndOrigin() {
    QVERIFY(WriteBytes(path(QStringLiteral("hook.s")),
                       "! korvane: origin 0x06010000\r\n\tmov #1,r0\r\n\trts\r\n\tnop\r\n"));
    QVERIFY(window_->openFile(path(QStringLiteral("hook.s"))));
    QCOMPARE(window_->editor()->toPlainText(),
             QStringLiteral("! korvane: origin 0x06010000\n\tmov #1,r0\n\trts\n\tnop\n"));
    QCOMPARE(window_->originField()->text(), QStringLiteral("06010000"));
    QCOMPARE(window_->origin(), 0x06010000U);
    QCOMPARE(window_->fileName(), QStringLiteral("hook.s"));
    QVERIFY(!window_->isWindowModified());
    // The listing is made after the file is opened, not within openFile, so the test lets events
    // run until it has caught up. The title's verdict depends on it.
    QTRY_VERIFY(window_->listingUpToDate());
    // The [*] is Qt's place for the mark of changes; windowTitle gives it back as it was set.
    QCOMPARE(window_->windowTitle(), QStringLiteral("hook.s[*] - Routine - assembles cleanly"));
    QTest::keyClicks(window_->editor(), QStringLiteral("x"));
    QVERIFY(window_->isWindowModified());
    // The messages name the file, as korvane-cli names it when run beside it.
    QTRY_VERIFY(window_->listingUpToDate());
    QVERIFY(window_->shownBuild()->Problems.front().Text.starts_with("hook.s:1: "));
}

void RoutineFilesTest::savingWritesEveryByteAsItWasRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Each row has the remark already, because saving adds one to a file without it and the bytes
    // would then differ.
    const QByteArray remark = "! korvane: origin 0x06004000";
    QTest::newRow("lf") << remark + "\n\tnop\n";
    // The last line holds only a tab, which shows that blanks at a line's end are kept.
    QTest::newRow("crlf") << remark + "\r\n\tnop\r\n\t\r\n";
    QTest::newRow("cr") << remark + "\r\tnop\r";
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + remark + "\n\tnop ! \xE3\x82\xAB\n";
    QTest::newRow("shift jis remark") << remark + "\r\n\tnop ! \x83\x4A\x83\x45\r\n";
    QTest::newRow("no last line end") << remark + "\n\tnop";
}

void RoutineFilesTest::savingWritesEveryByteAsItWasRead() {
    QFETCH(QByteArray, bytes);
    const QString file = path(QStringLiteral("kept.s"));
    QVERIFY(WriteBytes(file, bytes));
    QVERIFY(window_->openFile(file));
    // Saved with no edit at all, so any difference comes from reading and writing alone.
    QVERIFY(window_->save());
    QCOMPARE(ReadBytes(file), bytes);
    // A line added takes the file's line ends.
    QTextCursor end(window_->editor()->document());
    end.movePosition(QTextCursor::End);
    // The text goes after the last character. Where the file ended in a line end, this leaves an
    // empty line before rts, which is why the expected bytes are simply the old ones, one line end
    // and the new line.
    end.insertText(QStringLiteral("\n\trts"));
    QVERIFY(window_->isWindowModified());
    QVERIFY(window_->save());
    QVERIFY(!window_->isWindowModified());
    // CR LF is looked for first, as such a file also contains a lone '\r' to the search.
    const QByteArray ends = bytes.contains("\r\n") ? "\r\n" : bytes.contains('\r') ? "\r" : "\n";
    QCOMPARE(ReadBytes(file), bytes + ends + "\trts");
}

void RoutineFilesTest::savingKeepsTheOriginInTheFile() {
    const QString file = path(QStringLiteral("plain.s"));
    QVERIFY(WriteBytes(file, "\tbra 0x06010000\r\n\tnop\r\n"));
    // The callback gives the origin for a routine that has no remark of its own, and is set before
    // the file is opened.
    window_->setDefaultOrigin([] { return 0x0600C000U; });
    QVERIFY(window_->openFile(file));
    QCOMPARE(window_->origin(), 0x0600C000U);  // the main window's PC, as the file says none
    // Opening leaves the text alone; the remark appears only when the routine is saved, with the
    // line ends of the file.
    QVERIFY(window_->editor()->document()->firstBlock().text().startsWith(QLatin1Char('\t')));
    QVERIFY(window_->save());
    QCOMPARE(ReadBytes(file), QByteArray("! korvane: origin 0x0600C000\r\n\tbra 0x06010000\r\n"
                                         "\tnop\r\n"));
    // Opened again where the main window's PC is another, it keeps its own.
    window_ = newWindow();
    // A different default on purpose: the remark saved in the file has to win over it.
    window_->setDefaultOrigin([] { return 0x06004000U; });
    QVERIFY(window_->openFile(file));
    QCOMPARE(window_->origin(), 0x0600C000U);
}

void RoutineFilesTest::theOriginFieldWritesTheRemarkAsOneStep() {
    RoutineEditor* editor = window_->editor();
    editor->setPlainText(QStringLiteral("\tnop\n"));
    QLineEdit* field = window_->originField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("06010000"));
    // Return is what hands the typed address over to the text.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(editor->toPlainText(), QStringLiteral("! korvane: origin 0x06010000\n\tnop\n"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("6020000"));
    QTest::keyClick(field, Qt::Key_Return);
    // The second address replaces the first remark instead of adding another line, and seven
    // digits are written out as eight. A single undo then brings back the whole earlier remark.
    QCOMPARE(editor->toPlainText(), QStringLiteral("! korvane: origin 0x06020000\n\tnop\n"));
    editor->undo();
    QCOMPARE(editor->toPlainText(), QStringLiteral("! korvane: origin 0x06010000\n\tnop\n"));
    // And the remark edited in the editor gives the field its origin.
    QCOMPARE(field->text(), QStringLiteral("06010000"));
    QTextCursor digit(editor->document()->firstBlock());
    digit.movePosition(QTextCursor::EndOfBlock);
    // Selects the last five characters of 0x06010000, "10000". Typing "04000" over them gives
    // 0x06004000, and the field must follow at once, without events being run.
    digit.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 5);
    digit.insertText(QStringLiteral("04000"));
    QCOMPARE(field->text(), QStringLiteral("06004000"));
    QCOMPARE(window_->origin(), 0x06004000U);
}

void RoutineFilesTest::closingWithChangesAsksFirst() {
    const QString file = path(QStringLiteral("asked.s"));
    QVERIFY(WriteBytes(file, "\tnop\n"));
    QVERIFY(window_->openFile(file));
    RoutineEditor* editor = window_->editor();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("\trts"));

    QString question;
    AnswerNextDialog([&question](QWidget* dialog) {
        question = static_cast<QMessageBox*>(dialog)->text();
        ClickButton(dialog, QMessageBox::Cancel);
    });
    // close returns false when the window refuses to close, which is what Cancel must lead to.
    QVERIFY(!window_->close());
    QCOMPARE(question, QStringLiteral("asked.s has changes that are not saved."));
    QVERIFY(window_->isVisible());
    QCOMPARE(editor->toPlainText(), QStringLiteral("\tnop\n\trts"));

    AnswerNextDialog([](QWidget* dialog) { ClickButton(dialog, QMessageBox::Discard); });
    QVERIFY(window_->close());
    QVERIFY(!window_->isVisible());
    // The window lives on after closing and can be shown again, so discarding has to put the saved
    // text back in the editor.
    QCOMPARE(editor->toPlainText(), QStringLiteral("\tnop\n"));  // as saved
    QCOMPARE(ReadBytes(file), QByteArray("\tnop\n"));

    window_->show();
    // The text was put back when the window closed, so the cursor is moved to the end again.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("\tsleep"));
    AnswerNextDialog([](QWidget* dialog) { ClickButton(dialog, QMessageBox::Save); });
    QVERIFY(window_->close());
    // The origin remark is here now because this is the first save; the discarded close left the
    // file without one.
    QCOMPARE(ReadBytes(file), QByteArray("! korvane: origin 0x06004000\n\tnop\n\tsleep"));
    // Without changes, nothing is asked.
    window_->show();
    // No answer is waiting here, so a question would leave close blocked.
    QVERIFY(window_->close());
}

void RoutineFilesTest::saveAsAsksForTheFile() {
    window_->editor()->setPlainText(QStringLiteral("\tnop\n"));
    const QString chosen = path(QStringLiteral("chosen"));
    AnswerNextDialog([&chosen](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(files != nullptr);
        // This is the name field inside Qt's own file dialog. A native dialog has no such child,
        // so the window must not use one for this to work.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setText(chosen);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QVERIFY(window_->saveAs());
    // The suffix of sources is added to a name without one.
    QCOMPARE(window_->filePath(), chosen + QStringLiteral(".s"));
    QCOMPARE(ReadBytes(chosen + QStringLiteral(".s")),
             QByteArray("! korvane: origin 0x06004000\n\tnop\n"));
    QVERIFY(window_->windowTitle().startsWith(QStringLiteral("chosen.s[*] - Routine")));
}

void RoutineFilesTest::aDroppedFileOpens() {
    const QString file = path(QStringLiteral("dropped.s"));
    QVERIFY(WriteBytes(file, "\tdt r1\n"));
    // A drop on the text reaches the editor's viewport and a drop elsewhere the window itself, so
    // both have to take the file.
    for (QWidget* target : {static_cast<QWidget*>(window_->editor()->viewport()),
                            static_cast<QWidget*>(window_.get())}) {
        // Emptied for each target. On the second pass the file's path is already set from the
        // first, so only the text shows that the drop opened it again.
        window_->editor()->setPlainText(QString());
        window_->editor()->document()->setModified(false);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = target->rect().center();
        // Follows the order of a real drag: enter, move, drop. The events only point to the data,
        // which therefore has to outlive them.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCOMPARE(window_->filePath(), file);
        QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("\tdt r1\n"));
    }
}

void RoutineFilesTest::recentFilesOpenAgain() {
    for (const char* name : {"first.s", "second.s", "gone.s"}) {
        QVERIFY(WriteBytes(path(QString::fromLatin1(name)), QByteArray("! ") + name + "\n"));
        QVERIFY(window_->openFile(path(QString::fromLatin1(name))));
    }
    // Removed only after it was opened, so the list still names it.
    QVERIFY(QFile::remove(path(QStringLiteral("gone.s"))));
    // A window of the next run lists them, newest first.
    window_ = newWindow();
    auto* menu = window_->findChild<QMenu*>(QStringLiteral("RecentMenu"));
    QVERIFY(menu != nullptr);
    // The menu is filled when it is about to show, so the signal is sent by hand before its
    // actions are read.
    emit menu->aboutToShow();
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << action->text();
    }
    // Only the first three entries are compared, as the menu may hold others below the files.
    QCOMPARE(texts.mid(0, 3),
             (QStringList{QStringLiteral("&1 gone.s  (%1)").arg(files_->path()),
                          QStringLiteral("&2 second.s  (%1)").arg(files_->path()),
                          QStringLiteral("&3 first.s  (%1)").arg(files_->path())}));
    // Opening first.s moves it to the top, so the order becomes first, gone, second. The menu is
    // filled again before index 1 is used for gone.s.
    menu->actions().at(2)->trigger();
    QCOMPARE(window_->filePath(), path(QStringLiteral("first.s")));
    // One that is gone is said, and leaves the list.
    QString said;
    AnswerNextDialog([&said](QWidget* dialog) {
        said = static_cast<QMessageBox*>(dialog)->text();
        ClickButton(dialog, QMessageBox::Ok);
    });
    emit menu->aboutToShow();
    menu->actions().at(1)->trigger();  // gone.s, now second in the list
    // trigger returns only after the message has been answered, so the text is already there.
    QCOMPARE(said, QStringLiteral("Cannot open 'gone.s': it does not exist."));
    emit menu->aboutToShow();
    for (const QAction* action : menu->actions()) {
        QVERIFY(!action->text().contains(QStringLiteral("gone.s")));
    }
}

void RoutineFilesTest::aFileThatCannotBeOpenedIsSaid_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    // An empty setup creates nothing at the path, which is the missing file itself.
    QTest::newRow("missing") << QString() << QStringLiteral("it does not exist");
    QTest::newRow("folder") << QStringLiteral("folder")
                            << QStringLiteral("it is not a regular file");
    QTest::newRow("fifo") << QStringLiteral("fifo") << QStringLiteral("it is not a regular file");
}

void RoutineFilesTest::aFileThatCannotBeOpenedIsSaid() {
    QFETCH(QString, setup);
    QFETCH(QString, message);
    const QString file = path(QStringLiteral("odd.s"));
    if (setup == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(file));
    } else if (setup == QLatin1String("fifo")) {
        QVERIFY(mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    }
    // Gives the editor something to lose, so the last check can show that a failed opening leaves
    // it alone.
    window_->editor()->setPlainText(QStringLiteral("\tnop\n"));
    window_->editor()->document()->setModified(false);
    QString said;
    AnswerNextDialog([&said](QWidget* dialog) {
        said = static_cast<QMessageBox*>(dialog)->text();
        ClickButton(dialog, QMessageBox::Ok);
    });
    QVERIFY(!window_->openFile(file));
    QCOMPARE(said, QStringLiteral("Cannot open 'odd.s': %1.").arg(message));
    QCOMPARE(window_->editor()->toPlainText(), QStringLiteral("\tnop\n"));  // kept as it was
}

void RoutineFilesTest::theWindowKeepsItsPlaceBesideTheSettings() {
    const QString settings = config_->filePath(QStringLiteral("QARN.conf"));
    // A remark, a blank line, CR LF ends and odd spacing around "=": all of it has to come through
    // byte for byte, with the window's section added after it.
    const QByteArray before =
        "; my settings\r\n[Settings]\r\nTheme=3\r\nTab=4\r\n\r\n[Other]\r\nkept = \"as it is\"\r\n";
    QVERIFY(WriteBytes(settings, before));
    window_ = newWindow();
    window_->move(140, 90);
    window_->resize(800, 500);
    QVERIFY(window_->close());
    // The new section takes the file's own line ends, is set off by a blank line and has its keys
    // in alphabetical order.
    QCOMPARE(ReadBytes(settings),
             before +
                 "\r\n[RoutineWindow]\r\nHeight=500\r\nLeft=140\r\nMaximized=0\r\nTop=90\r\n"
                 "Width=800\r\n");
    window_ = newWindow();
    QCOMPARE(window_->size(), QSize(800, 500));
    QCOMPARE(window_->pos(), QPoint(140, 90));
    // Closed again where it is, nothing changes: the file is not even written.
    const QDateTime written = QFileInfo(settings).lastModified();
    // Lets the clock move on, so that a write on closing would give the file a later time.
    QTest::qWait(20);
    QVERIFY(window_->close());
    QCOMPARE(QFileInfo(settings).lastModified(), written);
}

void RoutineFilesTest::aMaximisedWindowKeepsTheUnmaximisedPlace() {
    const QString settings = config_->filePath(QStringLiteral("QARN.conf"));
    QVERIFY(WriteBytes(settings,
                       "[RoutineWindow]\nHeight=400\nLeft=30\nMaximized=0\nTop=40\n"
                       "Width=700\n"));
    window_ = newWindow();
    window_->showMaximized();
    // Maximising goes through the window system and may take effect later, so the state is waited
    // for before closing.
    QTRY_VERIFY(window_->isMaximized());
    QVERIFY(window_->close());
    // Only Maximized changes. The size and position stay those of the window before it was
    // maximised, so that there is a place to go back to.
    QCOMPARE(ReadBytes(settings), QByteArray("[RoutineWindow]\nHeight=400\nLeft=30\nMaximized=1\n"
                                             "Top=40\nWidth=700\n"));
    window_ = newWindow();
    QTRY_VERIFY(window_->isMaximized());
}

// Supplies main with a QApplication. The moc include after it is needed because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(RoutineFilesTest)
#include "routine_files_test.moc"
