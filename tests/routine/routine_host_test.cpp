// The routine window beside the real main window and log: Ctrl+R and "Routine...", "Insert into
// routine" from the result fields, the routine window, the log and "Find instruction", the main
// window's PC and theme, and closing the main window with changes not saved.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <memory>

#include "find_instruction_dialog.h"
#include "log_window.h"
#include "main_window.h"
#include "routine_editor.h"
#include "routine_host.h"
#include "routine_window.h"
#include "up_down.h"
#include "window_driver.h"

namespace {

// Runs work on the popup menu or modal dialog that opens next, from a timer of the test's own.
class NextPopup : public QObject {
public:
    // Has to be constructed before the call that opens the popup. That call does not return until
    // the popup closes, and the timer goes on firing in the popup's own event loop, where work
    // then runs.
    explicit NextPopup(std::function<void(QWidget*)> work) : work_(std::move(work)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // A menu is looked for before a modal dialog. With neither shown, the timer simply
            // tries again 10 ms later.
            QWidget* shown = QApplication::activePopupWidget();
            if (shown == nullptr) {
                shown = QApplication::activeModalWidget();
            }
            if (shown == nullptr || !shown->isVisible()) {
                return;
            }
            // Stopped before work runs, because work can process events and the timer would then
            // start it a second time on the same popup. One object therefore serves one popup, and
            // a test that opens two needs two of them.
            timer_.stop();
            work_(shown);
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> work_;
    QTimer timer_;
};

// The event is sent, not posted, so the widget's handler has run, menu included, by the time this
// returns. Callers arm a NextPopup first and read what it collected straight after.
void OpenContextMenu(QWidget* widget) {
    QContextMenuEvent event(QContextMenuEvent::Keyboard, widget->rect().center(),
                            widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// Each test, and each data row, gets a new main window, log and host from init(), while the
// routine window does not exist until something in the test opens it. The temporary home is shared
// by all the tests, so settings written by one are still there for the next.
class RoutineHostTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ctrlROpensTheRoutineAtTheMainWindowsPc();
    void theRoutineTakesTheMainWindowsTheme();
    void resultFieldMenusOpenTheRoutineAndInsertTheLine_data();
    void resultFieldMenusOpenTheRoutineAndInsertTheLine();
    void insertIntoRoutineTakesTheGeneratedLine();
    void logRowsGoIntoTheRoutine();
    void aFindResultGoesIntoTheRoutine();
    void closingTheMainWindowAsksAboutTheRoutineFirst();
    void actionsHaveTheNamesAScreenReaderReads();

private:
    // Null until the routine has been opened once. It asks the host, so it can be used only while
    // host_ is set, which is why cleanup() calls it before the reset.
    RoutineWindow* routine() const { return host_->existing(); }

    QTemporaryDir home_;
    std::unique_ptr<TForm1> main_;
    std::unique_ptr<TForm2> log_;
    std::unique_ptr<RoutineHost> host_;
    std::unique_ptr<WindowDriver> ui_;
};

void RoutineHostTest::initTestCase() {
    QVERIFY(home_.isValid());
    // Set before the first window is made, so that settings and state are read from and written to
    // the temporary folder and not the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("state"))));
}

void RoutineHostTest::init() {
    // The order matters: the log is given the main window, and the host is given references to
    // both.
    main_ = std::make_unique<TForm1>(nullptr, TForm1::PageBuilding::AtOnce);
    log_ = std::make_unique<TForm2>(main_.get());
    main_->setLogWindow(log_.get());
    host_ = std::make_unique<RoutineHost>(*main_, *log_);
    ui_ = std::make_unique<WindowDriver>(main_.get());
    main_->show();
    // Shortcuts and keyboard focus go by the active window, so the main window is made active
    // before a test sends it keys.
    QApplication::setActiveWindow(main_.get());
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
}

void RoutineHostTest::cleanup() {
    if (routine() != nullptr) {
        // With the document marked as unchanged, text a test left in the editor cannot bring up a
        // question about saving while the windows are torn down.
        routine()->editor()->document()->setModified(false);
    }
    // The reverse of the order in init(): the host holds on to the log and the main window, so it
    // goes before them.
    host_.reset();
    log_.reset();
    main_.reset();
}

void RoutineHostTest::ctrlROpensTheRoutineAtTheMainWindowsPc() {
    QVERIFY(routine() == nullptr);  // made when first wanted
    // Five digits are typed and eight come back below: "0C000" becomes 0600C000, with 060 put in
    // front.
    ui_->retype("PC_2", QStringLiteral("0C000"));
    ui_->field("ValDisp_X")->setFocus();  // the PC field takes its repair as the focus leaves
    QTest::keyClick(main_.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(routine() != nullptr);
    QTRY_VERIFY(routine()->isVisible());
    QTRY_VERIFY(routine()->editor()->hasFocus());
    QCOMPARE(routine()->origin(), 0x0600C000U);
    QCOMPARE(routine()->originField()->text(), QStringLiteral("0600C000"));
    // A second Ctrl+R shows the same window.
    RoutineWindow* first = routine();
    // Hidden so that the visibility check below means something. The main window is then made
    // active again, since the shortcut is sent there.
    routine()->hide();
    QApplication::setActiveWindow(main_.get());
    QTest::keyClick(main_.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(routine(), first);
    QTRY_VERIFY(routine()->isVisible());
}

void RoutineHostTest::theRoutineTakesTheMainWindowsTheme() {
    // Opened before the theme changes, so the test covers a window that has to follow the change,
    // not one that reads the theme when it is made.
    host_->show();
    const QColor desert = routine()->editor()->colors().currentLine;
    auto* themes = ui_->find<UpDown>(QStringLiteral("UpDown1"));
    QTest::mouseClick(themes->raiseButton(), Qt::LeftButton);
    QCOMPARE(main_->colorScheme(), ColorScheme::Grass);
    QCOMPARE(routine()->editor()->colors().currentLine,
             SyntaxColorsFor(ColorScheme::Grass).currentLine);
    // Guards the comparison above: if both schemes had the same colour for the current line, it
    // would pass without any change having reached the editor.
    QVERIFY(routine()->editor()->colors().currentLine != desert);
}

// Both fields must insert the same assembly line, even where the menu was opened on the field with
// the code, so the rows differ in the field alone.
void RoutineHostTest::resultFieldMenusOpenTheRoutineAndInsertTheLine_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("command line") << QStringLiteral("String_X");
    QTest::newRow("code") << QStringLiteral("CodeHex_X");
}

void RoutineHostTest::resultFieldMenusOpenTheRoutineAndInsertTheLine() {
    QFETCH(QString, field);
    ui_->pickInstruction(1, 0, 4);  // BRA disp x 2, PC
    // The displacement counts words from PC + 4: 0x7FF x 2 = 0xFFE, and 0x06004004 + 0xFFE gives
    // the 0x06005002 expected in the editor.
    ui_->retype("ValDisp_X", QStringLiteral("7FF"));
    ui_->generate();
    QLineEdit* edit = ui_->find<QLineEdit>(field);
    QStringList entries;
    // Fills entries by reference while the menu is open. The checks on them come after
    // OpenContextMenu() has returned, when the menu itself may be gone.
    NextPopup reader([&entries](QWidget* popup) {
        for (const QAction* action : popup->actions()) {
            if (!action->isSeparator()) {
                entries << action->text();
            }
        }
        auto* insert = popup->findChild<QAction*>(QStringLiteral("InsertIntoRoutineAction"));
        QVERIFY(insert != nullptr && insert->isEnabled());
        // Chosen by keyboard, as a user would do it. This also closes the menu, which lets
        // OpenContextMenu() return.
        static_cast<QMenu*>(popup)->setActiveAction(insert);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    OpenContextMenu(edit);
    // Its own entries, then the routine's, and "Find instruction..." last as before.
    QVERIFY(entries.contains(QStringLiteral("&Routine...")));
    QCOMPARE(entries.indexOf(QStringLiteral("Insert &into routine")),
             entries.indexOf(QStringLiteral("&Routine...")) + 1);
    QCOMPARE(entries.last(), QStringLiteral("&Find instruction...\tCtrl+F"));
    QVERIFY(routine() != nullptr);
    QTRY_VERIFY(routine()->isVisible());
    QCOMPARE(routine()->editor()->toPlainText(), QStringLiteral("\tBRA 0x06005002\n"));
    // The line break after the inserted line leaves the cursor at the start of block 1, so a
    // further insertion would land below the first.
    QCOMPARE(routine()->editor()->textCursor().blockNumber(), 1);
    QCOMPARE(routine()->editor()->textCursor().positionInBlock(), 0);

    // "Routine..." opens it without inserting anything.
    routine()->hide();
    // The first NextPopup has stopped its timer, so the second menu needs one of its own.
    NextPopup opener([](QWidget* popup) {
        auto* open = popup->findChild<QAction*>(QStringLiteral("RoutineAction"));
        QVERIFY(open != nullptr);
        static_cast<QMenu*>(popup)->setActiveAction(open);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    OpenContextMenu(edit);
    QTRY_VERIFY(routine()->isVisible());
    QCOMPARE(routine()->editor()->toPlainText(), QStringLiteral("\tBRA 0x06005002\n"));
}

void RoutineHostTest::insertIntoRoutineTakesTheGeneratedLine() {
    host_->show();
    RoutineEditor* editor = routine()->editor();
    editor->setPlainText(QStringLiteral("start:\n\trts\n\tnop\n"));
    auto* insert = routine()->findChild<QAction*>(QStringLiteral("InsertIntoRoutineAction"));
    insert->trigger();  // nothing generated yet: nothing to insert
    QCOMPARE(editor->toPlainText(), QStringLiteral("start:\n\trts\n\tnop\n"));

    ui_->pickInstruction(6, 2, 0);
    ui_->generate();
    const QString generated = main_->commandLine();
    QVERIFY(!generated.isEmpty());
    // At the start of the line that follows the label, twice: each lands on a line of its own,
    // the cursor on the line after it.
    editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(1)));
    insert->trigger();
    insert->trigger();
    // arg() replaces every %1 in the text, so one argument fills both lines. The label is block 0
    // and the two insertions are blocks 1 and 2, which leaves the cursor on "rts" in block 3.
    QCOMPARE(editor->toPlainText(),
             QStringLiteral("start:\n\t%1\n\t%1\n\trts\n\tnop\n").arg(generated));
    QCOMPARE(editor->textCursor().blockNumber(), 3);
    // One step to undo each.
    editor->undo();
    QCOMPARE(editor->toPlainText(), QStringLiteral("start:\n\t%1\n\trts\n\tnop\n").arg(generated));
    // After the label on its own line: no tab before it there.
    editor->setTextCursor(QTextCursor(editor->document()->firstBlock()));
    editor->moveCursor(QTextCursor::EndOfBlock);
    insert->trigger();
    // Compares the start of the line alone, as what stands after the inserted text is not the
    // point here.
    QVERIFY(
        editor->document()->firstBlock().text().startsWith(QStringLiteral("start:") + generated));
}

void RoutineHostTest::logRowsGoIntoTheRoutine() {
    log_->AppendLogRow(QStringLiteral("E17F"), QStringLiteral("MOV #0x7F, R1"), 0x06004000);
    log_->show();
    QTableView* grid = log_->grid();
    // The row has to be current before the menu opens, as the entry works on a row of the log.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    NextPopup chooser([](QWidget* popup) {
        // The log's entry has an object name of its own, without the "Action" at the end that the
        // result fields' entry has.
        auto* insert = popup->findChild<QAction*>(QStringLiteral("InsertIntoRoutine"));
        QVERIFY(insert != nullptr && insert->isEnabled());
        static_cast<QMenu*>(popup)->setActiveAction(insert);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    // Sent to the viewport, because that is the widget in which a table view receives its context
    // menu events.
    OpenContextMenu(grid->viewport());
    QVERIFY(routine() != nullptr);
    QCOMPARE(routine()->editor()->toPlainText(), QStringLiteral("\tMOV #0x7F, R1\n"));
    // And the routine assembles it as the line it is.
    QTRY_VERIFY(routine()->listingUpToDate());
    QVERIFY(routine()->shownBuild()->Clean());
    // MOV #imm, Rn is 1110nnnn iiiiiiii: register 1 and 0x7F give E1 7F, the same code the log row
    // was added with.
    QCOMPARE(routine()->shownBuild()->Routine.Bytes, (std::vector<std::uint8_t>{0xE1, 0x7F}));
}

void RoutineHostTest::aFindResultGoesIntoTheRoutine() {
    NextPopup finder([](QWidget* dialog) {
        auto* find = qobject_cast<FindInstructionDialog*>(dialog);
        QVERIFY(find != nullptr);
        auto* input = find->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        // The offset is typed in decimal and comes back in hex: 60 is 0x03C. It is also the
        // largest this form can hold, 15 longwords of 4 bytes.
        input->setText(QStringLiteral("mov.l @(60,r2),r4"));
        auto* insert = find->findChild<QPushButton*>(QStringLiteral("FindInsert"));
        QVERIFY(insert->isEnabled());
        QTest::mouseClick(insert, Qt::LeftButton);
    });
    // Returns when the dialog has closed, so the results can be checked on the next lines. No
    // routine window was open before, so the insertion has to make it as well.
    main_->findInstruction(QString());
    QCOMPARE(main_->commandLine(), QStringLiteral("MOV.L @(0x03C, R2), R4"));  // shown too
    QVERIFY(routine() != nullptr);
    QCOMPARE(routine()->editor()->toPlainText(), QStringLiteral("\tMOV.L @(0x03C, R2), R4\n"));
    // Input that is no instruction cannot be inserted.
    NextPopup refuser([](QWidget* dialog) {
        auto* find = qobject_cast<FindInstructionDialog*>(dialog);
        find->findChild<QLineEdit*>(QStringLiteral("FindInput"))->setText(QStringLiteral("movv"));
        QVERIFY(!find->findChild<QPushButton*>(QStringLiteral("FindInsert"))->isEnabled());
        // Nothing was chosen, so the dialog must be closed here for findInstruction() to return.
        find->reject();
    });
    main_->findInstruction(QString());
    QCOMPARE(routine()->editor()->toPlainText(), QStringLiteral("\tMOV.L @(0x03C, R2), R4\n"));
}

void RoutineHostTest::closingTheMainWindowAsksAboutTheRoutineFirst() {
    host_->show();
    // Typed as keys, which marks the document as modified. Without that there would be nothing to
    // ask about on closing.
    QTest::keyClicks(routine()->editor(), QStringLiteral("nop"));
    const QString settings = home_.filePath(QStringLiteral("config/QARN.conf"));
    // An earlier test may have left this file in the shared home. Once it is gone, its existence
    // shows whether this test's close saved anything.
    QFile::remove(settings);
    NextPopup keep([](QWidget* dialog) {
        QTest::mouseClick(static_cast<QMessageBox*>(dialog)->button(QMessageBox::Cancel),
                          Qt::LeftButton);
    });
    // Cancel in the routine's question has to stop the main window's close as well, so close()
    // returns false.
    QVERIFY(!main_->close());
    QVERIFY(main_->isVisible());
    QVERIFY(!QFile::exists(settings));  // nothing saved: the program goes on
    NextPopup discard([](QWidget* dialog) {
        QTest::mouseClick(static_cast<QMessageBox*>(dialog)->button(QMessageBox::Discard),
                          Qt::LeftButton);
    });
    QVERIFY(main_->close());
    QVERIFY(QFile::exists(settings));
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY(saved.contains("[Settings]"));
    QVERIFY(saved.contains("[RoutineWindow]"));  // its place, as it was shown
}

void RoutineHostTest::actionsHaveTheNamesAScreenReaderReads() {
    host_->show();
    QStringList names;
    for (QAction* menuAction : routine()->menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        // popup() returns at once, unlike a context menu opened through OpenContextMenu(), so no
        // NextPopup is needed and the items can be read right here.
        menu->popup(routine()->mapToGlobal(QPoint(10, 10)));
        QAccessibleInterface* items = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; i < items->childCount(); ++i) {
            // The accessible name is what is read out, without the mnemonic's ampersand: "Insert
            // &into routine" must appear as "Insert into routine".
            names << items->child(i)->text(QAccessible::Name);
        }
        menu->close();
    }
    for (const char* name : {"Open...", "Save", "Save as...", "Insert into routine",
                             "Copy as Action Replay codes", "Copy as hex words", "Copy listing",
                             "Save binary...", "Write IPS patch...", "Patch ROM image..."}) {
        QVERIFY2(names.contains(QLatin1StringView(name)),
                 qPrintable(QLatin1StringView(name) + QStringLiteral(" in ") +
                            names.join(QLatin1Char('|'))));
    }
    // And the main window's entry.
    QString routineEntry;
    NextPopup reader([&routineEntry](QWidget* popup) {
        QAccessibleInterface* items = QAccessible::queryAccessibleInterface(popup);
        for (int i = 0; i < items->childCount(); ++i) {
            // Matched by its beginning and compared in full after the menu has closed, so a wrong
            // ending shows up in the failure message.
            if (items->child(i)->text(QAccessible::Name).startsWith(QStringLiteral("Routine"))) {
                routineEntry = items->child(i)->text(QAccessible::Name);
            }
        }
        popup->close();
    });
    OpenContextMenu(ui_->find<QLineEdit>(QStringLiteral("String_X")));
    QCOMPARE(routineEntry, QStringLiteral("Routine..."));
}

// Supplies main() with a QApplication and runs the private slots in order. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(RoutineHostTest)
#include "routine_host_test.moc"
