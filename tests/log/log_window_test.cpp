/*
 * Drives a real log window with simulated clicks and keys and checks its layout, its rows and what
 * it puts on the clipboard. Before a test, init builds a hidden main window with a new TForm2 as
 * its child and puts a marker text on the clipboard. The tests feed rows through AppendLogRow and
 * read the outcome back from the grid's model, selection and scroll bar, or from the clipboard.
 * Tests about focus, scrolling or pixels show the window first, while several of the copy tests
 * work on the hidden one. A slot ending in _data supplies the rows for the test of the same name.
 */
#include "log_window.h"
#include "log_grid.h"
#include "log_model.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// A text that no copy in these tests produces, so finding it afterwards proves that nothing was
// written. An empty clipboard could not serve: "Copy all" on an empty log writes an empty text,
// and the two cases would look alike.
const QString kUntouched = QStringLiteral("clipboard before the click");

// The two texts of one AppendLogRow call, so that a data row of copyAll can hold a whole log as a
// list.
struct Row {
    QString code;
    QString commandLine;
};

}  // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each test and each of its
// data rows. The helpers therefore stay in the plain private section below, where they are not
// taken for tests.
class LogWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowAndChildrenAsDesigned();
    void gridAsDesigned();
    void tabOrder();
    void everyTabStopShowsTheFocus_data();
    void everyTabStopShowsTheFocus();
    void emptyLogShowsOneEmptyCurrentRow();
    void copyOnEmptyLog();
    void appendsWhileHidden();
    void identicalRowsStandSideBySide();
    void appendsKeepCurrentRowAndTopRow();
    void appendsKeepScrolledPosition();
    void copyAll_data();
    void copyAll();
    void copySelectionCopiesTheCurrentRow();
    void copySelectionAfterClearCopiesTheFirstRow();
    void focusedButtonAnswersEnterAsSpace_data();
    void focusedButtonAnswersEnterAsSpace();
    void enDashSurvivesTheClipboard();
    void menuCopiesActionReplayCodes();
    void clearLeavesOneEmptyCurrentRow();
    void ctrlUpAndDownJumpToFirstAndLastRow();
    void movesStopAtTheLastRow_data();
    void movesStopAtTheLastRow();
    void ctrlClickKeepsTheCurrentRowHighlighted();
    void copyShortcutCopiesTheCurrentRow_data();
    void copyShortcutCopiesTheCurrentRow();
    void typingDoesNotSearch();
    void lastRowsShowWholeWhenScrolledToTheEnd();
    void cellTextStandsTwoPixelsIn();
    void closeBoxOnlyHides();
    void screenshot();

private:
    QPushButton* button(const char* objectName) const;
    void click(const char* objectName) const;
    void appendRows(int count) const;
    void showLog() const;
    int currentRow() const;
    // Opens the grid's menu and looks for the action by object name. The action is triggered only
    // if it is enabled and expectEnabled is true; with false the call just checks that it is there
    // and disabled.
    void chooseFromGridMenu(const char* actionName, bool expectEnabled) const;

    // Owns the log window too, through Qt's parent and child link.
    std::unique_ptr<QWidget> mainWindow_;
    // Not owned here: it is deleted along with mainWindow_, so it is valid only between init and
    // cleanup.
    TForm2* log_ = nullptr;
};

// Runs before every test and every data row. The clipboard belongs to the application and not to
// the window, so it would carry over from the test before if it were not set again here.
void LogWindowTest::init() {
    mainWindow_ = std::make_unique<QWidget>();
    mainWindow_->resize(500, 400);
    // The parent takes ownership, hence the plain new. Neither window is shown, because some tests
    // check the hidden state.
    log_ = new TForm2(mainWindow_.get());
    QGuiApplication::clipboard()->setText(kUntouched);
}

// Deleting the main window deletes the log as its child; the pointer is cleared afterwards so that
// it does not outlive its window.
void LogWindowTest::cleanup() {
    mainWindow_.reset();
    log_ = nullptr;
}

// Searches by object name, not by caption. A name that is not found is a mistake in the test, so
// it stops at the assertion instead of counting as a failed check.
QPushButton* LogWindowTest::button(const char* objectName) const {
    auto* found = log_->findChild<QPushButton*>(QLatin1StringView(objectName));
    Q_ASSERT(found != nullptr);
    return found;
}

