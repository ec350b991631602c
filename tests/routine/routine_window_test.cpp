// The routine window through its real controls on the offscreen platform: the live listing
// beside the source, its problems, the editor's keys and colours, find, and what a screen reader
// is told.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <memory>

#include "find_bar.h"
#include "listing_pane.h"
#include "problems_list.h"
#include "qt_text.h"
#include "routine_assembly.h"
#include "routine_editor.h"
#include "routine_window.h"
#include "syntax_colors.h"

namespace {

// Milliseconds, and only an upper limit: the wait that uses it ends as soon as the listing is up
// to date, so a large value costs time in a failing run alone.
constexpr int kListingTimeout = 5000;

}  // namespace

// Qt Test runs the private slots in the order they are declared. It calls initTestCase() once,
// init() and cleanup() around every test, and pairs a slot ending in _data with the slot of the
// same name without that ending. Each test therefore gets a fresh window, while the folder for
// settings is shared by the whole run.
class RoutineWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typingShowsTheListingLineForLine();
    void listingRowsStayLevelWithTheirLinesWhenScrolled();
    void aProblemIsMarkedOnItsLineUntilItIsFixed();
    void clickOrEnterOnAProblemGoesToItsLine();
    void theListingWaitsForAPauseInTheTyping();
    void anOlderAssemblyNeverOverwritesANewerOne();
    void originMovesTheAddresses();
    void tabIndentsAsGnuSourcesDo();
    void ctrlTabMovesTheFocusOn();
    void findGoesRoundTheEnd();
    void listingKeysMoveTheCurrentLine();
    void linesAreColouredAsTheAssemblerReadsThem();
    void coloursFollowTheTheme();
    void everyThemeColourReadsOnItsBackground_data();
    void everyThemeColourReadsOnItsBackground();
    void screenReadersReadNamesAndRows();
    void screenReadersHearOfNewProblems();
    void savesAScreenshotPerTheme();

private:
    void type(const QString& text);
    void setSource(const QString& text);
    void waitForListing();

    // Made in init() and destroyed in cleanup(), so no text, cursor or theme set on one window
    // reaches the next test.
    std::unique_ptr<RoutineWindow> window_;
    // Lives as long as the test object, so the folders named in the environment outlast every
    // window; the directory is deleted with its content at the end.
    QTemporaryDir home_;
};

void RoutineWindowTest::initTestCase() {
    // The window's settings and recent files go to folders of the test's own.
    QVERIFY(home_.isValid());
    // The environment is set here because initTestCase() runs before the first init(), which makes
    // the first window.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("state"))));
}

// Leaves each test with a window that is on screen, an editor that has the focus and a listing
// that matches the still empty text.
void RoutineWindowTest::init() {
    window_ = std::make_unique<RoutineWindow>();
    window_->resize(900, 560);
    window_->show();
    // A failed check in init() makes Qt Test pass over the test it was preparing, so no test works
    // on a window that never appeared.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->editor()->setFocus();
    // Waiting out the first assembly here keeps its result from arriving in the middle of a test,
    // where it could be taken for the answer to an edit.
    waitForListing();
}

void RoutineWindowTest::cleanup() {
    window_.reset();
}

// Sends real key events, so the editor's own handling of Tab and Return takes part, which
// setSource() goes round. Line ends and tabs are sent as their keys, everything else as typed
// characters.
void RoutineWindowTest::type(const QString& text) {
    RoutineEditor* editor = window_->editor();
    editor->setFocus();
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (c == QLatin1Char('\t')) {
            QTest::keyClick(editor, Qt::Key_Tab);
        } else {
            QTest::keyClicks(editor, QString(c));
        }
    }
}

void RoutineWindowTest::setSource(const QString& text) {
    window_->editor()->setPlainText(text);
    waitForListing();
}

