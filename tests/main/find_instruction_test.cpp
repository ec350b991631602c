/*
 * Drives the main window's Find instruction dialog with typed, pasted and chosen input, and checks
 * what it recognises and what the window shows afterwards. A test sets up the window through
 * WindowDriver; withFindDialog then opens the modal dialog and runs the test's callback from a
 * timer while the dialog is up. Accepted input is judged by the tabs, registers, operand, code and
 * log row that result, refused or cancelled input by a WindowState taken before and after being
 * equal. The window, its log and the driver are built anew for each test and data row, while the
 * temporary settings directory is made once for the whole run. The log window and the menus of the
 * result fields are tested as further ways into the same search.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "category_buttons.h"
#include "find_instruction_dialog.h"
#include "hex_text.h"
#include "instr_forms.h"
#include "log_model.h"
#include "log_window.h"
#include "main_window.h"
#include "qt_text.h"
#include "window_driver.h"

namespace {

// What the main window shows: the selection, the fields and the log.
struct WindowState {
    // The numbers are indices as the widgets report them, and -1 stands for no selection.
    int group = -1;
    int page = -1;
    int entry = -1;
    int description = -1;
    int rn = -1;
    int rm = -1;
    QString operand;
    QString pcLow;
    QString code;
    QString commandLine;
    // The whole log as text, so that a row added by mistake makes two states differ even if every
    // field is the same.
    QString log;

    // Compares every member, so a new field joins the comparison by itself; toString below has to
    // be extended by hand.
    bool operator==(const WindowState&) const = default;
};

// QCOMPARE finds this overload by the argument's type and prints both states with it when they
// differ. The text is newly allocated, as Qt Test expects, because it deletes it after printing.
char* toString(const WindowState& s) {
    // The texts go in with one call at the end, which replaces all its places in a single pass. A
    // percent sign inside one text is therefore not taken for the place of the next.
    return QTest::toString(QStringLiteral("tab %1/%2 button %3 line %4 R%5 R%6 operand '%7' "
                                          "PC '%8' code '%9' line '%10' log '%11'")
                               .arg(s.group)
                               .arg(s.page)
                               .arg(s.entry)
                               .arg(s.description)
                               .arg(s.rn)
                               .arg(s.rm)
                               .arg(s.operand, s.pcLow, s.code, s.commandLine, s.log));
}

// A picture of the dialog for a person to look at.
void saveScreenshot(QWidget* dialog, const char* name) {
    // The directory has to exist already. A second picture with the same name replaces the first.
    const QDir artefacts(QStringLiteral(KORVANE_ARTEFACT_DIR));
    QVERIFY(dialog->grab().save(
        artefacts.filePath(QStringLiteral("find_instruction_%1.png").arg(QLatin1String(name)))));
}

}  // namespace

class FindInstructionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyFormShownFromItsCodeGeneratesItBack();
    void inputShowsItsInstructionAndApplies_data();
    void inputShowsItsInstructionAndApplies();
    void refusedOrCancelledInputLeavesTheWindowAsItWas_data();
    void refusedOrCancelledInputLeavesTheWindowAsItWas();
    void focusedCancelAnswersEnter_data();
    void focusedCancelAnswersEnter();
    void reopensWithTheLastInputAtTheNewPc();
    void longInputKeepsTheDialogOnTheScreen();
    void resultFieldMenusOpenFindWithTheirText_data();
    void resultFieldMenusOpenFindWithTheirText();
    void logRowChosenByDoubleClickOrEnterIsShown();
    void hexWordThatStartsANameIsTakenForNeither();
    void actionReplayLineIsShownAtItsAddress();
    void placeholderShowsWhole();
    void startOfANameListsItsForms_data();
    void startOfANameListsItsForms();
    void pickedFormFillsInItsSyntax_data();
    void pickedFormFillsInItsSyntax();

private:
    // Presses Ctrl+F in the window (or runs open) and hands the dialog to act once it is open;
    // whatever act leaves open is cancelled, so the test never hangs on it.
    void withFindDialog(const std::function<void(FindInstructionDialog*)>& act,
                        const std::function<void()>& open = {});
    // Types the text into the dialog and presses Enter.
    void find(const QString& text);
    WindowState state() const;
    CategoryButtons* visibleButtons() const;

    // Made once and kept until the test object goes, so all the windows of a run share one
    // settings directory.
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<TForm1> window_;
    // A Qt child of window_ and owned here as well, so it must go first: if the window went first,
    // it would delete the child and this pointer would delete it again.
    std::unique_ptr<TForm2> log_;
    std::unique_ptr<WindowDriver> ui_;
};

// Has to run before the first window is built, because the path applies to settings objects made
// afterwards. Where native settings are files, it keeps the tests from reading or changing the
// user's own.
void FindInstructionTest::initTestCase() {
    config_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
}

void FindInstructionTest::init() {
    window_ = std::make_unique<TForm1>();
    log_ = std::make_unique<TForm2>(window_.get());
    window_->setLogWindow(log_.get());
    ui_ = std::make_unique<WindowDriver>(window_.get());
    window_->show();
    // The shortcut and the focus checks need an active window, and on the offscreen platform no
    // window manager makes it one.
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // Every page at once: the pages the window builds after its first paint would otherwise
    // still be coming while a dialog opens, and the tests go to pages of every group.
    window_->buildRemainingPages();
}

// The reverse of the order in init: the driver works on the window, and the log is the window's
// child, so the window goes last.
void FindInstructionTest::cleanup() {
    ui_.reset();
    log_.reset();
    window_.reset();
}

// Each group has page tabs of its own, so the group is read first. The lookup is done on every
// call and follows the window when a found instruction moves it to another page.
CategoryButtons* FindInstructionTest::visibleButtons() const {
    const int group = ui_->groupTabs()->currentIndex();
    return ui_->buttons(group, ui_->pageTabs(group)->currentIndex());
}

// Copies plain values out of the widgets, so a state taken earlier does not change when the window
// does.
WindowState FindInstructionTest::state() const {
    WindowState s;
    s.group = ui_->groupTabs()->currentIndex();
    s.page = ui_->pageTabs(s.group)->currentIndex();
    s.entry = visibleButtons()->selectedIndex();
    s.description = ui_->descriptions(s.group, s.page)->currentRow();
    s.rn = ui_->find<CategoryButtons>(QStringLiteral("Rn_X"))->selectedIndex();
    s.rm = ui_->find<CategoryButtons>(QStringLiteral("Rm_X"))->selectedIndex();
    s.operand = ui_->field("ValDisp_X")->text();
    s.pcLow = ui_->field("PC_2")->text();
    s.code = ui_->field("CodeHex_X")->text();
    s.commandLine = ui_->field("String_X")->text();
    s.log = log_->logModel()->copyAllText();
    return s;
}

// Opening the dialog blocks until it closes, so the callback cannot simply follow it. The timer
// runs inside the dialog's loop, waits for the dialog to be active with the focus in it, calls act
// and closes whatever is left open.
void FindInstructionTest::withFindDialog(const std::function<void(FindInstructionDialog*)>& act,
                                         const std::function<void()>& open) {
    // The dialog runs its own event loop: it is looked for from a timer until it shows, which is
    // while open() waits for it to close.
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        // Another kind of modal window, or none yet, gives null here, and the timer tries again 10
        // ms later.
        auto* dialog = qobject_cast<FindInstructionDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // Stopped before act runs, because act handles events while it waits, and the timer would
        // otherwise call it a second time.
        poll.stop();
        opened = true;
        // Active, and with the focus in it: under load the offscreen platform may deliver
        // the dialog's activation before the focus follows.
        if (QTest::qWaitFor([dialog] {
                return QApplication::activeWindow() == dialog &&
                       dialog->isAncestorOf(QApplication::focusWidget());
            })) {
            act(dialog);
        } else {
            // Records a failure without leaving the function, so the dialog is still closed below.
            QTest::qFail("the dialog did not become active", __FILE__, __LINE__);
        }
        // A failed check inside act returns from act alone and leaves the dialog open; rejecting
        // it here lets the blocked call go on.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
    if (open) {
        // Polling starts before the opening because open() does not return while the dialog is up.
        poll.start();
        open();
    } else {
        // The shortcut belongs to the window. A window manager gives it the focus back when a
        // dialog closes; the offscreen platform does not, so the test does.
        QApplication::setActiveWindow(window_.get());
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        poll.start();
        // Pressed where the focus is, as often in a field that refuses Ctrl+letter keys.
        QWidget* focus = QApplication::focusWidget();
        // The key goes to the window itself if nothing has the focus. This call, too, returns only
        // after the dialog has closed.
        QTest::keyClick(focus != nullptr ? focus : window_.get(), Qt::Key_F, Qt::ControlModifier);
    }
    // Needed for the case where no dialog came and the timer is still running.
    poll.stop();
    QVERIFY2(opened, "the Find instruction dialog did not open");
}

void FindInstructionTest::find(const QString& text) {
    // Reopening brings back the last input, so it is selected first and the typing replaces it. A
    // dialog still visible after Enter means that the text was refused.
    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        input->selectAll();
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY2(!dialog->isVisible(), qPrintable(text));
    });
}

// Takes every form of the table there and back: its code goes into the dialog, the window must
// move to the form's tab, page and button, and generating from the fields shown must give the same
// code again. Each round adds two rows to the log, one from the search and one from generate.
void FindInstructionTest::everyFormShownFromItsCodeGeneratesItBack() {
    // At a PC that is not on a 4-byte boundary, so that the PC-relative forms count from it.
    ui_->retype("PC_2", QStringLiteral("0ACE6"));
    int forms = 0;
    for (const InstrForm& form : InstrFormTable().Forms) {
        // A word of the form with its registers and operand set, if it is still this form's.
        std::uint16_t code = form.Value;
        for (const std::uint16_t fill : {0x5A3C, 0x0F0F, 0x1111, 0x0000}) {
            // Bits inside the mask keep the form's value, and the free ones come from the fill.
            // For a value of E000 with mask F000, the fill 5A3C gives EA3C.
            const auto candidate = static_cast<std::uint16_t>(form.Value | (fill & ~form.Mask));
            // Some filled words belong to another, more special form. Such a word would lead the
            // window elsewhere, so the next fill is tried, down to 0, which is the bare value.
            if (InstrFormOfCode(candidate) == &form) {
                code = candidate;
                break;
            }
        }
        const QString hex = ToQString(FormatHex(code, 4));
        const QString where = QStringLiteral("%1 (%2)").arg(hex, ToQString(form.Caption));
        find(hex);
        // A check that fails inside find only leaves its callback. This stops the loop and names
        // the form that failed.
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(where));

        const WindowState shown = state();
        // The button and the description line share one index, so both are compared with the
        // form's entry.
        QVERIFY2(shown.group == form.Group && shown.page == form.Page &&
                     shown.entry == form.Entry && shown.description == form.Entry,
                 qPrintable(where));
        QCOMPARE(shown.code, hex);
        QCOMPARE(visibleButtons()->buttonCaption(shown.entry), ToQString(form.Caption));
        ui_->generate();
        QCOMPARE(ui_->field("CodeHex_X")->text(), hex);
        // The last two rows are the search's and generate's. Being equal, they show that the
        // command line came back the same, not only the code.
        QCOMPARE(log_->logModel()->line(log_->logModel()->lineCount() - 1),
                 log_->logModel()->line(log_->logModel()->lineCount() - 2));
        ++forms;
    }
    // The size of the table is held as well, so a form that drops out is noticed even though the
    // loop would simply skip it. Adding a form means changing this number.
    QCOMPARE(forms, 142);
}

// The register columns are 0 where the instruction has no such register, since a new window starts
// with 0 picked and the search leaves that picker alone.
void FindInstructionTest::inputShowsItsInstructionAndApplies_data() {
    QTest::addColumn<QString>("pcLow");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("rn");
    QTest::addColumn<int>("rm");
    QTest::addColumn<QString>("operand");

    // A branch counts from its own address plus 4. The operand 80 is -128 as a signed byte,
    // doubled -0x100, so the target is 0x06004004 - 0x100 = 0x06003F04.
    QTest::newRow("code") << "04000"
                          << "8d80"
                          << "BT/S label *"
                          << "BT/S 0x06003F04 "
                          << "8D80" << 0 << 0 << "80";
    // The furthest target forwards: 0x06005002 - 0x06004004 = 0xFFE, halved 7FF, the largest
    // positive value of 12 bits.
    QTest::newRow("GNU line, absolute branch target") << "04000"
                                                      << "bra 0x6005002"
                                                      << "BRA disp x 2, PC"
                                                      << "BRA 0x06005002"
                                                      << "A7FF" << 0 << 0 << "7FF";
    // The furthest target backwards: 0x0600F004 - 0x06010004 = -0x1000, halved -0x800, which is
    // 800 in 12 bits.
    QTest::newRow("GNU line, backwards from another PC") << "10000"
                                                         << "bsr 0x0600F004"
                                                         << "BSR disp x 2, PC"
                                                         << "BSR 0x0600F004"
                                                         << "B800" << 0 << 0 << "800";
    // The line gives the displacement in bytes and in decimal, the code in units of 4: 60 / 4 =
    // 15, so the operand is F, while the command line writes the bytes as 0x03C.
    QTest::newRow("GNU line with registers") << "04000"
                                             << "mov.l @(60,r2),r4"
                                             << "MOV.L @(disp x 4, Rm), Rn"
                                             << "MOV.L @(0x03C, R2), R4"
                                             << "542F" << 4 << 2 << "F";
    QTest::newRow("row pasted from the log") << "04000"
                                             << "E17F\tMOV #0x7F, R1"
                                             << "MOV #imm, Rn"
                                             << "MOV #0x7F, R1"
                                             << "E17F" << 1 << 0 << "7F";
    // The base is the address plus 4, rounded down to a multiple of 4: 0x06004006 becomes
    // 0x06004004, and 0x10 times 4 on top gives 0x06004044.
    QTest::newRow("PC-relative load at a PC off a 4-byte boundary") << "04002"
                                                                    << "MOV.L @(0x06004044), R3"
                                                                    << "MOV.L @(disp x 4, PC), Rn"
                                                                    << "MOV.L @(0x06004044), R3"
                                                                    << "D310" << 3 << 0 << "10";
    // The field holds an odd address of four digits; the dialog must read it as 04000, which gives
    // the base 0x06004004 in the command line.
    QTest::newRow("odd PC low is read as the window repairs it") << "4001"
                                                                 << "braf r4"
                                                                 << "BRAF Rm + PC"
                                                                 << "BRAF R4 + 0x06004004"
                                                                 << "0423" << 0 << 4 << "0";
}

// Checks the same instruction twice: in the dialog's labels while the text stands in the line, and
// in the window and its log after Enter.
void FindInstructionTest::inputShowsItsInstructionAndApplies() {
    QFETCH(QString, pcLow);
    QFETCH(QString, input);
    QFETCH(QString, caption);
    QFETCH(QString, commandLine);
    QFETCH(QString, code);
    ui_->retype("PC_2", pcLow);  // the focus stays in the field: not repaired yet

    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        const auto label = [dialog](const char* name) {
            return dialog->findChild<QLabel*>(QLatin1String(name))->text();
        };
        QVERIFY(edit->hasFocus());
        if (input.contains(QLatin1Char('\t'))) {
            // A TAB cannot be typed into the line, only pasted.
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, input);
        }
        QCOMPARE(label("FindCaption"), caption);
        QCOMPARE(label("FindCommandLine"), commandLine);
        QCOMPARE(label("FindCode"), code);
        QVERIFY(label("FindMessage").isEmpty());
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("FindShow"))->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
    });

    const WindowState shown = state();
    // Trimmed because a button's caption may have blanks around it that the dialog's label does
    // not show.
    QCOMPARE(visibleButtons()->buttonCaption(shown.entry).trimmed(), caption);
    QCOMPARE(shown.description, shown.entry);
    // QTEST compares with the column of the current data row directly, so these three need no
    // fetched variable.
    QTEST(shown.rn, "rn");
    QTEST(shown.rm, "rm");
    QTEST(shown.operand, "operand");
    QCOMPARE(shown.code, code);
    QCOMPARE(shown.commandLine, commandLine);
    // The whole log is this one row, so accepting the input adds its row exactly once.
    QCOMPARE(shown.log, QStringLiteral("%1\t%2\r\n").arg(code, commandLine));
}

void FindInstructionTest::refusedOrCancelledInputLeavesTheWindowAsItWas_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");  // empty: an instruction, cancelled with Escape

    // The limits in the message follow from the address: 0x06004004 - 0x1000 = 0x06003004 and
    // 0x06004004 + 0xFFE = 0x06005002.
    QTest::newRow("branch out of reach")
        << "bra 0x07000000"
        << "target 0x07000000 is out of reach of bra at 0x06004000 (0x06003004..0x06005002)";
    QTest::newRow("odd branch target") << "bt 0x06004011"
                                       << "target must be even";
    QTest::newRow("load not on a 4-byte boundary") << "mov.l @(0x06004046), r3"
                                                   << "mov.l needs a target on a 4-byte boundary";
    QTest::newRow("no instruction") << "hello r1"
                                    << "unknown instruction 'hello'";
    QTest::newRow("wrong operand") << "mov #300,r1"
                                   << "#300 does not fit in 8 bits (-128..255)";
    QTest::newRow("code of no instruction") << "ffff"
                                            << "code FFFF is no SH-2 instruction";
    // A value of three or five digits does not make an Action Replay line, so the first word is
    // looked up as an instruction's name and reported as such.
    QTest::newRow("Action Replay code of three value digits") << "16004000 8D8"
                                                              << "unknown instruction '16004000'";
    QTest::newRow("Action Replay code of five value digits") << "16004000 8D800"
                                                             << "unknown instruction '16004000'";
    // Blanks alone are refused without a message, which is why the test looks at the input as well
    // as at the message.
    QTest::newRow("only blanks") << "   "
                                 << "";
    QTest::newRow("instruction, cancelled") << "mov r11,r10"
                                            << "";
}

void FindInstructionTest::refusedOrCancelledInputLeavesTheWindowAsItWas() {
    QFETCH(QString, input);
    QFETCH(QString, message);
    // Puts the window in a state unlike a new one, with a row in the log, so that a reset to the
    // defaults would be noticed as well as a change to the typed instruction.
    ui_->pickInstruction(3, 0, 2);
    ui_->pickRegisters(5, 6);
    ui_->retype("ValDisp_X", QStringLiteral("12"));
    ui_->generate();
    const WindowState before = state();

    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        QTest::keyClicks(edit, input);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FindMessage"))->text(), message);
        auto* show = dialog->findChild<QPushButton*>(QStringLiteral("FindShow"));
        // Holds for refused input only. The valid instruction of the last data row skips it,
        // because Enter would apply it, and goes straight to Escape.
        if (!message.isEmpty() || input.trimmed().isEmpty()) {
            QVERIFY(!show->isEnabled());
            // No code may be left standing from a shorter text that was still readable while it
            // was being typed.
            QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("FindCode"))->text().isEmpty());
            QTest::keyClick(edit, Qt::Key_Return);  // does nothing
            QVERIFY(dialog->isVisible());
            // A click on the disabled button must be as idle as Enter in the line.
            QTest::mouseClick(show, Qt::LeftButton);
            QVERIFY(dialog->isVisible());
        }
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(state(), before);
}

void FindInstructionTest::focusedCancelAnswersEnter_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Enter") << static_cast<int>(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << static_cast<int>(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void FindInstructionTest::focusedCancelAnswersEnter() {
    // Enter on "Cancel" cancels, though "Show" is the default button and the input an
    // instruction.
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const WindowState before = state();
    withFindDialog([&](FindInstructionDialog* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("FindInput")),
                         QStringLiteral("mov r11,r10"));
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("FindCancel"));
        // Moved here as the Tab key would do it, while the line still holds an instruction that
        // "Show" could apply.
        cancel->setFocus(Qt::TabFocusReason);
        QVERIFY(cancel->hasFocus());
        QTest::keyClick(cancel, static_cast<Qt::Key>(key), modifiers);
        QVERIFY(!dialog->isVisible());
        // The dialog closes on "Show" too, so its being hidden proves nothing by itself; the
        // result tells the two apart.
        QCOMPARE(dialog->result(), static_cast<int>(QDialog::Rejected));
    });
    QCOMPARE(state(), before);
}

// Opens the dialog three times. The text survives Escape, and on each opening it is read anew at
// the window's current PC, so the same line goes from refused to accepted without being typed
// again.
void FindInstructionTest::reopensWithTheLastInputAtTheNewPc() {
    const QString line = QStringLiteral("bra 0x06100000");
    const QString outOfReach = QStringLiteral(
        "target 0x06100000 is out of reach of bra at 0x06004000 (0x06003004..0x06005002)");
    withFindDialog([&](FindInstructionDialog* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("FindInput")), line);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FindMessage"))->text(), outOfReach);
        saveScreenshot(dialog, "out_of_reach");
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        QCOMPARE(edit->text(), line);
        QCOMPARE(edit->selectedText(), line);  // typing replaces it
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FindMessage"))->text(), outOfReach);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ui_->retype("PC_2", QStringLiteral("FFBFC"));  // now in reach
    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        QCOMPARE(edit->text(), line);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("FindPc"))->text(),
                 QStringLiteral("060FFBFC"));
        saveScreenshot(dialog, "found");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // The base is 0x060FFBFC + 4 = 0x060FFC00, and the target lies 0x400 further, halved 200. The
    // target may lie past the highest PC the window accepts, since that limit holds for the PC
    // alone.
    QCOMPARE(ui_->field("CodeHex_X")->text(), QStringLiteral("A200"));
    QCOMPARE(ui_->field("String_X")->text(), QStringLiteral("BRA 0x06100000"));
}

void FindInstructionTest::longInputKeepsTheDialogOnTheScreen() {
    withFindDialog([&](FindInstructionDialog* dialog) {
        // Taken before any text goes in, as the size to be kept whatever the message says.
        const QSize designed = dialog->size();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("FindMessage"));
        // One long word in the reason (cut where it would not fit), and many short words in
        // the input.
        for (const auto& [input, cut] :
             {std::pair{QString(3000, QLatin1Char('x')) + QStringLiteral(" r1"), true},
              std::pair{QStringLiteral("mov @(r1, ") + QStringLiteral("a ").repeated(100) +
                            QStringLiteral("), r2"),
                        false}}) {
            edit->selectAll();
            edit->insert(input);                // pasted
            QCoreApplication::processEvents();  // the layout's request to fit the new text
            QVERIFY(!message->text().isEmpty());
            QCOMPARE(dialog->size(), designed);
            // Whole in its lines.
            QVERIFY2(!cut || message->text().contains(QChar(0x2026)), qPrintable(message->text()));
            // The height that the text needs at the label's width must fit the label, or its last
            // lines would be hidden.
            QVERIFY(message->heightForWidth(message->width()) <= message->height());
            // Both rounds use the same name, so the picture that remains is the one of the second
            // input.
            saveScreenshot(dialog, "long_input");
        }
        // An ordinary message afterwards must show in full, so the shortening is not left behind
        // from the long input.
        edit->selectAll();
        edit->insert(QStringLiteral("bra 0x07000000"));
        QCOMPARE(message->text(), QStringLiteral("target 0x07000000 is out of reach of bra at "
                                                 "0x06004000 (0x06003004..0x06005002)"));
    });
}

// Entry 0 of group 6 with register 9 and operand 5A gives E95A. Entry 4 of group 1 with operand
// DDC gives ADDC, which is also an instruction's name, so there the dialog must be given 0xADDC.
void FindInstructionTest::resultFieldMenusOpenFindWithTheirText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("prefix");  // what the dialog's text has before the field's
    QTest::newRow("Code (hex)") << "CodeHex_X" << 6 << 0 << "5A"
                                << "E95A"
                                << "";
    QTest::newRow("Command line") << "String_X" << 6 << 0 << "5A"
                                  << "E95A"
                                  << "";
    // Given as a code where the digits also start an instruction's name.
    QTest::newRow("Code (hex) that starts a name") << "CodeHex_X" << 1 << 4 << "DDC"
                                                   << "ADDC"
                                                   << "0x";
}

void FindInstructionTest::resultFieldMenusOpenFindWithTheirText() {
    QFETCH(QString, field);
    QFETCH(int, group);
    QFETCH(int, entry);
    QFETCH(QString, operand);
    QFETCH(QString, code);
    QFETCH(QString, prefix);
    const int page = group == 6 ? 2 : 0;  // MOV #imm, Rn or BRA
    ui_->pickInstruction(group, page, entry);
    // Register 9 is not the starting value, so finding it at the end shows that it was read from
    // the code, or left alone by the branch, which has none.
    ui_->pickRegisters(9, 0);
    ui_->retype("ValDisp_X", operand);
    ui_->generate();
    QLineEdit* edit = ui_->find<QLineEdit>(field);
    // Kept before the window goes elsewhere, as the text that the dialog must open with.
    const QString text = edit->text();
    ui_->pickInstruction(0, 0, 0);  // elsewhere, so that showing the code moves back

    QStringList entries;
    QString inDialog;
    // Two loops follow one another here: the field's menu comes up first, and the timer below
    // reads it and chooses its entry; the dialog then opens, and the polling in withFindDialog
    // finds it.
    withFindDialog(
        [&](FindInstructionDialog* dialog) {
            inDialog = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"))->text();
            // Sent to the dialog and not to the line: its default button applies the text.
            QTest::keyClick(dialog, Qt::Key_Return);
        },
        [&] {
            // A timer of the test's own: clang's analyser takes the slot object that
            // QTimer::singleShot hands to Qt for a leak.
            QTimer menuReader;
            menuReader.setSingleShot(true);
            connect(&menuReader, &QTimer::timeout, this, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (menu == nullptr) {
                    return;
                }
                for (const QAction* action : menu->actions()) {
                    // Separators have no text and would count as empty entries.
                    if (!action->isSeparator()) {
                        entries << action->text();
                    }
                }
                // F is the letter marked with & in the last entry's text, so it picks "Find
                // instruction" without knowing where it stands.
                QTest::keyClick(menu, Qt::Key_F);
            });
            menuReader.start(0);
            QContextMenuEvent event(QContextMenuEvent::Mouse, edit->rect().center(),
                                    edit->mapToGlobal(edit->rect().center()));
            QApplication::sendEvent(edit, &event);
        });
    QVERIFY2(entries.size() >= 3, qPrintable(entries.join(QLatin1Char('|'))));
    QVERIFY(entries.first().contains(QStringLiteral("Copy")));
    QCOMPARE(entries.last(), QStringLiteral("&Find instruction...\tCtrl+F"));
    // The dialog holds the field's text as it was, with 0x before it only where the digits could
    // be read as a name.
    QCOMPARE(inDialog, prefix + text);
    // The window was moved to the first instruction before the search, so these values prove that
    // it was brought back.
    QCOMPARE(state().group, group);
    QCOMPARE(state().entry, entry);
    QCOMPARE(state().rn, 9);
    QCOMPARE(ui_->field("CodeHex_X")->text(), code);
}

// An Action Replay write is its code at its own address: the PC follows it, and the log row
// copies back as the same code. An address the PC fields cannot hold is shown but not taken.
void FindInstructionTest::actionReplayLineIsShownAtItsAddress() {
    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        const auto label = [dialog](const char* name) {
            return dialog->findChild<QLabel*>(QLatin1String(name))->text();
        };
        auto* show = dialog->findChild<QPushButton*>(QStringLiteral("FindShow"));
        // The first digit marks the kind of write and is not part of the address: 12004000 is a
        // word at 0x02004000.
        QTest::keyClicks(edit, QStringLiteral("12004000 0009"));
        QCOMPARE(label("FindPc"), QStringLiteral("02004000"));
        QCOMPARE(label("FindCode"), QStringLiteral("0009"));
        QCOMPARE(label("FindMessage"),
                 QStringLiteral("the code is read at 0x02004000, but the window's PC stays within "
                                "0x06000000..0x060FFBFC"));
        // The code is readable and shown, yet "Show" stays off, because the PC fields could not be
        // set to that address.
        QVERIFY(!show->isEnabled());
        QTest::keyClick(edit, Qt::Key_Return);  // does nothing
        QVERIFY(dialog->isVisible());

        edit->selectAll();
        // Read at its own address, the branch goes to 0x06004016 - 0x100 = 0x06003F16, not to the
        // target it would have at the window's PC.
        QTest::keyClicks(edit, QStringLiteral("16004012 8D80"));
        QCOMPARE(label("FindPc"), QStringLiteral("06004012"));
        QCOMPARE(label("FindCommandLine"), QStringLiteral("BT/S 0x06003F16 "));
        QVERIFY(label("FindMessage").isEmpty());
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
    });
    // The field holds the last five digits of the address 0x06004012.
    QCOMPARE(ui_->field("PC_2")->text(), QStringLiteral("04012"));
    QCOMPARE(ui_->field("CodeHex_X")->text(), QStringLiteral("8D80"));
    QCOMPARE(ui_->field("String_X")->text(), QStringLiteral("BT/S 0x06003F16 "));
    QCOMPARE(log_->logModel()->actionReplayAllText(), QStringLiteral("16004012 8D80\r\n"));
}

void FindInstructionTest::hexWordThatStartsANameIsTakenForNeither() {
    const auto label = [](FindInstructionDialog* dialog, const char* name) {
        return dialog->findChild<QLabel*>(QLatin1String(name))->text();
    };
    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        auto* show = dialog->findChild<QPushButton*>(QStringLiteral("FindShow"));
        // Enter while the name is typed applies nothing, whatever code the text is so far.
        for (const char typed : std::string_view("addc")) {
            QTest::keyClick(edit, typed);
            QVERIFY2(!show->isEnabled(), qPrintable(edit->text()));
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY2(dialog->isVisible(), qPrintable(edit->text()));
        }
        // Both readings: the code's in the fields, the instruction's in the message.
        QCOMPARE(label(dialog, "FindCode"), QStringLiteral("ADDC"));
        // Read as a code, ADDC is a branch: DDC is -0x224 in 12 bits, doubled -0x448, and
        // 0x06004004 - 0x448 = 0x06003BBC.
        QCOMPARE(label(dialog, "FindCommandLine"), QStringLiteral("BRA 0x06003BBC"));
        QVERIFY2(label(dialog, "FindMessage").contains(QStringLiteral("0xADDC")),
                 qPrintable(label(dialog, "FindMessage")));
        saveScreenshot(dialog, "code_or_name");
        // The operands settle it: the line can now only be the instruction, with R2 and R1 in the
        // code's middle digits.
        QTest::keyClicks(edit, QStringLiteral(" r1,r2"));
        QCOMPARE(label(dialog, "FindCode"), QStringLiteral("321E"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(state().code, QStringLiteral("321E"));
    QCOMPARE(state().commandLine, QStringLiteral("ADDC R1, R2"));

    // Written with 0x, the same digits are the code.
    find(QStringLiteral("0xaddc"));
    QCOMPARE(state().code, QStringLiteral("ADDC"));
    QCOMPARE(state().commandLine, QStringLiteral("BRA 0x06003BBC"));

    // A row of the log is a code: chosen there, it is shown.
    ui_->pickInstruction(0, 0, 0);
    QTableView* grid = log_->grid();
    log_->show();
    QVERIFY(QTest::qWaitForWindowExposed(log_.get()));
    grid->setFocus();
    // Row 0 is 321E and row 1 is ADDC, so one step down reaches the row with two readings.
    // Choosing it adds the third row.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(state().group, 1);
    QCOMPARE(state().entry, 4);
    QCOMPARE(log_->logModel()->lineCount(), 3);
}

void FindInstructionTest::logRowChosenByDoubleClickOrEnterIsShown() {
    QTableView* grid = log_->grid();
    log_->show();
    QVERIFY(QTest::qWaitForWindowExposed(log_.get()));
    // Worked out at each call, since a row's place depends on how the view stands at that moment.
    const auto rowCentre = [grid](int row) {
        return grid->visualRect(grid->model()->index(row, 1)).center();
    };

    // The empty row of an empty log shows nothing.
    const WindowState empty = state();
    // The state includes the log's text, so this also shows that no row is added.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(0));
    QCOMPARE(state(), empty);

    ui_->pickInstruction(6, 2, 0);  // MOV #imm, Rn
    ui_->pickRegisters(3, 0);
    ui_->retype("ValDisp_X", QStringLiteral("80"));
    ui_->generate();
    ui_->pickInstruction(1, 0, 4);  // BRA
    ui_->retype("ValDisp_X", QStringLiteral("10"));
    ui_->generate();

    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(0));
    QCOMPARE(state().group, 6);
    QCOMPARE(state().rn, 3);
    QCOMPARE(state().operand, QStringLiteral("80"));
    // The lines are counted from 0 and joined with an equals sign: 0 and 1 were generated above,
    // and 2 comes from the double click.
    QCOMPARE(log_->logModel()->line(2), QStringLiteral("E380=MOV #0x80, R3"));

    // Enter on the current row, at another PC: the row's code, read there.
    ui_->retype("PC_2", QStringLiteral("08000"));
    grid->setFocus();
    // The double click made row 0 current, so this goes to row 1, the branch.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(state().group, 1);
    QCOMPARE(state().entry, 4);
    QCOMPARE(state().rn, 3);  // BRA holds no register: the picker keeps R3
    QCOMPARE(log_->logModel()->lineCount(), 4);
    QCOMPARE(log_->logModel()->line(3), QStringLiteral("A010=BRA 0x06008024"));

    // The keypad's Enter, which comes with the keypad modifier, does the same.
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(state().group, 6);
    QCOMPARE(log_->logModel()->lineCount(), 5);
    QCOMPARE(log_->logModel()->line(4), QStringLiteral("E380=MOV #0x80, R3"));
}

void FindInstructionTest::placeholderShowsWhole() {
    // Given room to spare, the empty line shows no more of its hint than it does as it stands.
    withFindDialog([](FindInstructionDialog* dialog) {
        auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        // The hint is drawn only while the line is empty.
        input->clear();
        QVERIFY(!input->placeholderText().isEmpty());
        const QColor base = input->palette().color(QPalette::Base);
        // Counts the pixels that are darker than the background by more than 64 grey levels; on
        // white, those below 191. The count serves as a measure of how much of the hint is drawn.
        const auto hintInk = [input, base] {
            // Inside the frame, whose lines grow with the field.
            const QImage image = input->grab(input->rect().adjusted(3, 3, -3, -3)).toImage();
            int ink = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    ink += qGray(image.pixel(x, y)) < qGray(base.rgb()) - 64 ? 1 : 0;
                }
            }
            return ink;
        };
        const int shown = hintInk();
        // With 300 pixels more the hint certainly has more room. If the count of dark pixels goes
        // up, part of it was cut off before.
        input->setMinimumWidth(input->width() + 300);
        // The layout applies the new width a little later, so the test waits for it before
        // counting again.
        QTRY_VERIFY(input->width() >= input->minimumWidth());
        const int whole = hintInk();
        // The count must also be above 0, or a hint that is not drawn at all would pass as equal.
        // The message names the font, since the width of the text depends on it.
        QVERIFY2(shown > 0 && shown == whole,
                 qPrintable(QStringLiteral("\"%1\": %2 pixels of ink shown of %3 (font %4)")
                                .arg(input->placeholderText())
                                .arg(shown)
                                .arg(whole)
                                .arg(QFontInfo(input->font()).family())));
    });
}

namespace {

// The forms the dialog lists under its line, as they stand in the list; none while it shows no
// list.
QStringList ListedForms(FindInstructionDialog* dialog) {
    auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
    const QCompleter* completer = input->findChild<QCompleter*>();
    // A missing completer, one without a popup and a hidden popup all count as no list, so callers
    // can simply compare with an empty one.
    if (completer == nullptr || completer->popup() == nullptr || !completer->popup()->isVisible()) {
        return {};
    }
    QStringList forms;
    // The popup's model holds only the forms that match at the moment, which is what the user
    // sees.
    const QAbstractItemModel* model = completer->popup()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        forms << model->index(row, 0).data().toString();
    }
    return forms;
}

}  // namespace

void FindInstructionTest::startOfANameListsItsForms_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("forms");
    QTest::newRow("mac") << "mac" << QStringList{"MAC.W @Rm +, @Rn +", "MAC.L @Rm +, @Rn +"};
    QTest::newRow("shl") << "shl" << QStringList{"SHLL Rn",  "SHLR Rn",  "SHLL2 Rn",  "SHLR2 Rn",
                                                 "SHLL8 Rn", "SHLR8 Rn", "SHLL16 Rn", "SHLR16 Rn"};
    // SHLL, SHLL2 and SHLL8 do not start with SHLL1, so SHLL16 is the only form left.
    QTest::newRow("capitals and a whole mnemonic") << "SHLL1" << QStringList{"SHLL16 Rn"};
    QTest::newRow("after blanks") << "  dt" << QStringList{"DT Rn"};
    QTest::newRow("a remark marker left out") << "bt/" << QStringList{"BT/S label"};
    QTest::newRow("a hex word that starts names")
        << "add" << QStringList{"ADD Rm, Rn", "ADD #imm, Rn", "ADDC Rm, Rn", "ADDV Rm, Rn"};
    // The last four rows expect no list: the line is complete, has gone on to its operands, fits
    // no name, or is empty.
    QTest::newRow("a whole line") << "nop" << QStringList{};
    QTest::newRow("operands begun") << "shll r" << QStringList{};
    QTest::newRow("no name starts so") << "xyz" << QStringList{};
    QTest::newRow("nothing typed") << "" << QStringList{};
}

void FindInstructionTest::startOfANameListsItsForms() {
    // While the line is the start of one or more instructions' names and no whole line, the
    // forms of those instructions stand in a list under it, in the catalogue's order.
    QFETCH(QString, input);
    QFETCH(QStringList, forms);
    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        QTest::keyClicks(edit, input);
        QCOMPARE(ListedForms(dialog), forms);
        // The list must not take the focus away, or the next letters would not reach the line.
        QVERIFY(edit->hasFocus());
        // While a name can still be completed, the text is not yet a mistake and must not be
        // reported as one.
        if (!forms.isEmpty()) {
            QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("FindMessage"))
                         ->text()
                         .startsWith(QStringLiteral("unknown instruction")));
        }
    });
}

void FindInstructionTest::pickedFormFillsInItsSyntax_data() {
    QTest::addColumn<QString>("input");
    // How often Down is pressed. Nothing is marked when the list opens, so one press reaches the
    // first form and two the second, which for "shl" is SHLR.
    QTest::addColumn<int>("downs");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("filledIn");
    QTest::newRow("first, Enter") << "mac" << 1 << int(Qt::Key_Return) << "MAC.W @Rm +, @Rn +";
    QTest::newRow("second, keypad Enter") << "shl" << 2 << int(Qt::Key_Enter) << "SHLR Rn";
}

void FindInstructionTest::pickedFormFillsInItsSyntax() {
    // The arrow keys go through the list and Enter fills the line with the form's syntax, to be
    // completed; the dialog stays open and the list goes. Escape then closes the dialog.
    QFETCH(QString, input);
    QFETCH(int, downs);
    QFETCH(int, key);
    QFETCH(QString, filledIn);
    const WindowState before = state();
    withFindDialog([&](FindInstructionDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("FindInput"));
        QTest::keyClicks(edit, input);
        // Must hold before the next line, which uses the completer and its popup without checking
        // that they exist.
        QVERIFY(!ListedForms(dialog).isEmpty());
        QWidget* popup = edit->findChild<QCompleter*>()->popup();
        for (int i = 0; i < downs; ++i) {
            // Sent to the popup, because an open popup is what receives the keys.
            QTest::keyClick(popup, Qt::Key_Down);
        }
        QTest::keyClick(popup, static_cast<Qt::Key>(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(edit->text(), filledIn);
        QVERIFY(dialog->isVisible());
        // The text filled in is a form's syntax, not the start of a name, so the list must not
        // come up again for it.
        QCOMPARE(ListedForms(dialog), QStringList());
        // With the list gone, a single Escape has to reach the dialog and close it.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    });
    // Filling in the syntax only changes the dialog's line; the window and its log stay as they
    // were.
    QCOMPARE(state(), before);
}

QTEST_MAIN(FindInstructionTest)
#include "find_instruction_test.moc"