// Sends the click straight to the button's centre, which also works while the window is hidden;
// copyOnEmptyLog and copyAll rely on that.
void LogWindowTest::click(const char* objectName) const {
    QTest::mouseClick(button(objectName), Qt::LeftButton);
}

// The code is the row's index as four hex digits: index 19 gives "0013" with "ROW 19". Counting
// starts at 0 on each call, so calling this twice repeats the same rows, and no address is given.
void LogWindowTest::appendRows(int count) const {
    for (int i = 0; i < count; ++i) {
        log_->AppendLogRow(QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0')).toUpper(),
                           QStringLiteral("ROW %1").arg(i));
    }
}

// A failing QVERIFY leaves only this helper: the failure is recorded, but the calling test carries
// on with its next statement.
void LogWindowTest::showLog() const {
    mainWindow_->show();
    log_->show();
    QVERIFY(QTest::qWaitForWindowExposed(log_));
}

// An invalid index has row -1, so comparing with 0 also proves that there is a current row at all.
int LogWindowTest::currentRow() const {
    return log_->grid()->currentIndex().row();
}

// Runs on the window as built, before any show, and so also holds that building the log does not
// make it visible.
void LogWindowTest::windowAndChildrenAsDesigned() {
    QVERIFY(log_->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(log_->parentWidget(), mainWindow_.get());
    QVERIFY(log_->isWindow());
    QCOMPARE(log_->windowTitle(), QStringLiteral("Log"));
    QVERIFY(log_->isHidden());
    // Size, minimum and maximum are all the same, which is what keeps the user from resizing the
    // window.
    QCOMPARE(log_->size(), QSize(259, 218));
    QCOMPARE(log_->minimumSize(), QSize(259, 218));
    QCOMPARE(log_->maximumSize(), QSize(259, 218));

    struct Expected {
        const char* name;
        const char* text;
        QRect geometry;
    };
    // Positions are relative to the log window. From left to right the buttons stand Copy,
    // Button2, Button1, which is not the order the Tab key takes (see tabOrder).
    const Expected buttons[] = {
        {"Copy", "Copy all", {9, 185, 70, 25}},
        {"Button1", "Clear window", {174, 185, 75, 25}},
        {"Button2", "Copy selection", {86, 185, 80, 25}},
    };
    for (const Expected& expected : buttons) {
        QPushButton* found = button(expected.name);
        QCOMPARE(found->text(), QString::fromUtf8(expected.text));
        QCOMPARE(found->geometry(), expected.geometry);
    }
    QCOMPARE(log_->grid()->objectName(), QStringLiteral("ValueListEditor1"));
    QCOMPARE(log_->grid()->parentWidget(), log_);
    QCOMPARE(log_->grid()->geometry(), QRect(9, 8, 241, 168));
}

// Twenty rows of 18 pixels need 360, more than twice the grid's 168, so the vertical scroll bar
// has to appear and the widths can be checked beside it.
void LogWindowTest::gridAsDesigned() {
    showLog();
    appendRows(20);
    QTableView* grid = log_->grid();
    QHeaderView* titles = grid->horizontalHeader();

    QVERIFY(titles->isVisible());
    QCOMPARE(titles->model()->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Code (hex)"));
    QCOMPARE(titles->model()->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("Command Line"));
    QVERIFY(!grid->verticalHeader()->isVisible());
    QCOMPARE(grid->columnWidth(0), 59);
    // The command line column fills the rest, also beside the scroll bar of a long log.
    QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
    // The viewport's width already leaves out the scroll bar, so equality means neither a gap nor
    // a horizontal overflow. The wait above has to come first, because the viewport narrows only
    // once the bar shows.
    QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
    // The user can neither resize nor move the columns.
    QVERIFY(titles->sectionResizeMode(0) != QHeaderView::Interactive);
    QVERIFY(titles->sectionResizeMode(1) != QHeaderView::Interactive);
    QVERIFY(!titles->sectionsMovable());
    QCOMPARE(grid->rowHeight(0), 18);
    // Row 19 lies far below the visible part, so the height is also held for rows that have not
    // been scrolled to.
    QCOMPARE(grid->rowHeight(19), 18);
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(!grid->showGrid());
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // About eight rows are in view at once.
    const int fullyVisibleRows = grid->viewport()->height() / grid->rowHeight(0);
    // At 18 pixels a row, 7 to 9 whole rows stand for a viewport of 126 to 179 pixels. The range
    // leaves room for title rows of different heights.
    QVERIFY2(fullyVisibleRows >= 7 && fullyVisibleRows <= 9,
             qPrintable(QString::number(fullyVisibleRows)));
}

// Checks the order twice: first by walking the focus chain on the hidden window, then with a real
// Tab press out of the grid.
void LogWindowTest::tabOrder() {
    // Ends with the first name again, so the walk must come full circle and not just pass the four
    // controls.
    const QStringList expected{"Copy", "Button1", "ValueListEditor1", "Button2", "Copy"};
    QStringList chain;
    QWidget* widget = button("Copy");
    for (int i = 0; i < expected.size(); ++i) {
        chain << widget->objectName();
        // The chain holds every widget, including the inner parts of the grid such as its scroll
        // bars. Those are passed over because their parent is not the log window, and widgets that
        // do not take Tab are passed over by their policy. The step comes before the test, so the
        // walk never stays on the same control.
        do {
            widget = widget->nextInFocusChain();
        } while (!(widget->focusPolicy() & Qt::TabFocus) || widget->parentWidget() != log_);
    }
    QCOMPARE(chain, expected);

    // Tab leaves the grid for the next control instead of walking its cells.
    showLog();
    // Only the active window has a focus widget, so without this QApplication::focusWidget() could
    // not name the button.
    log_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(log_));
    log_->grid()->setFocus();
    QTest::keyClick(log_->grid(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button("Button2"));
}

// The empty log is run as well because its grid has a single blank row: the focus must be visible
// there without any text to highlight.
void LogWindowTest::everyTabStopShowsTheFocus_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("empty log") << 0;
    QTest::newRow("three rows") << 3;
}

void LogWindowTest::everyTabStopShowsTheFocus() {
    // Going round the window with the Tab key, each control the focus comes to looks clearly
    // different with it than without it: some pixels of it, or of a band of 3 pixels around
    // it, take a step of 80 or more in a colour channel.
    QFETCH(int, rows);
    showLog();
    appendRows(rows);
    log_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(log_));
    // Starting on Copy makes the four Tab presses visit the other three controls and then Copy
    // itself. The Tab reason matters because a style may draw its focus mark only for focus that
    // came from the keyboard.
    button("Copy")->setFocus(Qt::TabFocusReason);
    QStringList unseen;
    QStringList seen;
    for (int stop = 0; stop < 4; ++stop) {
        QWidget* before = QApplication::focusWidget();
        // Taken before the Tab press, when the control about to be reached does not have the focus
        // yet.
        const QImage without = log_->grab().toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        seen << now->objectName();
        const QImage with = log_->grab().toImage();
        // The buttons are at least 7 pixels apart and 9 below the grid, so a band of 3 takes in
        // nothing of the control that loses the focus. Cutting it to the window's rectangle keeps
        // the loops inside the pictures.
        const QRect area =
            QRect(now->mapTo(log_, QPoint(0, 0)), now->size()).adjusted(-3, -3, 3, 3) &
            log_->rect();
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor a = without.pixelColor(x, y);
                const QColor b = with.pixelColor(x, y);
                // The largest step of the three channels counts: a grey going from 200 to 110 is a
                // step of 90 and counts, one going to 130 is a step of 70 and does not.
                changed += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                     std::abs(a.blue() - b.blue())}) >= 80
                               ? 1
                               : 0;
            }
        }
        // A handful of changed pixels does not pass as visible. Weak controls are gathered instead
        // of failing at once, so one run names them all with their pixel counts.
        if (changed < 12) {
            unseen << QStringLiteral("%1 (%2 px)").arg(now->objectName()).arg(changed);
        }
    }
    // The order is compared first, so that the pixel counts are known to belong to the right
    // controls.
    QCOMPARE(seen, QStringList({"Button1", "ValueListEditor1", "Button2", "Copy"}));
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
}