void RoutineWindowTest::waitForListing() {
    // The macro runs the event loop while it waits, which is what lets timers fire and a finished
    // assembly be delivered. On a timeout it records the failure and returns from this helper
    // alone.
    QTRY_VERIFY_WITH_TIMEOUT(window_->listingUpToDate(), kListingTimeout);
}

void RoutineWindowTest::typingShowsTheListingLineForLine() {
    // The constant is too wide for an instruction, so it goes to a literal pool behind the code.
    // The three instructions end at 06004006, one 0009 pads to a multiple of four, and the
    // constant lies at 06004008. D401 reaches it: 06004000 plus 4, plus 1 times 4.
    type(QStringLiteral("start:\tmov.l #0x06080000,r4\n\trts\n! done\n\tnop\n"));
    waitForListing();
    const ListingPane* listing = window_->listing();
    QCOMPARE(listing->rowText(0), QStringLiteral("Line 1: 06004000  D401  ! 0x06080000"));
    QCOMPARE(listing->rowText(1), QStringLiteral("Line 2: 06004002  000B"));
    QCOMPARE(listing->rowText(2), QStringLiteral("Line 3: no code"));
    QCOMPARE(listing->rowText(3),
             QStringLiteral("Line 4: 06004004  0009  ! in the delay slot of rts"));
    QCOMPARE(listing->rowText(4), QStringLiteral("Line 5: no code"));  // the empty last line
    // Four line ends make five lines, and the pool, which belongs to no source line, takes a sixth
    // row after them.
    QCOMPARE(listing->rowCount(), 6);
    QCOMPARE(listing->rowText(5),
             QStringLiteral("After line 5: 06004006  0009 0608 0000  ! (literal pool)"));
    QVERIFY(window_->windowTitle().endsWith(QStringLiteral(" - assembles cleanly")));
}

void RoutineWindowTest::listingRowsStayLevelWithTheirLinesWhenScrolled() {
    QString source;
    for (int line = 0; line < 300; ++line) {
        // The remainder keeps each constant from 0 to 99, within the signed eight bits that add
        // takes, so every line with text is one valid instruction.
        source += QStringLiteral("\tadd #%1,r1\n").arg(line % 100);
    }
    setSource(source);
    RoutineEditor* editor = window_->editor();
    const ListingPane* listing = window_->listing();
    // QPlainTextEdit's vertical scroll bar counts lines and not pixels, so the value set here is
    // also the number of the first visible block, which the inner loop starts from. The last
    // position tests the end of the text, where fewer lines may follow.
    for (const int scroll : {0, 17, 150, editor->verticalScrollBar()->maximum()}) {
        editor->verticalScrollBar()->setValue(scroll);
        // Lets updates that were posted by the scrolling arrive before any position is measured.
        QCoreApplication::processEvents();
        int checked = 0;
        for (int block = scroll; block < scroll + 40 && block < editor->blockCount(); ++block) {
            const QRect row = listing->rowRect(block);
            // A row with an empty rectangle has no place in the pane to compare, as can happen to
            // the later ones of the 40 lines tried.
            if (row.isEmpty()) {
                continue;
            }
            QTextCursor at(editor->document()->findBlockByNumber(block));
            const QRect line = editor->cursorRect(at);
            // The cursor's rectangle is relative to the editor's viewport and the row's to the
            // listing pane, so both are carried over to the window before their heights are
            // compared.
            const int lineTop = editor->viewport()->mapTo(window_.get(), line.topLeft()).y();
            const int rowTop = listing->mapTo(window_.get(), row.topLeft()).y();
            QVERIFY2(std::abs(rowTop - lineTop) <= 1,
                     qPrintable(QStringLiteral("line %1: row at %2, line at %3")
                                    .arg(block + 1)
                                    .arg(rowTop)
                                    .arg(lineTop)));
            // rowAt() has to be the inverse of rowRect(): the middle of a row leads back to the
            // same row.
            QCOMPARE(listing->rowAt(row.center()), block);
            ++checked;
        }
        // Without this the test would pass when every row was skipped and nothing had been
        // compared.
        QVERIFY(checked > 10);
    }
}