// The grid never goes down to zero rows: with no lines in the log it shows one blank row, which is
// current and selected like any other.
void LogWindowTest::emptyLogShowsOneEmptyCurrentRow() {
    showLog();
    QTableView* grid = log_->grid();
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QString());
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QString());
    QCOMPARE(currentRow(), 0);
    QVERIFY(grid->selectionModel()->isRowSelected(0, {}));
}

// The order matters: "Copy selection" is tried while the marker is still on the clipboard, since
// "Copy all" then overwrites it.
void LogWindowTest::copyOnEmptyLog() {
    click("Button2");  // "Copy selection" leaves the clipboard alone
    QCOMPARE(QGuiApplication::clipboard()->text(), kUntouched);

    click("Copy");  // "Copy all" puts the empty text there
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

// Two lines must give two rows, not three: the blank row of the empty log gives way to the first
// line. Showing the window later loses nothing and leaves the first row current.
void LogWindowTest::appendsWhileHidden() {
    log_->AppendLogRow("E17F", "MOV #0x7F, R1");
    log_->AppendLogRow("0009", "NOP");
    QVERIFY(log_->isHidden());

    showLog();
    QAbstractItemModel* shown = log_->grid()->model();
    QCOMPARE(shown->rowCount(), 2);
    QCOMPARE(shown->index(0, 0).data().toString(), QStringLiteral("E17F"));
    QCOMPARE(shown->index(0, 1).data().toString(), QStringLiteral("MOV #0x7F, R1"));
    QCOMPARE(shown->index(1, 1).data().toString(), QStringLiteral("NOP"));
    QCOMPARE(currentRow(), 0);
}

// Neither the code nor the whole line works as a key: a repeated row is counted and copied again,
// not merged with the earlier one.
void LogWindowTest::identicalRowsStandSideBySide() {
    log_->AppendLogRow("0009", "NOP");
    log_->AppendLogRow("0009", "NOP");
    QCOMPARE(log_->logModel()->lineCount(), 2);
    click("Copy");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0009\tNOP\r\n0009\tNOP\r\n"));
}

// Rows come one at a time, with events handled in between, so that any delayed layout or scrolling
// has happened before the position is checked.
void LogWindowTest::appendsKeepCurrentRowAndTopRow() {
    showLog();
    QTableView* grid = log_->grid();
    for (int appended = 1; appended <= 12; ++appended) {
        appendRows(1);
        QCoreApplication::processEvents();
        QCOMPARE(currentRow(), 0);
        QVERIFY(grid->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(grid->rowAt(0), 0);
    }
    QCOMPARE(grid->verticalScrollBar()->value(), 0);
    // Twelve rows do not fit in the grid. Without this check the test could pass on a view that
    // never had anything to scroll.
    QVERIFY(grid->verticalScrollBar()->maximum() > 0);
}

void LogWindowTest::appendsKeepScrolledPosition() {
    showLog();
    appendRows(30);
    QCoreApplication::processEvents();
    QTableView* grid = log_->grid();
    // The current row is set before the scroll bar because making a row current may itself scroll
    // the view.
    grid->setCurrentIndex(grid->model()->index(12, 0));
    grid->verticalScrollBar()->setValue(10);
    const int topRow = grid->rowAt(0);
    // The scroll bar counts in rows, so value 10 puts row 10 on top. Checking it here makes sure
    // that the comparison at the end starts from the intended position.
    QCOMPARE(topRow, 10);

    appendRows(5);
    QCoreApplication::processEvents();

    QCOMPARE(currentRow(), 12);
    QVERIFY(grid->selectionModel()->isRowSelected(12, {}));
    QCOMPARE(grid->rowAt(0), topRow);
}

// Each line is the code, a TAB, the command line and CR LF, and the last line gets its CR LF too.
// Blanks and commas inside the command line go out as they are, without quotes.
void LogWindowTest::copyAll_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one row") << QList<Row>{{"E17F", "MOV #0x7F, R1"}}
                             << QStringLiteral("E17F\tMOV #0x7F, R1\r\n");
    QTest::newRow("two rows") << QList<Row>{{"E17F", "MOV #0x7F, R1"}, {"0009", "NOP"}}
                              << QStringLiteral("E17F\tMOV #0x7F, R1\r\n0009\tNOP\r\n");
    QTest::newRow("blanks and commas kept")
        << QList<Row>{{"A7FF", "BRA 0x06005002"}, {"C5FF", "MOV.W @(0x1FE, GBR), R0"}}
        << QStringLiteral("A7FF\tBRA 0x06005002\r\nC5FF\tMOV.W @(0x1FE, GBR), R0\r\n");
}

void LogWindowTest::copyAll() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, expected);
    for (const Row& row : rows) {
        log_->AppendLogRow(row.code, row.commandLine);
    }
    click("Copy");
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

// Unlike "Copy all", the text of a single row has no CR LF at its end. The first copy comes before
// any click, so it takes row 0, which stays current while rows are appended.
void LogWindowTest::copySelectionCopiesTheCurrentRow() {
    showLog();
    log_->AppendLogRow("E17F", "MOV #0x7F, R1");
    log_->AppendLogRow("0009", "NOP");
    log_->AppendLogRow("A7FF", "BRA 0x06005002");

    click("Button2");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("E17F\tMOV #0x7F, R1"));

    QTableView* grid = log_->grid();
    const QRect thirdRow = grid->visualRect(grid->model()->index(2, 1));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
    // grid.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, thirdRow.center());
    QCOMPARE(currentRow(), 2);
    click("Button2");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("A7FF\tBRA 0x06005002"));
}

// The current row must go back to the first one on clearing. Here it stood on row 4, which the two
// rows appended afterwards do not even reach.
void LogWindowTest::copySelectionAfterClearCopiesTheFirstRow() {
    showLog();
    appendRows(5);
    QTest::keyClick(log_->grid(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(currentRow(), 4);

    click("Button1");
    log_->AppendLogRow("E17F", "MOV #0x7F, R1");
    log_->AppendLogRow("0009", "NOP");
    click("Button2");

    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("E17F\tMOV #0x7F, R1"));
}

// Opens the grid's context menu as the Menu key does and picks the action with the keyboard.
void LogWindowTest::focusedButtonAnswersEnterAsSpace_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The clipboard's text afterwards tells which button acted: all rows, the first row, or the
    // marker from init when the log was only cleared.
    QTest::addColumn<QString>("clipboard");
    const struct {
        const char* name;
        const char* clipboard;
    } buttons[] = {
        {"Copy", "E17F\tMOV #0x7F, R1\r\n0009\tNOP\r\n"},
        {"Button2", "E17F\tMOV #0x7F, R1"},
        {"Button1", "clipboard before the click"},  // clears the log, leaves the clipboard
    };
    // Qt has separate key codes for the main Enter and the keypad's, and the latter also carries a
    // modifier. Three buttons with three keys make nine data rows.
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto& button : buttons) {
        for (const auto& key : keys) {
            QTest::addRow("%s, %s", button.name, key.name)
                << QString::fromLatin1(button.name) << key.key << key.modifiers
                << QString::fromLatin1(button.clipboard);
        }
    }
}