void RoutineWindowTest::aProblemIsMarkedOnItsLineUntilItIsFixed() {
    type(QStringLiteral("loop:\tbra loop\n\tbt loop\n\tnop\n"));
    waitForListing();
    const ProblemsList* problems = window_->problems();
    QCOMPARE(problems->count(), 1);
    QCOMPARE(
        problems->item(0)->text(),
        QStringLiteral("untitled.s:2: bt in the delay slot of bra (line 1) is a slot-illegal "
                       "instruction: the processor raises an exception instead of running it"));
    // Problem lines count from 1, while blocks and listing rows count from 0: the same line is 2
    // here and 1 in row(1) and findBlockByNumber(1).
    QCOMPARE(window_->editor()->problemLines(), std::vector<int>{2});
    QVERIFY(window_->listing()->row(1).Refused);
    QVERIFY(window_->windowTitle().endsWith(QStringLiteral(" - 1 problem")));

    // Fixed: the slot takes a nop.
    QTextCursor cursor(window_->editor()->document()->findBlockByNumber(1));
    // Selects the line's text without its line end, so insertText() replaces the instruction and
    // the number of lines stays the same.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("\tnop"));
    waitForListing();
    QCOMPARE(problems->count(), 0);
    QVERIFY(window_->editor()->problemLines().empty());
    QCOMPARE(window_->listing()->rowText(1), QStringLiteral("Line 2: 06004002  0009  ! in the "
                                                            "delay slot of bra"));
    QVERIFY(window_->windowTitle().endsWith(QStringLiteral(" - assembles cleanly")));
}