void LogWindowTest::focusedButtonAnswersEnterAsSpace() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, clipboard);
    showLog();
    log_->AppendLogRow("E17F", "MOV #0x7F, R1");
    log_->AppendLogRow("0009", "NOP");
    // The fetched string named button hides the method of that name, hence this->.
    QPushButton* pressed = this->button(qPrintable(button));
    // Enter must work because the button has the focus, not because it is the window's default
    // button, so both default flags have to be off.
    QVERIFY(!pressed->isDefault() && !pressed->autoDefault());
    pressed->setFocus(Qt::TabFocusReason);
    QVERIFY(pressed->hasFocus());
    QSignalSpy clicked(pressed, &QPushButton::clicked);
    QTest::keyClick(pressed, static_cast<Qt::Key>(key), modifiers);
    // Exactly one click: the press and the release of the key must not both count.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(log_->logModel()->lineCount(), button == QStringLiteral("Button1") ? 0 : 2);
}

// Sends the context menu event, which returns only when the menu has closed. The timer started
// before it fires inside the menu's own loop and does the looking and choosing; the results are
// checked after the event returns.
void LogWindowTest::chooseFromGridMenu(const char* actionName, bool expectEnabled) const {
    // Both start as false, so a menu that never opens fails the checks at the end.
    bool seen = false;
    bool enabled = false;
    // The menu runs its own event loop: it is looked at from a timer while it shows, and
    // closed whatever it holds, so that a missing action fails the test instead of hanging it.
    QTimer pick;
    pick.setSingleShot(true);
    QObject::connect(&pick, &QTimer::timeout, log_, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        auto* action = menu->findChild<QAction*>(QLatin1StringView(actionName));
        seen = action != nullptr;
        enabled = seen && action->isEnabled();
        // An action that is enabled against expectation is not triggered, so the clipboard stays
        // as it was and the mismatch shows up in the comparison at the end.
        if (enabled && expectEnabled) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    pick.start(0);
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at,
                            log_->grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(log_->grid()->viewport(), &event);
    QVERIFY2(seen, actionName);
    QCOMPARE(enabled, expectEnabled);
}

// A word at an even address becomes one line: E17F at 0x06004000 gives "16004000 E17F", with 1 as
// the first digit. At the odd address 0x06004003 the word A7FF is split, high byte first, into
// 00A7 at 36004003 and 00FF at 36004004. Rows with no code or no address are left out of the copy
// of all rows.
void LogWindowTest::menuCopiesActionReplayCodes() {
    showLog();
    log_->AppendLogRow("E17F", "MOV #0x7F, R1", 0x06004000);
    log_->AppendLogRow("----", "", 0x06004002);                // no code
    log_->AppendLogRow("0009", "NOP");                         // no address
    log_->AppendLogRow("A7FF", "BRA 0x06005002", 0x06004003);  // two byte writes

    chooseFromGridMenu("CopySelectionActionReplay", true);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("16004000 E17F"));
    chooseFromGridMenu("CopyAllActionReplay", true);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("16004000 E17F\r\n36004003 00A7\r\n36004004 00FF\r\n"));
    chooseFromGridMenu("CopySelection", true);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("E17F\tMOV #0x7F, R1"));

    // A row of no code or no address has no code to copy: the clipboard keeps what it held.
    QTest::keyClick(log_->grid(), Qt::Key_Down);
    QCOMPARE(currentRow(), 1);
    chooseFromGridMenu("CopySelectionActionReplay", false);
    // Now on row 2, which has a code but no address; row 1 before it had an address but no code.
    QTest::keyClick(log_->grid(), Qt::Key_Down);
    chooseFromGridMenu("CopySelectionActionReplay", false);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("E17F\tMOV #0x7F, R1"));
}

// The en dash lies outside Latin-1, so a copy that went through such an 8-bit text would lose it.
// Both ways of copying are tried.
void LogWindowTest::enDashSurvivesTheClipboard() {
    const QString commandLine = QStringLiteral("MOV.L R2, @ \u2013 R3");
    log_->AppendLogRow("2326", commandLine);

    click("Button2");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2326\t") + commandLine);
    click("Copy");
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("2326\t") + commandLine + QStringLiteral("\r\n"));
}

void LogWindowTest::clearLeavesOneEmptyCurrentRow() {
    showLog();
    appendRows(20);
    QTableView* grid = log_->grid();
    QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    // Makes sure that the view really was scrolled, so that the value 0 after clearing means
    // something.
    QVERIFY(grid->verticalScrollBar()->value() > 0);

    click("Button1");

    // The model holds no lines while the grid still shows one row: the two counts differ only when
    // the log is empty.
    QCOMPARE(log_->logModel()->lineCount(), 0);
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QString());
    QCOMPARE(currentRow(), 0);
    QVERIFY(grid->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(grid->verticalScrollBar()->value(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), kUntouched);

    click("Button1");  // clearing an empty log changes nothing
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(currentRow(), 0);
}

// A plain Up and Down follow the jumps to show that single steps carry on from the row jumped to:
// 19 to 18, and 0 to 1.
void LogWindowTest::ctrlUpAndDownJumpToFirstAndLastRow() {
    showLog();
    appendRows(20);
    QTableView* grid = log_->grid();

    QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(currentRow(), 19);
    QVERIFY(grid->selectionModel()->isRowSelected(19, {}));
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));

    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(currentRow(), 18);

    QTest::keyClick(grid, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(currentRow(), 0);
    QVERIFY(grid->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(grid->rowAt(0), 0);

    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(currentRow(), 1);
}

// Five lengths with three ways to the end make fifteen rows. The log of 3 rows fits in the grid
// and covers the case with nothing to scroll.
void LogWindowTest::movesStopAtTheLastRow_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Up to a few hundred rows, on either side of the numbers at which the grid makes room for
    // more.
    for (const int rows : {3, 20, 256, 257, 600}) {
        QTest::addRow("%d rows, Ctrl+End", rows)
            << rows << int(Qt::Key_End) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::addRow("%d rows, Ctrl+Down", rows)
            << rows << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::addRow("%d rows, Page Down to the end", rows)
            << rows << int(Qt::Key_PageDown) << Qt::KeyboardModifiers();
    }
}