void RoutineWindowTest::clickOrEnterOnAProblemGoesToItsLine() {
    setSource(QStringLiteral("\tnop\n\tmovv r1\n\tnop\n\tnop\n\tmov #999,r0\n"));
    ProblemsList* problems = window_->problems();
    QCOMPARE(problems->count(), 2);
    RoutineEditor* editor = window_->editor();
    // visualItemRect() answers in the viewport's coordinates, so the click has to go to the
    // viewport and not to the list itself.
    const QRect second = problems->visualItemRect(problems->item(1));
    QTest::mouseClick(problems->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(editor->textCursor().blockNumber(), 4);
    QVERIFY(editor->hasFocus());

    // The click has moved the focus to the editor, so the list needs it back before Return can be
    // tried as the second way to the line.
    problems->setFocus();
    problems->setCurrentRow(0);
    QTest::keyClick(problems, Qt::Key_Return);
    QCOMPARE(editor->textCursor().blockNumber(), 1);
    QVERIFY(editor->hasFocus());
}

void RoutineWindowTest::theListingWaitsForAPauseInTheTyping() {
    setSource(QStringLiteral("\tnop\n"));
    // The number of the build on show. As long as it stays the same, no later build has taken its
    // place.
    const std::uint64_t shown = window_->shownBuild()->Generation;
    QSignalSpy shownSpy(window_.get(), &RoutineWindow::listingShown);
    // A cursor made from the document is separate from the editor's own. It takes effect only once
    // setTextCursor() hands it over, which is needed because setSource() left the editor at the
    // start.
    QTextCursor end(window_->editor()->document());
    end.movePosition(QTextCursor::End);
    window_->editor()->setTextCursor(end);
    // Keys faster than the pause: none of them waits for an assembly, and none is assembled.
    for (const QString& keys : {QStringLiteral("\t"), QStringLiteral("mov"), QStringLiteral(" #1,"),
                                QStringLiteral("r1")}) {
        // After each burst the old build is still shown and marked stale, so the reader can tell
        // that the listing lags behind the text.
        type(keys);
        QVERIFY(!window_->listingUpToDate());
        QCOMPARE(window_->shownBuild()->Generation, shown);
        QVERIFY(window_->listing()->stale());
    }
    QCOMPARE(shownSpy.count(), 0);
    waitForListing();
    // Four bursts give one new listing, for the complete line: E101 is mov #1,r1.
    QCOMPARE(shownSpy.count(), 1);
    QVERIFY(!window_->listing()->stale());
    QCOMPARE(window_->listing()->rowText(1), QStringLiteral("Line 2: 06004002  E101"));
}

void RoutineWindowTest::anOlderAssemblyNeverOverwritesANewerOne() {
    // A source that takes long to assemble, then a short one while it is assembled.
    std::string source;
    // Each round adds a load and a pool of its own, 120,000 lines in all, so that the assembly is
    // still busy when the text changes.
    for (int line = 0; line < 60000; ++line) {
        source += "\tmov.l #" + std::to_string(line) + ",r1\n\t.pool\n";
    }
    RoutineAssembly::Source now{"t.s", source, 0x06004000};
    // The assembly asks this function for the source, and it returns whatever now holds at that
    // moment. The reference stays valid because now is declared first and so destroyed last.
    RoutineAssembly assembly([&now] { return now; }, nullptr);
    // No pause for typing, so the long assembly can start as soon as the event loop runs.
    assembly.setPause(0);
    std::vector<std::string> delivered;
    QObject::connect(&assembly, &RoutineAssembly::built, &assembly,
                     [&](const std::shared_ptr<const RoutineBuild>& build) {
                         delivered.push_back(build->Text);
                         QCOMPARE(build->Text, now.Text);  // never an older source
                     });
    assembly.changed();
    QTRY_VERIFY(!assembly.upToDate());
    QTest::qWait(5);  // the long one runs now
    // The text has to be replaced before changed() is called, since the call announces a source
    // that is fetched through the function above.
    now.Text = "\tnop\n";
    assembly.changed();
    QTRY_VERIFY_WITH_TIMEOUT(assembly.upToDate(), 60000);
    // Time for a late result of the long source to arrive, which would then show up in delivered.
    QTest::qWait(50);
    // Exactly one delivery, the short text: the long result is dropped and not merely shown first.
    QCOMPARE(delivered, std::vector<std::string>{"\tnop\n"});
    QCOMPARE(assembly.latest()->Text, std::string("\tnop\n"));
}

void RoutineWindowTest::originMovesTheAddresses() {
    // The branch names an absolute address, so its code depends on where it stands. From 0600FFFE,
    // 06010000 is 2 bytes before the branch's base of 06010002, a distance of -1 instruction,
    // which gives AFFF.
    setSource(QStringLiteral("\tnop\n\tbra 0x06010000\n\tnop\n"));
    QLineEdit* origin = window_->originField();
    QCOMPARE(origin->text(), QStringLiteral("06004000"));
    origin->setFocus();
    origin->selectAll();
    QTest::keyClicks(origin, QStringLiteral("0x0600FFFC"));
    waitForListing();
    QCOMPARE(window_->origin(), 0x0600FFFCU);
    QCOMPARE(window_->listing()->rowText(0), QStringLiteral("Line 1: 0600FFFC  0009"));
    QCOMPARE(window_->listing()->rowText(1), QStringLiteral("Line 2: 0600FFFE  AFFF"));
    // Text that is no address leaves the origin as it was.
    origin->selectAll();
    // Deletes the selected text, so the field is empty. The origin keeps its last valid value and
    // the listing stays up to date.
    QTest::keyClick(origin, Qt::Key_Backspace);
    QCOMPARE(window_->origin(), 0x0600FFFCU);
    QVERIFY(window_->listingUpToDate());
}

void RoutineWindowTest::tabIndentsAsGnuSourcesDo() {
    RoutineEditor* editor = window_->editor();
    type(QStringLiteral("a:"));
    QTest::keyClick(editor, Qt::Key_Tab);
    type(QStringLiteral("nop\nrts\nnop"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("a:\tnop\nrts\nnop"));
    // The tab width is kept in pixels, so it is compared with eight blanks in the editor's own
    // font.
    QCOMPARE(editor->tabStopDistance(),
             8.0 * editor->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // Two lines selected: Tab indents both, Shift+Tab takes it away again.
    QTextCursor cursor(editor->document()->findBlockByNumber(1));
    // The selection runs from the start of the second line to one character into the third. A line
    // that is only partly selected is indented too.
    cursor.setPosition(editor->document()->findBlockByNumber(2).position() + 1,
                       QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->toPlainText(), QStringLiteral("a:\tnop\n\trts\n\tnop"));
    // Shift+Tab reaches a widget as the key Backtab with the Shift modifier, so that is what has
    // to be sent.
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(editor->toPlainText(), QStringLiteral("a:\tnop\nrts\nnop"));
    // And one undo step takes back each.
    editor->undo();
    QCOMPARE(editor->toPlainText(), QStringLiteral("a:\tnop\n\trts\n\tnop"));
}

void RoutineWindowTest::ctrlTabMovesTheFocusOn() {
    RoutineEditor* editor = window_->editor();
    editor->setFocus();
    // A plain Tab writes into the text, so the keyboard needs Ctrl to leave the editor. The
    // listing takes no tabs, and a plain Tab moves on from there.
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    QTRY_VERIFY(window_->listing()->hasFocus());
    QTest::keyClick(window_->listing(), Qt::Key_Tab);
    QTRY_VERIFY(window_->problems()->hasFocus());
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(window_->originField()->hasFocus());
    // None of the keys sent to move the focus may leave a tab in the source.
    QVERIFY(editor->toPlainText().isEmpty());
}

void RoutineWindowTest::findGoesRoundTheEnd() {
    setSource(QStringLiteral("\tnop\n\trts\n\tNOP\n"));
    RoutineEditor* editor = window_->editor();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
    auto* bar = window_->findChild<FindBar*>(QStringLiteral("FindBar"));
    QTRY_VERIFY(bar->input()->hasFocus());
    QTest::keyClicks(bar->input(), QStringLiteral("nop"));
    QTest::keyClick(bar->input(), Qt::Key_Return);
    QCOMPARE(editor->textCursor().blockNumber(), 0);
    QTest::keyClick(bar->input(), Qt::Key_Return);
    QCOMPARE(editor->textCursor().blockNumber(), 2);  // either case
    QTest::keyClick(bar->input(), Qt::Key_Return);
    QCOMPARE(editor->textCursor().blockNumber(), 0);  // round the end
    QTest::keyClick(bar->input(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(editor->textCursor().blockNumber(), 2);  // back round the start
    bar->input()->setText(QStringLiteral("jsr"));
    // Called directly for its result: false when nothing matches even after going round, with the
    // label telling the user the same.
    QVERIFY(!bar->findNext());
    QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("FindResult"))->text(),
             QStringLiteral("Not found"));
    QTest::keyClick(bar->input(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QTRY_VERIFY(editor->hasFocus());
}

void RoutineWindowTest::listingKeysMoveTheCurrentLine() {
    setSource(QStringLiteral("\tnop\n\tmov #1,r1\n\trts\n\tnop\n"));
    ListingPane* listing = window_->listing();
    RoutineEditor* editor = window_->editor();
    listing->setFocus();
    QCOMPARE(listing->currentRow(), 0);
    QTest::keyClick(listing, Qt::Key_Down);
    QCOMPARE(listing->currentRow(), 1);
    QCOMPARE(editor->textCursor().blockNumber(), 1);
    QTest::keyClick(listing, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("06004002  E101"));
    QTest::keyClick(listing, Qt::Key_End);
    QCOMPARE(listing->currentRow(), listing->rowCount() - 1);
    // Home and two steps down lead to the third row. Return then gives the editor both the focus
    // and that line.
    QTest::keyClick(listing, Qt::Key_Home);
    QTest::keyClick(listing, Qt::Key_Down);
    QTest::keyClick(listing, Qt::Key_Down);
    QTest::keyClick(listing, Qt::Key_Return);
    QTRY_VERIFY(editor->hasFocus());
    QCOMPARE(editor->textCursor().blockNumber(), 2);
    // The editor's cursor takes the listing's current row along.
    editor->moveCursor(QTextCursor::Start);
    QCOMPARE(listing->currentRow(), 0);
}

void RoutineWindowTest::linesAreColouredAsTheAssemblerReadsThem() {
    setSource(QStringLiteral("loop:\tmov.l @(4,r2),r1 ! count\n\t.long 12\n"));
    const SyntaxColors& colors = window_->editor()->colors();
    const QTextBlock first = window_->editor()->document()->firstBlock();
    // The colours lie in the layout's format ranges and not in the text's own character formats,
    // so they are looked up there. A range covers start up to, but not including, start + length;
    // a place no range covers gives a default format.
    const auto formatAt = [](const QTextBlock& block, int at) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (at >= range.start && at < range.start + range.length) {
                return range.format;
            }
        }
        return QTextCharFormat();
    };
    const QString text = first.text();
    QCOMPARE(formatAt(first, text.indexOf(QLatin1String("loop"))).foreground().color(),
             colors.role(RoutineSpanRole::Label));
    const QTextCharFormat mnemonic = formatAt(first, text.indexOf(QLatin1String("mov.l")));
    QCOMPARE(mnemonic.foreground().color(), colors.role(RoutineSpanRole::Mnemonic));
    QCOMPARE(mnemonic.fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(first, text.indexOf(QLatin1String("4,"))).foreground().color(),
             colors.role(RoutineSpanRole::Number));
    QCOMPARE(formatAt(first, text.indexOf(QLatin1String("r2"))).foreground().color(),
             colors.role(RoutineSpanRole::Register));
    const QTextCharFormat remark = formatAt(first, text.indexOf(QLatin1String("count")));
    QCOMPARE(remark.foreground().color(), colors.role(RoutineSpanRole::Remark));
    QVERIFY(remark.fontItalic());
    const QTextBlock second = first.next();
    QCOMPARE(formatAt(second, second.text().indexOf(QLatin1String(".long"))).foreground().color(),
             colors.role(RoutineSpanRole::Directive));
    // Text after a character outside ASCII is coloured where it stands.
    setSource(QStringLiteral("\tnop ! \u30AB\u30A6\u30F3\u30C8 \U0001F600\n\tmov r1,r2\n"));
    const QTextBlock withKana = window_->editor()->document()->firstBlock();
    const int remarkAt = withKana.text().indexOf(QLatin1Char('!'));
    // Positions in a block count UTF-16 units. This line has 14 of them but 24 bytes in UTF-8, as
    // each kana takes three bytes and the emoji four. Ranges counted in bytes would miss the last
    // unit.
    QCOMPARE(formatAt(withKana, withKana.text().size() - 1).foreground().color(),
             colors.role(RoutineSpanRole::Remark));
    // The blank before the mark does not belong to the remark, so the range must not begin too
    // early either.
    QVERIFY(formatAt(withKana, remarkAt - 1).foreground().color() !=
            colors.role(RoutineSpanRole::Remark));
}

void RoutineWindowTest::coloursFollowTheTheme() {
    setSource(QStringLiteral("\tnop\n"));
    const QTextBlock block = window_->editor()->document()->firstBlock();
    QSet<QRgb> seen;
    for (const SchemeColors& scheme : NamedSchemeColors()) {
        window_->setColorScheme(scheme.scheme);
        const SyntaxColors expected = SyntaxColorsFor(scheme.scheme);
        // The mnemonic is the first coloured part of this line, so the front range is its own. The
        // text is not edited in the loop: changing the theme alone has to colour it again.
        QCOMPARE(block.layout()->formats().front().format.foreground().color(),
                 expected.role(RoutineSpanRole::Mnemonic));
        QCOMPARE(window_->editor()->palette().color(QPalette::Base), expected.background);
        seen.insert(expected.role(RoutineSpanRole::Mnemonic).rgb());
    }
    // As many different mnemonic colours as themes, so no theme may fall back on the colours of
    // another.
    QCOMPARE(seen.size(), int(NamedSchemeColors().size()));
}

void RoutineWindowTest::everyThemeColourReadsOnItsBackground_data() {
    QTest::addColumn<int>("scheme");
    for (const SchemeColors& scheme : NamedSchemeColors()) {
        // The scheme travels as an int, and its number in the row's name tells which theme failed.
        QTest::addRow("scheme %d", int(scheme.scheme)) << int(scheme.scheme);
    }
}

void RoutineWindowTest::everyThemeColourReadsOnItsBackground() {
    QFETCH(int, scheme);
    const SyntaxColors colors = SyntaxColorsFor(static_cast<ColorScheme>(scheme));
    // Text can stand on the plain background, on the cursor's line and on a line with a problem,
    // and has to be readable on all three.
    for (const QColor& background : {colors.background, colors.currentLine, colors.problemLine}) {
        for (std::size_t role = 0; role < colors.roles.size(); ++role) {
            QVERIFY2(ContrastRatio(colors.roles[role], background) >= kMinimumTextContrast,
                     qPrintable(QStringLiteral("role %1 on %2: %3")
                                    .arg(role)
                                    .arg(background.name(), QString::number(ContrastRatio(
                                                                colors.roles[role], background)))));
        }
        QVERIFY(ContrastRatio(colors.text, background) >= kMinimumTextContrast);
        QVERIFY(ContrastRatio(colors.quiet, background) >= kMinimumTextContrast);
        QVERIFY(ContrastRatio(colors.problem, background) >= kMinimumTextContrast);
    }
    QVERIFY(ContrastRatio(colors.lineNumber, colors.margin) >= kMinimumTextContrast);
    // The cursor's line is never taken for a line with an error.
    QVERIFY2(ColorDistance(colors.currentLine, colors.problemLine) >= kLinesApart,
             qPrintable(colors.currentLine.name() + QLatin1Char(' ') + colors.problemLine.name()));
    // The parts a line mixes are told apart by their colour, not only by their place.
    const RoutineSpanRole apart[] = {RoutineSpanRole::Mnemonic, RoutineSpanRole::Directive,
                                     RoutineSpanRole::Register, RoutineSpanRole::Number,
                                     RoutineSpanRole::Symbol,   RoutineSpanRole::Remark};
    for (const RoutineSpanRole one : apart) {
        for (const RoutineSpanRole other : apart) {
            // Takes each pair once and no role with itself: six roles give 15 comparisons.
            if (one < other) {
                const QColor a = colors.role(one);
                const QColor b = colors.role(other);
                QVERIFY2(ColorDistance(a, b) >= kRolesApart,
                         qPrintable(QStringLiteral("roles %1 and %2: %3 and %4")
                                        .arg(int(one))
                                        .arg(int(other))
                                        .arg(a.name(), b.name())));
            }
        }
    }
}

void RoutineWindowTest::screenReadersReadNamesAndRows() {
    setSource(QStringLiteral("\tmov #1,r0\n\tmovv\n"));
    // Qt owns the interface it returns and keeps it for the widget, so the tests never delete one.
    const auto named = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget);
    };
    QAccessibleInterface* editor = named(window_->editor());
    QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("Routine source"));
    QCOMPARE(editor->role(), QAccessible::EditableText);
    QAccessibleInterface* origin = named(window_->originField());
    QCOMPARE(origin->text(QAccessible::Name), QStringLiteral("Origin"));
    QAccessibleInterface* problems = named(window_->problems());
    QCOMPARE(problems->text(QAccessible::Name), QStringLiteral("Problems"));
    QCOMPARE(problems->role(), QAccessible::List);
    QAccessibleInterface* listing = named(window_->listing());
    QCOMPARE(listing->text(QAccessible::Name), QStringLiteral("Listing"));
    QCOMPARE(listing->role(), QAccessible::List);
    QCOMPARE(listing->childCount(), window_->listing()->rowCount());
    QCOMPARE(listing->child(0)->text(QAccessible::Name), QStringLiteral("Line 1: 06004000  E001"));
    QCOMPARE(listing->child(0)->role(), QAccessible::ListItem);
    QVERIFY(listing->child(1)
                ->text(QAccessible::Name)
                .startsWith(QStringLiteral("Line 2: 06004002  ")));
    // The listing's rows are not widgets, so child() and indexOfChild() have to agree about which
    // object stands for which row.
    QCOMPARE(listing->indexOfChild(listing->child(1)), 1);
    QVERIFY(listing->child(0)->state().selected);
    window_->listing()->setFocus();
    // Compares pointers, so child(0) has to return the same object each time it is asked.
    QTRY_VERIFY(listing->focusChild() == listing->child(0));
    QTest::keyClick(window_->listing(), Qt::Key_Down);
    QVERIFY(listing->child(1)->state().focused);
    QVERIFY(!listing->child(0)->state().selected);
}