void LogWindowTest::movesStopAtTheLastRow() {
    // The last row of the log is the last one to move to and to scroll to, whole, however long
    // the log; the scroll bar goes no further.
    QFETCH(int, rows);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    showLog();
    appendRows(rows);
    QTableView* grid = log_->grid();
    // Page Down is pressed as often as there are rows, far more than needed, so the presses left
    // over must stay on the last row.
    for (int press = 0; press < (key == Qt::Key_PageDown ? rows : 1); ++press) {
        QTest::keyClick(grid, static_cast<Qt::Key>(key), modifiers);
    }
    QCOMPARE(currentRow(), rows - 1);
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex())));
    const int visibleRows = grid->viewport()->height() / LogGrid::kRowHeight;
    // With 8 whole rows in view, for example, 600 rows give a maximum of 592, and 3 rows give 0
    // instead of a negative number.
    QCOMPARE(grid->verticalScrollBar()->maximum(), std::max(0, rows - visibleRows));
    QCOMPARE(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    // Looks just above the bottom edge: there is either nothing there or a row of the log, never a
    // spare row after the end.
    QVERIFY(!grid->indexAt(QPoint(5, grid->viewport()->height() - 2)).isValid() ||
            grid->indexAt(QPoint(5, grid->viewport()->height() - 2)).row() < rows);
}

// In a view with single selection, Qt's own answer to Ctrl+click on the selected row is to
// deselect it. That would leave a current row without a highlight, so the grid must not do it.
void LogWindowTest::ctrlClickKeepsTheCurrentRowHighlighted() {
    showLog();
    appendRows(3);
    QTableView* grid = log_->grid();
    const QPoint firstRow = grid->visualRect(grid->model()->index(0, 1)).center();

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, firstRow);

    QCOMPARE(currentRow(), 0);
    QVERIFY(grid->selectionModel()->isRowSelected(0, {}));
}

void LogWindowTest::copyShortcutCopiesTheCurrentRow_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C);
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert);
}

void LogWindowTest::copyShortcutCopiesTheCurrentRow() {
    QFETCH(int, key);
    QTableView* grid = log_->grid();
    showLog();
    QTest::keyClick(grid, Qt::Key(key), Qt::ControlModifier);  // an empty log copies nothing
    QCOMPARE(QGuiApplication::clipboard()->text(), kUntouched);

    log_->AppendLogRow("E17F", "MOV #0x7F, R1");
    log_->AppendLogRow("0009", "NOP");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 1)).center());
    QTest::keyClick(grid, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0009\tNOP"));
}

// Item views normally jump to the row whose text starts with the typed letters: "a" would fit A7FF
// and "0" would fit 0009. The current row has to stay at 0 all the same.
void LogWindowTest::typingDoesNotSearch() {
    showLog();
    log_->AppendLogRow("E17F", "MOV #0x7F, R1");
    log_->AppendLogRow("0009", "NOP");
    log_->AppendLogRow("A7FF", "BRA 0x06005002");
    QTableView* grid = log_->grid();
    grid->setFocus();
    QTest::keyClicks(grid, QStringLiteral("a0NOP"));
    QCOMPARE(currentRow(), 0);
}