void RoutineWindowTest::screenReadersHearOfNewProblems() {
    // What the problems list tells as it changes (the event that carries it is read over
    // AT-SPI by the end-to-end tests: offscreen, Qt sends none).
    setSource(QStringLiteral("\tmovv r1\n\tmov #300,r0\n"));
    QCOMPARE(window_->problems()->accessibleDescription(),
             QStringLiteral("2 problems. untitled.s:1: unknown instruction 'movv'"));
    setSource(QStringLiteral("\tnop\n"));
    QCOMPARE(window_->problems()->accessibleDescription(),
             QStringLiteral("No problems: the routine assembles cleanly."));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(window_->problems())->text(QAccessible::Description),
        window_->problems()->accessibleDescription());
}

void RoutineWindowTest::savesAScreenshotPerTheme() {
    setSource(QStringLiteral(
        "! Count the calls the game makes from 0x06004010 to its routine at 0x06004800.\n"
        "\t.expect 0x06004010, \"B3F6 0009\"  ! bsr 0x6004800; nop\n"
        "\t.at\t0x06004010\n"
        "\tbsr\tcount_calls\t! the call comes to us now\n"
        "\tnop\n"
        "\t.at\t0x06004F00\t! free space near the end\n"
        "count_calls:\n"
        "\tmov.l\t#0x0607F000,r1\t! our counter (a pool)\n"
        "\tmov.l\t@r1,r0\n"
        "\tadd\t#1,r0\n"
        "\tbra\t0x06004800\t! on to the game's routine\n"
        "\tmov.l\tr0,@r1\t\t! in the delay slot\n"
        "\tbt\tcount_calls\n"));
    window_->editor()->goToLine(12);
    // The scale becomes part of the file name, so runs at different scales do not overwrite each
    // other: theme 1 at scale 2 gives routine_window_theme_1_scale_2.png.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    for (const SchemeColors& scheme : NamedSchemeColors()) {
        window_->setColorScheme(scheme.scheme);
        QCoreApplication::processEvents();
        const QString name =
            QStringLiteral(KORVANE_ARTEFACT_DIR "/routine_window_theme_%1%2.png")
                .arg(int(scheme.scheme))
                .arg(scale.isEmpty() ? QString() : QStringLiteral("_scale_") + scale);
        // Saving fails if the folder in KORVANE_ARTEFACT_DIR does not exist, as save() creates
        // none. How the picture looks is not checked here.
        QVERIFY(window_->grab().save(name));
    }
}

// Makes a full QApplication, which widgets need. The moc output is included below because the
// class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(RoutineWindowTest)
#include "routine_window_test.moc"