void LogWindowTest::lastRowsShowWholeWhenScrolledToTheEnd() {
    showLog();
    appendRows(20);
    QTableView* grid = log_->grid();
    const QRect viewport = grid->viewport()->rect();
    // If the rows filled the grid exactly, the top and the last row would both be whole anyway and
    // the test would show nothing. A height of 148, say, leaves 4 pixels under the eighth row.
    QVERIFY2(viewport.height() % grid->rowHeight(0) != 0, "the rows fill the grid exactly");

    QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    // The top row is whole under the titles, and so is the last row.
    const QRect top = grid->visualRect(grid->model()->index(grid->rowAt(0), 0));
    QCOMPARE(top.top(), 0);
    const QRect last = grid->visualRect(grid->model()->index(19, 0));
    QVERIFY(viewport.contains(last));

    // Goes to the end again by the scroll bar alone, which must line the top row up just as the
    // key did.
    grid->verticalScrollBar()->setValue(0);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCOMPARE(grid->visualRect(grid->model()->index(grid->rowAt(0), 0)).top(), 0);
}

namespace {

// The first column and row of ink in the image inside the rectangle, darker than the threshold.
QPoint FirstInk(const QImage& image, const QRect& area) {
    // Minus one means that no ink has been found yet in that direction.
    QPoint first(-1, -1);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                // Rows are scanned from the top, so the first hit settles y, while x is the
                // smallest over all rows: a later row may reach further left.
                first.setX(first.x() < 0 ? x : std::min(first.x(), x));
                first.setY(first.y() < 0 ? y : first.y());
            }
        }
    }
    // Made relative to the area's corner, so that a cell somewhere in the grid can be compared
    // with a picture that starts at 0.
    return first - area.topLeft();
}

}  // namespace

// Finds the first ink of each cell and of the same text drawn alone in a corner; the cell's must
// lie 2 pixels further right and 2 further down. Comparing two drawings in the same font keeps the
// test free of numbers that depend on the font.
void LogWindowTest::cellTextStandsTwoPixelsIn() {
    showLog();
    log_->AppendLogRow("E17F", "MOV #0x7F, R1");
    log_->AppendLogRow("0009", "NOP");
    QTableView* grid = log_->grid();
    QCoreApplication::processEvents();
    const QImage shown = grid->viewport()->grab().toImage();

    // The same text with its line box at the top left corner of a white picture.
    for (int column : {0, 1}) {
        const QModelIndex cell = grid->model()->index(1, column);  // not highlighted
        const QString text = cell.data().toString();
        QImage reference(200, 30, QImage::Format_RGB32);
        reference.fill(Qt::white);
        QPainter painter(&reference);
        painter.setFont(grid->font());
        painter.setPen(Qt::black);
        painter.drawText(reference.rect(), Qt::AlignLeft | Qt::AlignTop, text);
        painter.end();

        QCOMPARE(FirstInk(shown, grid->visualRect(cell)),
                 FirstInk(reference, reference.rect()) + QPoint(2, 2));
    }
}

// Closing hides the window without deleting it, so log_ stays usable and the rows are still there
// when it is shown again.
void LogWindowTest::closeBoxOnlyHides() {
    showLog();
    appendRows(3);

    // Accepted, not refused: a refused close would also hold up the application's quit.
    QVERIFY(log_->close());

    QVERIFY(log_->isHidden());
    QVERIFY(mainWindow_->isVisible());
    QCOMPARE(log_->logModel()->lineCount(), 3);

    log_->show();  // the same window, with its rows, shows again
    QCOMPARE(log_->grid()->model()->rowCount(), 3);
}

void LogWindowTest::screenshot() {
    showLog();
    log_->AppendLogRow("E17F", "MOV #0x7F, R1");
    log_->AppendLogRow("0009", "NOP");
    log_->AppendLogRow("A7FF", "BRA 0x06005002");
    log_->AppendLogRow("2326", QStringLiteral("MOV.L R2, @ \u2013 R3"));
    log_->AppendLogRow("C5FF", "MOV.W @(0x1FE, GBR), R0");
    QCoreApplication::processEvents();

    const QImage picture = log_->grab().toImage();
    // The picture is in device pixels; dividing by the ratio gives the window's own size on a
    // scaled screen as well.
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(259, 218));
    // The directory comes from a macro joined to the file name as a literal. It has to exist
    // already, because saving does not create it and the check would fail.
    QVERIFY(picture.save(QStringLiteral(KORVANE_SCREENSHOT_DIR "/log_window.png")));
}

// Supplies main with a QApplication. The moc include below is needed because the class with
// Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(LogWindowTest)
#include "log_window_test.moc"
