/*
 * Opens the main window TForm1 offscreen or on a display, drives it with simulated mouse,
 * keyboard, input-method, wheel and accessibility actions, and compares what its controls then
 * show with literal values or with the instruction catalogue. For a test, init() points the
 * configuration folder at a temporary one and clears the stored settings, openWindow() builds and
 * activates a new window, a WindowDriver finds and operates its controls, and cleanup() destroys
 * the window. Tests of appearance grab the window or a control into an image and count pixels, so
 * they work in screen pixels and have to allow for the scale factor. Settings must be in place
 * before the window is opened.
 */
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "category_buttons.h"
#include "gradient_panel.h"
#include "instr_catalog.h"
#include "korvane_version.h"
#include "log_model.h"
#include "log_window.h"
#include "main_window.h"
#include "qt_text.h"
#include "themes.h"
#include "up_down.h"
#include "window_driver.h"
#include "window_font.h"
#include "window_placement.h"

// Qt Test runs the private slots as tests in the order of their declaration. A slot whose name
// ends in _data is not a test itself: it fills the table for the slot of the same name without the
// suffix, which then runs once per row. A new test needs a declaration here, or it is not run.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // These three names are special to Qt Test: initTestCase() runs once before the tests, init()
    // and cleanup() run around a test function, and for one with a data table around each of its
    // rows.
    void initTestCase();
    void init();
    void cleanup();

    void startsWithFirstEntriesAndDefaultFields();
    void layoutMatchesTheDesign();
    void groupBoxFramesPassAboveTheirControls_data();
    void groupBoxFramesPassAboveTheirControls();
    void tabMovesThroughTheControlsInTheirDesignedOrder();
    void tabOnAPageFollowsTheOrderOnScreen_data();
    void everyTabStopShowsTheFocus_data();
    void everyTabStopShowsTheFocus();
    void helpMemoShowsTheFocusItHasAtTheStart();
    void tabOnAPageFollowsTheOrderOnScreen();
    void ctrlTabKeepsTheFocusInTheInstructionTabs_data();
    void ctrlTabKeepsTheFocusInTheInstructionTabs();
    void descriptionFollowsButtonAndBack();
    void descriptionKeepsItsHighlight_data();
    void descriptionKeepsItsHighlight();
    void listsStayExpanded();
    void tabsKeepTheirSelections();
    void generatesThroughTheControls_data();
    void generatesThroughTheControls();
    void generationUsesTheVisiblePageOnly();
    void operandFieldTakesTypedHexOnly();
    void operandFieldRefusesEveryPastePath();
    void inputMethodTextObeysTheTypingRule_data();
    void inputMethodTextObeysTheTypingRule();
    void pcLowIsNormalisedWhenTheFocusLeaves_data();
    void pcLowIsNormalisedWhenTheFocusLeaves();
    void pcLowAcceptsPasteThroughShiftInsert();
    void pcLowHoldsAtMostFiveCharacters();
    void deleteKeepsItsMeaningInTheHexFields_data();
    void deleteKeepsItsMeaningInTheHexFields();
    void hexFieldsRefuseModifiedCharacterKeys_data();
    void hexFieldsRefuseModifiedCharacterKeys();
    void pcLowTakesAPasteFromItsContextMenu();
    void pcLowIsLeftAloneWhileAnotherWindowHasTheFocus();
    void themesStopAtTheirBoundsAndRecolorEveryList();
    void storedSettingsAreApplied_data();
    void storedSettingsAreApplied();
    void closingWritesTheSettings();
    void closingWithAnUnwritableConfigFolderStillCloses();
    void centredAtTheFirstShowOnly();
    void logButtonShowsAndHidesTheLog();
    void focusedButtonAnswersEnterAsSpace_data();
    void focusedButtonAnswersEnterAsSpace();
    void enterElsewhereGeneratesNothing_data();
    void enterElsewhereGeneratesNothing();
    void generatedCodesAreLoggedWhetherShownOrNot();
    void logStaysDockedWhenTheMainWindowMoves();
    void logStaysWhereTheUserPutItUntilTheMainWindowMoves();
    void aboutBoxShowsCreditLicenceAndContactAndClosesOnEscape();
    void aboutBoxSpeaksInTheWindowsFontAndPointsToTheReadme();
    void windowFontIsTheExpectedOne();
    void boldTextLooksBold();
    void boldTextStaysBoldAsDrawn_data();
    void boldTextStaysBoldAsDrawn();
    void everyCaptionFitsItsButton();
    void everyLabelShowsItsWholeText();
    void savesAScreenshotPerTheme();
    void screenReadersSeeEveryControl();
    void generatedCodeIsToldToScreenReaders();

private:
    // Puts a new window into window_ and returns a borrowed pointer to it. The pointer is good
    // until the next call or until cleanup(), whichever comes first.
    TForm1* openWindow();
    // The window with every instruction page built, for tests that look at pages nobody has
    // opened.
    TForm1* openWindowWithEveryPage();
    // The settings file inside the folder that init() names in XDG_CONFIG_HOME. The tests write it
    // before a window opens and read it after one has closed.
    QString configFile() const { return config_->path() + QStringLiteral("/QARN.conf"); }
    // Has to be called before openWindow() for the new window to find the content at its start.
    void writeConfig(const QByteArray& content) const;

    // One folder serves the whole run, so init() removes the file in it to keep one test's
    // settings from reaching the next.
    std::unique_ptr<QTemporaryDir> config_;
    // Replaced by each openWindow() and emptied by cleanup(). Declared after config_, so it is
    // also destroyed before the folder goes.
    std::unique_ptr<TForm1> window_;
};

namespace {

// The search goes down through all levels of children and does not ask whether they are visible,
// so lists on hidden pages are found too, provided their pages have been built. The window keeps
// the ownership.
QList<CategoryButtons*> AllLists(QWidget* window) {
    return window->findChildren<CategoryButtons*>();
}

// The least step in one colour channel that tells a control with the focus from one without,
// and how many of the pixels of a control and the band around it must take such a step.
constexpr int kFocusContrast = 80;
// Counted in screen pixels by ChangedPixels(), so at a larger scale factor the same mark reaches
// the count more easily.
constexpr int kFocusMarkPixels = 12;

// qGray() weighs the channels 11:16:5, so a colour counts by its brightness: pure red gives 87 and
// is ink, pure yellow gives 215 and is not. The soft edge pixels of smoothed text count once they
// are darker than the middle.
bool IsInk(QRgb pixel) {
    return qGray(pixel) < 128;
}

// How many pixels of the image, or of an area of it in screen pixels, are ink.
int Ink(const QImage& image, const QRect& area) {
    // QRect's bottom() and right() are the last row and column inside it, hence the loops with <=.
    // An empty area has its bottom above its top and gives 0. The area has to lie inside the
    // image, as pixel() has no valid answer outside it.
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ink += IsInk(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return ink;
}

int Ink(const QImage& image) {
    return Ink(image, image.rect());
}

// How many pixels the text covers, drawn in black on white in the font.
int TextInk(const QFont& font, const QString& text) {
    // The image is 20 pixels wider and 10 higher than the measured text, and the text starts at
    // column 10 with its ascent 5 rows down, so strokes that reach a little beyond the measure are
    // still counted.
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 10, QImage::Format_RGB32);
    // A new QImage has undefined content, so it needs the white fill before dark pixels can be
    // counted in it.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 5 + metrics.ascent(), text);
    // Ends the drawing before the image is read.
    painter.end();
    return Ink(image);
}

// The median length of the runs of ink along the rows of an area in screen pixels: the width
// of a text's vertical strokes, whatever the width of its letters.
int StrokeWidth(const QImage& image, const QRect& area) {
    // The map keeps the lengths in ascending order, which the search for the median below relies
    // on.
    std::map<int, int> runs;  // length -> how many
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0;
        // Goes one column past the area so that a run touching the right edge is closed and
        // counted like the others. The test of x comes first in the condition below, so no pixel
        // is read in that extra column.
        for (int x = area.left(); x <= area.right() + 1; ++x) {
            if (x <= area.right() && IsInk(image.pixel(x, y))) {
                ++run;
            } else if (run > 0) {
                ++runs[run];
                ++count;
                run = 0;
            }
        }
    }
    // Adds up the runs from the shortest length until half of them are covered. With two runs of 1
    // pixel, five of 2 and one of 9, count is 8: after length 1 seen is 2 and 4 < 8, after length
    // 2 seen is 7 and 14 >= 8, so the result is 2. The long run, such as the bar of a letter, does
    // not pull it up as it would a mean.
    int seen = 0;
    for (const auto& [length, times] : runs) {
        seen += times;
        if (seen * 2 >= count) {
            return length;
        }
    }
    // Reached when the area holds no ink at all. The callers then see a stroke of width 0, which
    // fails their minimum.
    return 0;
}

// The stroke width of what a control draws inside the part of it given in its own pixels, as
// the control shows in a picture of its whole window, in the window's own pixels.
double DrawnStrokeWidth(QWidget* control, const QRect& part) {
    // The picture is taken of the whole window because at a fractional scale a control's place in
    // the window decides how its edges and glyphs fall on the screen pixels.
    QWidget* window = control->window();
    const QImage image = window->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QRect shown = part.translated(control->mapTo(window, QPoint(0, 0)));
    // Rounds inwards, so screen pixels partly outside the part are left out. At scale 1.5 columns
    // 3 to 12 become ceil(4.5) = 5 to floor(19.5) - 1 = 18.
    const QRect area(
        QPoint(qCeil(shown.left() * scale), qCeil(shown.top() * scale)),
        QPoint(qFloor((shown.right() + 1) * scale) - 1, qFloor((shown.bottom() + 1) * scale) - 1));
    // The intersection keeps the pixel reads inside the picture. Dividing by the scale gives
    // window pixels: a stroke of 3 screen pixels at scale 1.5 is returned as 2.0.
    return StrokeWidth(image, area & image.rect()) / scale;
}

// How many pixels of a label its text covers, as the label draws it.
int LabelInk(QLabel* label) {
    // The count is in screen pixels, so two results can be compared only when taken at the same
    // scale.
    return Ink(label->grab().toImage());
}

// How many pixels of ink a caption shows inside a button of the width, as a list with that one
// button draws it at the screen's scale: the screen pixels wholly inside the area the caption
// is clipped to.
int CaptionInk(const CategoryButtons& model, const QString& caption, int buttonWidth) {
    // A separate list that is never shown: grab() draws it all the same. It takes the font and the
    // button height from the model, so two calls with the same caption differ in nothing but the
    // button's width.
    CategoryButtons list;
    list.setFont(model.font());
    list.setButtonCaptions({caption});
    list.setButtonHeight(model.buttonHeight());
    list.setButtonWidth(buttonWidth);
    list.resize(buttonWidth + 20, model.buttonHeight() + 60);
    const QImage image = list.grab().toImage();
    const qreal scale = image.devicePixelRatio();
    // Two pixels are taken off on each side so that the button's border does not count as ink.
    const QRect inside = list.buttonRect(0).adjusted(2, 2, -2, -2);
    return Ink(image, QRect(QPoint(qCeil(inside.left() * scale), qCeil(inside.top() * scale)),
                            QPoint(qFloor((inside.right() + 1) * scale) - 1,
                                   qFloor((inside.bottom() + 1) * scale) - 1)));
}

// The window's scale factor in screenshot names: "" at 1, "_scale_1.5" at 1.5.
QString ScaleSuffix(const QWidget* window) {
    const qreal scale = window->devicePixelRatio();
    return scale == 1 ? QString() : QStringLiteral("_scale_%1").arg(scale);
}

// The tests run once with Tahoma and once in an environment without it (see CMakeLists.txt);
// the screenshots are named after the case.
bool TahomaExpected() {
    // With the variable unset the answer is yes: the empty result differs from "fallback". Only
    // the exact word "fallback" selects the other case.
    return qEnvironmentVariable("KORVANE_EXPECTED_FONT") != QStringLiteral("fallback");
}

}  // namespace

// When a check in here fails, Qt Test runs none of the tests, so none of them works without the
// folder.
void MainWindowTest::initTestCase() {
    config_ = std::make_unique<QTemporaryDir>();
    QVERIFY(config_->isValid());
}

void MainWindowTest::init() {
    // Set again for each test, not just once, because
    // closingWithAnUnwritableConfigFolderStillCloses() points the variable elsewhere.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
    // Finding no file to remove is the normal case, so the result is not looked at.
    QFile::remove(configFile());
}

// Runs after a failed test as well. A test's own log window is a local variable of the test, so it
// is already destroyed when the main window goes here.
void MainWindowTest::cleanup() {
    window_.reset();
}

TForm1* MainWindowTest::openWindow() {
    // The new window is built completely before the assignment destroys the one held until then,
    // so during a second call in one test both exist for a moment.
    window_ = std::make_unique<TForm1>();
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // Only warns when the wait times out: tests that need no focus can still pass, and those that
    // need it fail at their own checks.
    if (!QTest::qWaitForWindowActive(window_.get())) {
        qWarning("the window did not become active");
    }
    return window_.get();
}

TForm1* MainWindowTest::openWindowWithEveryPage() {
    // Pages are otherwise built when they are first opened, so controls of unopened pages could
    // not be found by name.
    openWindow()->buildRemainingPages();
    return window_.get();
}

void MainWindowTest::writeConfig(const QByteArray& content) const {
    QFile file(configFile());
    // A failed QVERIFY leaves this helper, not the test that called it: the failure is recorded
    // and the test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed, and with that written out, when the local variable goes at the end.
    file.write(content);
}

void MainWindowTest::startsWithFirstEntriesAndDefaultFields() {
    // Needs the pages nobody has opened, since the loop below looks at the first entry of each
    // one.
    WindowDriver ui(openWindowWithEveryPage());
    QCOMPARE(window_->windowTitle(), QStringLiteral("QARN - Korvane (v" KORVANE_SHORT_VERSION ")"));
    QCOMPARE(ui.groupTabs()->currentIndex(), 0);
    QCOMPARE(ui.field("ValDisp_X")->text(), QStringLiteral("0"));
    QCOMPARE(ui.field("PC_1")->text(), QStringLiteral("060"));
    QVERIFY(ui.field("PC_1")->isReadOnly());
    QCOMPARE(ui.field("PC_2")->text(), QStringLiteral("04000"));
    QVERIFY(ui.field("CodeHex_X")->text().isEmpty());
    QVERIFY(ui.field("String_X")->text().isEmpty());
    QCOMPARE(ui.find<CategoryButtons>(QStringLiteral("Rn_X"))->selectedIndex(), 0);
    QCOMPARE(ui.find<CategoryButtons>(QStringLiteral("Rm_X"))->selectedIndex(), 0);

    // The catalogue is the source of the expected values here, so a changed caption or description
    // needs no change in this test, while a changed number of pages does.
    const auto& groups = InstrCatalog().Groups;
    int pages = 0;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        QCOMPARE(ui.pageTabs(g)->currentIndex(), 0);
        // g and p are the positions in the catalogue, and the driver finds the list and the
        // descriptions of a page by the same pair.
        for (int p = 0; p < static_cast<int>(groups[g].Pages.size()); ++p, ++pages) {
            CategoryButtons* list = ui.buttons(g, p);
            QListWidget* descriptions = ui.descriptions(g, p);
            QVERIFY2(list && descriptions, qPrintable(QStringLiteral("page %1,%2").arg(g).arg(p)));
            const auto& entries = groups[g].Pages[p].Entries;
            // A button and a description line belong together by their index, so both lists must
            // have as many items as the page has entries.
            QCOMPARE(list->buttonCount(), static_cast<int>(entries.size()));
            QCOMPARE(descriptions->count(), static_cast<int>(entries.size()));
            QCOMPARE(list->buttonCaption(0), ToQString(entries[0].Caption));
            QCOMPARE(descriptions->item(0)->text(), ToQString(entries[0].Description));
            QCOMPARE(list->selectedIndex(), 0);
            QCOMPARE(descriptions->currentRow(), 0);  // "Logical operations" included
            QVERIFY(!list->isCollapsed());
        }
    }
    // Guards against a catalogue that has lost a page, which the loops above would pass over
    // without a word. themesStopAtTheirBoundsAndRecolorEveryList() builds on the same 12.
    QCOMPARE(pages, 12);
}

void MainWindowTest::layoutMatchesTheDesign() {
    WindowDriver ui(openWindowWithEveryPage());
    QCOMPARE(window_->size(), QSize(704, 637));
    // Equal limits mean that the window cannot be resized, which the fixed geometry below depends
    // on.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));

    // Each rectangle is x, y, width and height within the control's own parent, not within the
    // window. Back_X starts at -1,-1 and is two pixels larger than the window both ways, 706 by
    // 639 against 704 by 637, so its outermost pixels lie outside.
    const struct {
        const char* name;
        QRect geometry;
    } controls[] = {
        {"Back_X", {-1, -1, 706, 639}},       {"Instr_types", {6, 8, 693, 483}},
        {"RegVal_X", {6, 495, 380, 137}},     {"Result_X", {392, 495, 307, 61}},
        {"HelpFrame_0", {392, 559, 306, 73}}, {"Memo1", {8, 15, 291, 49}},
        {"About_X", {367, 9, 46, 19}},        {"UpDown1", {655, 6, 43, 22}},
        {"Rn_X", {4, 15, 128, 116}},          {"Rm_X", {135, 15, 128, 116}},
        {"ValDisp_X", {269, 40, 103, 21}},    {"PC_1", {269, 79, 27, 21}},
        {"PC_2", {304, 79, 68, 21}},          {"iLog", {267, 106, 105, 23}},
        {"String_X", {9, 30, 149, 21}},       {"CodeHex_X", {164, 30, 64, 21}},
        {"GenCode_X", {234, 18, 65, 33}},     {"Instructions_3", {6, 2, 672, 448}},
        {"Pages_7", {8, 16, 658, 424}},       {"Name_41X", {4, 3, 640, 140}},
        {"Oper_41", {4, 150, 480, 240}},      {"GroupBox5", {492, 144, 152, 249}},
        {"Name_21X", {4, 3, 640, 68}},        {"GroupBox2", {4, 75, 640, 68}},
        {"Name_73X", {4, 3, 640, 92}},
    };
    for (const auto& control : controls) {
        auto* widget = ui.find<QWidget>(QLatin1String(control.name));
        QVERIFY2(widget != nullptr, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
    }
    // "Themes:" keeps its place before the theme selector; a font wider than Tahoma widens it
    // to the left.
    const QRect themes = ui.find<QLabel>(QStringLiteral("iThemes"))->geometry();
    // right() is the last column inside the label. With Tahoma it starts at 606 and is therefore
    // 646 - 606 + 1 = 41 pixels wide; another font may move the left edge but not this one.
    QCOMPARE(themes.right(), 646);
    QCOMPARE(themes.top(), 11);
    QCOMPARE(themes.height(), 13);
    if (TahomaExpected()) {
        QCOMPARE(themes.left(), 606);
    }
    QVERIFY(themes.left() > ui.find<QWidget>(QStringLiteral("About_X"))->geometry().right());
    QCOMPARE(ui.find<QPushButton>(QStringLiteral("GenCode_X"))->text(),
             QStringLiteral("Generate code"));
    // A default button would answer Enter pressed elsewhere; enterElsewhereGeneratesNothing()
    // checks the effect.
    QVERIFY(!ui.find<QPushButton>(QStringLiteral("GenCode_X"))->isDefault());
    QCOMPARE(ui.find<QPushButton>(QStringLiteral("iLog"))->text(), QStringLiteral("Show log"));
    QCOMPARE(ui.find<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText().split('\n').size(),
             11);
    QCOMPARE(
        ui.find<QPlainTextEdit>(QStringLiteral("GroupBox5Memo"))->toPlainText(),
        QStringLiteral("* Worse result in \nterms of speed \ncompared to similar \ninstruction."));
    // The seven group tabs end before the About button that stands on their line.
    QTabBar* groupBar = ui.groupTabs()->tabBar();
    // Both positions are converted to window coordinates, which makes them comparable although the
    // tab bar and the button have different parents. Tab 6 is the seventh.
    const QPoint lastTabEnd = groupBar->mapTo(window_.get(), groupBar->tabRect(6).topRight());
    const auto* about = ui.find<QWidget>(QStringLiteral("About_X"));
    QVERIFY(lastTabEnd.x() < about->mapTo(window_.get(), QPoint(0, 0)).x());
    // One-line labels show their whole text.
    auto* pcLabel = ui.find<QLabel>(QStringLiteral("PC_1Label"));
    QVERIFY(pcLabel->width() >= pcLabel->fontMetrics().horizontalAdvance(pcLabel->text()));
    // The operand's label keeps to its two lines, inside its box, above its field.
    auto* operandLabel = ui.find<QLabel>(QStringLiteral("ValDisp_XLabel"));
    // Asked for the height at its real width the label answers with its wrapped text, and at ten
    // times that width with a single line. More than one such line and at most two means exactly
    // two lines.
    const int textHeight = operandLabel->heightForWidth(operandLabel->width());
    const int lineHeight = operandLabel->heightForWidth(10 * operandLabel->width());
    QVERIFY(textHeight > lineHeight);
    QVERIFY(textHeight <= 2 * lineHeight);
    QVERIFY(textHeight <= operandLabel->height());
    QVERIFY(operandLabel->geometry().right() < operandLabel->parentWidget()->width());
    QVERIFY(operandLabel->geometry().bottom() < ui.field("ValDisp_X")->geometry().top());

    // On "Logical operations" the remark box comes before the description list.
    const QObjectList children = ui.buttons(3, 0)->parentWidget()->children();
    QCOMPARE(children.indexOf(ui.find<QWidget>(QStringLiteral("GroupBox5"))), 1);
    QCOMPARE(children.indexOf(ui.descriptions(3, 0)), 2);
}

void MainWindowTest::groupBoxFramesPassAboveTheirControls_data() {
    // Each row pairs a box with one control in it, so that the test can look at the frame straight
    // above that control.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("control");  // one of those that stand nearest the top
    QTest::newRow("register pickers") << "RegVal_X"
                                      << "Rm_X";
    QTest::newRow("generate button") << "Result_X"
                                     << "GenCode_X";
    QTest::newRow("help memo") << "HelpFrame_0"
                               << "Memo1";
    QTest::newRow("wide remark memo") << "GroupBox2"
                                      << "GroupBox2Memo";
    QTest::newRow("narrow remark memo") << "GroupBox5"
                                        << "GroupBox5Memo";
    QTest::newRow("page tabs") << "Instructions_1"
                               << "Pages_1";
}

void MainWindowTest::groupBoxFramesPassAboveTheirControls() {
    QFETCH(QString, box);
    QFETCH(QString, control);
    WindowDriver ui(openWindowWithEveryPage());
    auto* frameBox = ui.find<QGroupBox>(box);
    auto* child = ui.find<QWidget>(control);
    QVERIFY(frameBox != nullptr && child != nullptr);

    // The box as it draws itself, without its controls: the frame's top line is the first row
    // darker than the top row at a column of the control clear of the caption.
    QImage image(frameBox->size(), QImage::Format_RGB32);
    frameBox->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    // Ten pixels in from the control's right edge: for Rm_X, 128 wide at 135, the edge is 262 and
    // the column 252. The check below makes sure that the box's caption ends well before it, as
    // letters would be taken for the frame.
    const int x = child->geometry().right() - 10;
    QVERIFY(x > frameBox->fontMetrics().horizontalAdvance(frameBox->title()) + 20);
    const int background = qGray(image.pixel(x, 0));
    // -1 stands for not found yet; it also ends the search at the first match and makes the final
    // check fail when there is no match.
    int frameTop = -1;
    for (int y = 0; y < image.height() && frameTop < 0; ++y) {
        // A margin of 16 grey levels keeps slight shading of the background from passing for the
        // line.
        if (qGray(image.pixel(x, y)) < background - 16) {
            frameTop = y;
        }
    }
    // Rm_X starts at row 15, so its frame line must lie in rows 1 to 14; row 0 is the background
    // it is compared with.
    QVERIFY2(frameTop >= 0 && frameTop < child->geometry().top(),
             qPrintable(QStringLiteral("frame line at %1, %2 starts at %3")
                            .arg(frameTop)
                            .arg(control)
                            .arg(child->geometry().top())));
}

// Checks one full round of the window as it opens, on the first page of the first group; the other
// pages are left to tabOnAPageFollowsTheOrderOnScreen().
void MainWindowTest::tabMovesThroughTheControlsInTheirDesignedOrder() {
    WindowDriver ui(openWindow());
    // Each stop by the control it belongs to: a tab bar stands for its tab widget.
    const auto stopName = [](const QWidget* stop) {
        const auto* tabs = qobject_cast<const QTabWidget*>(stop->parentWidget());
        return tabs != nullptr && stop == tabs->tabBar() ? tabs->objectName() : stop->objectName();
    };
    // Ends with the name it begins with, so the test also shows that the round closes: 17 names,
    // 16 presses of Tab.
    const QStringList designed{
        "Memo1",     "Instr_types", "Pages_1", "Name_11X", "Oper_11", "ValDisp_X",
        "PC_1",      "PC_2",        "iLog",    "Rn_X",     "Rm_X",    "GenCode_X",
        "CodeHex_X", "String_X",    "About_X", "UpDown1",  "Memo1",
    };
    ui.find<QWidget>(QStringLiteral("Memo1"))->setFocus();
    QStringList stops{stopName(QApplication::focusWidget())};
    // Adds one name per turn, so the loop ends even when Tab stays on the same control; the lists
    // then differ.
    while (stops.size() < designed.size()) {
        // The key goes to whatever has the focus now. For Memo1, a text edit, this also shows that
        // Tab moves on and is not typed into it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << stopName(QApplication::focusWidget());
    }
    QCOMPARE(stops, designed);
}

void MainWindowTest::tabOnAPageFollowsTheOrderOnScreen_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("page");
    // One row per page of the catalogue, named after the page, so a new page is tested without a
    // change here.
    const auto& groups = InstrCatalog().Groups;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        for (int p = 0; p < static_cast<int>(groups[g].Pages.size()); ++p) {
            QTest::addRow("%s", groups[g].Pages[p].Caption.data()) << g << p;
        }
    }
}

void MainWindowTest::tabOnAPageFollowsTheOrderOnScreen() {
    // From its button list the Tab key goes through a page's controls as they stand on the
    // screen: row by row from the top, and from left to right in a row.
    QFETCH(int, group);
    QFETCH(int, page);
    WindowDriver ui(openWindowWithEveryPage());
    ui.pickInstruction(group, page, 0);
    QWidget* pageTab = ui.pageTabs(group)->widget(page);
    CategoryButtons* buttons = ui.buttons(group, page);
    // The walk starts at the button list, which is therefore the first entry of visited without
    // having been reached by a key.
    buttons->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited{buttons};
    // The limit of 10 ends the walk should Tab go round within the page for ever; normally the
    // first control outside the page ends it.
    while (visited.size() < 10) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!pageTab->isAncestorOf(now)) {
            break;
        }
        visited << now;
    }
    QList<QWidget*> onScreen = visited;
    const auto shownAt = [pageTab](const QWidget* control) {
        return QRect(control->mapTo(pageTab, QPoint(0, 0)), control->size());
    };
    // Two controls are in different rows when one ends above the start of the other, and then the
    // upper one comes first; otherwise the left edge decides. By the geometry in
    // layoutMatchesTheDesign() Name_41X ends at row 142 and Oper_41 starts at row 150, so Name_41X
    // comes first. The names above and below stand merely for the rectangles of a and b.
    std::sort(onScreen.begin(), onScreen.end(), [&](const QWidget* a, const QWidget* b) {
        const QRect above = shownAt(a);
        const QRect below = shownAt(b);
        if (above.bottom() < below.top() || below.bottom() < above.top()) {
            return above.top() < below.top();  // rows apart
        }
        return above.left() < below.left();  // side by side
    });
    // Object names are compared and not pointers so that a failure shows which controls are out of
    // order.
    const auto names = [](const QList<QWidget*>& controls) {
        QStringList found;
        for (const QWidget* control : controls) {
            found << control->objectName();
        }
        return found;
    };
    // A single control would be in order by itself, so a walk that left the page at once must not
    // pass.
    QVERIFY(visited.size() >= 2);
    QCOMPARE(names(visited), names(onScreen));
}

namespace {

// How many pixels of a control, and of a band of 3 pixels around it, are clearly of another
// colour in the one picture of its window than in the other.
int ChangedPixels(const QImage& before, const QImage& after, const QWidget* control) {
    // Both pictures have to be of the same window at the same size and scale, since one area is
    // used for the two. The order of the pictures does not matter, as the steps are absolute.
    const qreal scale = before.devicePixelRatio();
    const QRect area = QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size())
                           .adjusted(-3, -3, 3, 3);
    // The area is turned into screen pixels and cut to the picture, because the band can reach
    // over the window's edge.
    const QRect pixels = QRect((area.topLeft() * scale), area.size() * scale) & before.rect();
    int changed = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            // The largest step of the three channels is taken, so a change of hue at equal
            // brightness counts as well: from (200, 100, 50) to (200, 100, 135) the step is 85,
            // which is over the limit of 80.
            const int step = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())});
            changed += step >= kFocusContrast ? 1 : 0;
        }
    }
    return changed;
}

}  // namespace

void MainWindowTest::everyTabStopShowsTheFocus_data() {
    QTest::addColumn<int>("theme");
    // One row per theme, since a mark that stands out against one set of colours can vanish in
    // another.
    for (int theme = 0; theme < ThemeCount; ++theme) {
        QTest::addRow("%s", ThemeNames[theme]) << theme;
    }
}

void MainWindowTest::everyTabStopShowsTheFocus() {
    // Going round the window with the Tab key, on every page, each control the focus comes to
    // looks clearly different with it than without it.
    QFETCH(int, theme);
    WindowDriver ui(openWindowWithEveryPage());
    ui.find<UpDown>(QStringLiteral("UpDown1"))->moveTo(theme);
    // Collects the controls that fail and goes on, so that one run reports them together.
    QStringList unseen;
    const auto& groups = InstrCatalog().Groups;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        for (int p = 0; p < static_cast<int>(groups[g].Pages.size()); ++p) {
            ui.pickInstruction(g, p, 0);
            // UpDown1 is the last stop before the round begins again at Memo1, so the first Tab
            // leads to the start of the window.
            QWidget* start = ui.find<QWidget>(QStringLiteral("UpDown1"));
            start->setFocus(Qt::TabFocusReason);
            QList<QWidget*> seen;
            while (seen.size() < 30) {
                // The picture without the focus has to be taken before the key is sent. Afterwards
                // only the area of the control that received the focus is compared, so the mark
                // vanishing from the previous one is not what is looked for.
                QWidget* before = QApplication::focusWidget();
                const QImage without = window_->grab().toImage();
                QTest::keyClick(before, Qt::Key_Tab);
                QWidget* now = QApplication::focusWidget();
                // The first control met a second time ends the round; the limit of 30 is for a
                // walk that would go on without repeating.
                if (seen.contains(now)) {
                    break;
                }
                seen << now;
                const int changed = ChangedPixels(without, window_->grab().toImage(), now);
                if (changed < kFocusMarkPixels) {
                    unseen << QStringLiteral("%1 (%2 px)").arg(now->objectName()).arg(changed);
                }
            }
            // Makes sure that a round really took place: a Tab key that got stuck would otherwise
            // leave nothing to complain about.
            QVERIFY(seen.size() > 10);
        }
    }
    // The controls outside the pages are visited once per page and would be listed as often.
    unseen.removeDuplicates();
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
}

// Covers the focus that no key has moved: it is there when the window opens, while
// everyTabStopShowsTheFocus() arrives at each control by Tab.
void MainWindowTest::helpMemoShowsTheFocusItHasAtTheStart() {
    WindowDriver ui(openWindow());
    auto* memo = ui.find<QWidget>(QStringLiteral("Memo1"));
    QVERIFY(memo->hasFocus());
    // Here the picture with the focus comes first and the one without it second, the reverse of
    // everyTabStopShowsTheFocus().
    const QImage focused = window_->grab().toImage();
    ui.find<QWidget>(QStringLiteral("GenCode_X"))->setFocus(Qt::MouseFocusReason);
    QVERIFY(!memo->hasFocus());
    QVERIFY(ChangedPixels(focused, window_->grab().toImage(), memo) >= kFocusMarkPixels);
}

void MainWindowTest::ctrlTabKeepsTheFocusInTheInstructionTabs_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("shownGroup");  // the group and page turned to
    QTest::addColumn<int>("shownPage");
    // Typed constants, because the modifiers column holds Qt::KeyboardModifiers and a row must
    // supply exactly that type.
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+Tab, two pages") << 0 << int(Qt::Key_Tab) << ctrl << 0 << 1;
    // Qt reports Shift+Tab as the key Backtab with Shift still set. From page 0 of two, going back
    // wraps round to page 1, the same page that going forward reaches.
    QTest::newRow("Ctrl+Shift+Tab, two pages") << 0 << int(Qt::Key_Backtab) << ctrlShift << 0 << 1;
    // Three pages tell the directions apart: forward from page 0 gives 1, backward gives 2.
    QTest::newRow("Ctrl+Tab, three pages") << 5 << int(Qt::Key_Tab) << ctrl << 5 << 1;
    QTest::newRow("Ctrl+Shift+Tab, three pages")
        << 5 << int(Qt::Key_Backtab) << ctrlShift << 5 << 2;
    // Group 1 has a single page, so there is no other page to turn to and the group changes
    // instead.
    QTest::newRow("Ctrl+Tab, one page: the next group") << 1 << int(Qt::Key_Tab) << ctrl << 2 << 0;
    QTest::newRow("Ctrl+Shift+Tab, one page: the group before")
        << 1 << int(Qt::Key_Backtab) << ctrlShift << 0 << 0;
}

void MainWindowTest::ctrlTabKeepsTheFocusInTheInstructionTabs() {
    // Ctrl+Tab in a button list turns the page (or the group), and the focus goes from one
    // page's button list to the next one's without stopping anywhere on the way.
    QFETCH(int, group);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, shownGroup);
    QFETCH(int, shownPage);
    WindowDriver ui(openWindowWithEveryPage());
    ui.pickInstruction(group, 0, 0);
    CategoryButtons* list = ui.buttons(group, 0);
    list->setFocus(Qt::TabFocusReason);
    QVERIFY(list->hasFocus());
    QStringList visited;
    // Connected only after the list has the focus, so the record starts empty and holds nothing
    // but what the key sets off.
    const QMetaObject::Connection watch =
        connect(qApp, &QApplication::focusChanged, this, [&visited](QWidget*, QWidget* now) {
            // A moment without any focus is recorded too and makes the comparison below fail.
            visited << (now != nullptr ? now->objectName() : QStringLiteral("none"));
        });
    QTest::keyClick(list, static_cast<Qt::Key>(key), modifiers);
    // Lets queued events run, so that a focus change that follows later is still recorded.
    QCoreApplication::processEvents();
    // The slot writes to the local visited through a reference, so the connection must not outlive
    // it.
    disconnect(watch);
    QCOMPARE(ui.groupTabs()->currentIndex(), shownGroup);
    QCOMPARE(ui.pageTabs(shownGroup)->currentIndex(), shownPage);
    // Exactly one entry is expected: the list of the page now shown. Any stop on the way, such as
    // a tab bar, would add another.
    QCOMPARE(visited, QStringList({ui.buttons(shownGroup, shownPage)->objectName()}));
}

// Walks the selection from item 5 up to 8 by a different means at each step, checking that buttons
// and descriptions stay at the same index, and then returns to item 0.
void MainWindowTest::descriptionFollowsButtonAndBack() {
    WindowDriver ui(openWindow());
    ui.clickTab(ui.groupTabs(), 6);
    CategoryButtons* list = ui.buttons(6, 0);
    QListWidget* descriptions = ui.descriptions(6, 0);

    // Clicking the sixth description selects the sixth button.
    QTest::mouseClick(descriptions->viewport(), Qt::LeftButton, {},
                      descriptions->visualItemRect(descriptions->item(5)).center());
    QCOMPARE(list->selectedIndex(), 5);
    QCOMPARE(descriptions->currentRow(), 5);

    // Arrow keys in the description list move the buttons along.
    QTest::keyClick(descriptions, Qt::Key_Down);
    // The click before left the description list at row 5, so one press of Down gives 6.
    QCOMPARE(list->selectedIndex(), 6);

    // Keys and the wheel on the buttons move the description line along.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(list->selectedIndex(), 7);
    QCOMPARE(descriptions->currentRow(), 7);
    // An angle delta of -120 is one notch of a common mouse wheel turned towards the user, and it
    // moves the selection by one, from 7 to 8.
    QWheelEvent wheel(QPointF(10, 40), list->mapToGlobal(QPointF(10, 40)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    QCOMPARE(list->selectedIndex(), 8);
    QCOMPARE(descriptions->currentRow(), 8);

    // A click on the button that is already selected changes nothing.
    QSignalSpy changes(list, &CategoryButtons::selectedItemChanged);
    ui.clickButton(list, 8);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(descriptions->currentRow(), 8);

    // The first line and the first button follow each other as well.
    QTest::mouseClick(descriptions->viewport(), Qt::LeftButton, {},
                      descriptions->visualItemRect(descriptions->item(0)).center());
    QCOMPARE(list->selectedIndex(), 0);
    // Button 2 is clicked first so that the click on button 0 is a real change; a click on the
    // selected button does nothing, as shown above.
    ui.clickButton(list, 2);
    ui.clickButton(list, 0);
    QCOMPARE(descriptions->currentRow(), 0);
}

void MainWindowTest::descriptionKeepsItsHighlight_data() {
    // The number picks the case in the switch of the test; 2 falls to its default branch.
    QTest::addColumn<int>("action");
    QTest::newRow("click below the last line") << 0;
    QTest::newRow("Ctrl+click on the highlighted line") << 1;
    QTest::newRow("Ctrl+Space") << 2;
}

// Tries three ways by which an item view can lose its highlight and expects none of them to work:
// a click on empty space, and Ctrl with a click or with Space, which normally toggles the selected
// line.
void MainWindowTest::descriptionKeepsItsHighlight() {
    QFETCH(int, action);
    WindowDriver ui(openWindow());
    CategoryButtons* list = ui.buttons(0, 0);
    QListWidget* descriptions = ui.descriptions(0, 0);
    ui.clickButton(list, 3);
    QVERIFY(descriptions->item(3)->isSelected());

    QWidget* viewport = descriptions->viewport();
    const QRect lastLine =
        descriptions->visualItemRect(descriptions->item(descriptions->count() - 1));
    switch (action) {
        case 0: {
            // Ten pixels below the last line. The next check makes sure that the point is still
            // inside the viewport, as a click outside would prove nothing.
            const QPoint below(lastLine.center().x(), lastLine.bottom() + 10);
            QVERIFY(viewport->rect().contains(below));
            QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
            break;
        }
        case 1:
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
                              descriptions->visualItemRect(descriptions->item(3)).center());
            break;
        default:
            descriptions->setFocus();
            QTest::keyClick(descriptions, Qt::Key_Space, Qt::ControlModifier);
            break;
    }

    QCOMPARE(list->selectedIndex(), 3);
    // Qt keeps the current row and the selected items apart, so the row could stay at 3 while the
    // highlight is gone. Both are checked.
    QCOMPARE(descriptions->currentRow(), 3);
    QCOMPARE(descriptions->selectedItems(), QList<QListWidgetItem*>{descriptions->item(3)});
}

void MainWindowTest::listsStayExpanded() {
    WindowDriver ui(openWindow());
    // One instruction list and the two register pickers stand for the lists of this kind.
    for (const char* name : {"Name_11X", "Rn_X", "Rm_X"}) {
        auto* list = ui.find<CategoryButtons>(QLatin1String(name));
        // A choice other than the first shows that collapsing and expanding does not reset the
        // selection to 0.
        ui.clickButton(list, 2);
        // The state after the click looks the same whether the list reopened or never closed. The
        // count of signals tells the two apart.
        QSignalSpy collapses(list, &CategoryButtons::categoryCollapsedChanged);
        QTest::mouseClick(list, Qt::LeftButton, {}, list->captionRect().center());
        QVERIFY2(!list->isCollapsed(), name);
        QCOMPARE(collapses.count(), 2);  // collapsed by the click, expanded again at once
        QCOMPARE(list->selectedIndex(), 2);
        QVERIFY(!list->buttonRect(2).isEmpty());
    }
    // Empty space to the right of the last button of "Simple calculations".
    CategoryButtons* list = ui.buttons(0, 0);
    const QRect last = list->buttonRect(list->buttonCount() - 1);
    const QPoint empty(list->width() - 20, last.center().y());
    // Confirms that the point chosen 20 pixels from the right edge really hits no button;
    // otherwise the click would test something else.
    QCOMPARE(list->buttonAt(empty), -1);
    QTest::mouseClick(list, Qt::LeftButton, {}, empty);
    QVERIFY(!list->isCollapsed());
}

void MainWindowTest::tabsKeepTheirSelections() {
    WindowDriver ui(openWindow());
    // Page 1 and entry 4 are both different from what a freshly opened group shows, so a reset on
    // coming back would be seen.
    ui.pickInstruction(5, 1, 4);
    ui.clickTab(ui.groupTabs(), 0);
    ui.clickTab(ui.groupTabs(), 5);
    QCOMPARE(ui.pageTabs(5)->currentIndex(), 1);
    QCOMPARE(ui.buttons(5, 1)->selectedIndex(), 4);
    QCOMPARE(ui.descriptions(5, 1)->currentRow(), 4);
}

void MainWindowTest::generatesThroughTheControls_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("rn");
    QTest::addColumn<int>("rm");
    QTest::addColumn<QString>("operand");
    QTest::addColumn<QString>("pcLow");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("commandLine");
    // The operand field as it reads after generating: clamped, in upper case, or filled in when it
    // was empty.
    QTest::addColumn<QString>("operandAfter");

    // The instruction has room for 8 bits, so FFF is limited to FF, which is then used in the code
    // and written back to the field.
    QTest::newRow("ADD #imm clamps FFF to FF") << 0 << 0 << 1 << 1 << 0 << "FFF"
                                               << "04000"
                                               << "71FF"
                                               << "ADD #0xFF, R1"
                                               << "FF";
    // Two registers above 9 show that they enter the code as hex digits, A for Rn and B for Rm,
    // and the text as decimal numbers.
    QTest::newRow("MOV Rm, Rn with R10 and R11") << 6 << 2 << 1 << 10 << 11 << "0"
                                                 << "04000"
                                                 << "6AB3"
                                                 << "MOV R11, R10"
                                                 << "0";
    // The full PC is 060 followed by 04000, that is 0x06004000. The target is PC + 4 + 2 * 0x7FF =
    // 0x06004004 + 0xFFE = 0x06005002. 7FF is the largest forward distance of the signed 12-bit
    // field.
    QTest::newRow("BRA forward 7FF") << 1 << 0 << 4 << 0 << 0 << "7ff"
                                     << "04000"
                                     << "A7FF"
                                     << "BRA 0x06005002"
                                     << "7FF";
    // The 8-bit 80 is negative, -128, so the target is 0x06004004 - 0x100 = 0x06003F04. The blank
    // at the end of the expected text belongs to it.
    QTest::newRow("BT/S ends before the remark marker") << 1 << 0 << 3 << 0 << 0 << "80"
                                                        << "04000"
                                                        << "8D80"
                                                        << "BT/S 0x06003F04 "
                                                        << "80";
    // PC + 4 is 0x06004006; its two low bits are dropped, which gives 0x06004004, and 0x10 * 4 =
    // 0x40 is added: 0x06004044.
    QTest::newRow("MOV.L PC-relative ignores low PC bits") << 6 << 0 << 1 << 3 << 0 << "10"
                                                           << "04002"
                                                           << "D310"
                                                           << "MOV.L @(0x06004044), R3"
                                                           << "10";
    // FFBFC is the highest value that the field keeps, see
    // pcLowIsNormalisedWhenTheFocusLeaves_data(). 0x060FFBFC + 4 + 0xFFE = 0x06100BFE, so the sum
    // has to carry beyond the five digits of the field.
    QTest::newRow("BSR at the highest PC") << 1 << 0 << 6 << 0 << 0 << "7FF"
                                           << "FFBFC"
                                           << "B7FF"
                                           << "BSR 0x06100BFE"
                                           << "7FF";
    // The code is built from 0 and the field is filled with it, while register 15 shows the
    // highest register digit.
    QTest::newRow("empty operand becomes 0") << 6 << 2 << 0 << 15 << 0 << ""
                                             << "04000"
                                             << "EF00"
                                             << "MOV #0x00, R15"
                                             << "0";
    // 4001 becomes 0x06004000 before the 4 is added. The register of BRAF is taken from the Rm
    // picker, here 4, and not from Rn, which is 0.
    QTest::newRow("odd PC is made even first") << 1 << 0 << 5 << 0 << 4 << "0"
                                               << "4001"
                                               << "0423"
                                               << "BRAF R4 + 0x06004004"
                                               << "0";
}

void MainWindowTest::generatesThroughTheControls() {
    QFETCH(int, group);
    QFETCH(int, page);
    QFETCH(int, entry);
    QFETCH(int, rn);
    QFETCH(int, rm);
    QFETCH(QString, operand);
    QFETCH(QString, pcLow);

    WindowDriver ui(openWindow());
    // The instruction and registers are picked before the fields are typed, and the code is
    // generated last, from whatever the controls then hold.
    ui.pickInstruction(group, page, entry);
    ui.pickRegisters(rn, rm);
    ui.retype("ValDisp_X", operand);
    ui.retype("PC_2", pcLow);
    ui.generate();

    // QTEST compares with the named column of the current row, which is why the three expected
    // columns are not fetched above.
    QTEST(ui.field("CodeHex_X")->text(), "code");
    QTEST(ui.field("String_X")->text(), "commandLine");
    QTEST(ui.field("ValDisp_X")->text(), "operandAfter");
}

// Leaves selections behind on two pages of group 5 before moving to group 4. Using the first would
// give NOP, code 0009; only the visible entry with register 7 gives 4705.
void MainWindowTest::generationUsesTheVisiblePageOnly() {
    WindowDriver ui(openWindow());
    ui.pickInstruction(5, 2, 2);  // NOP on "Others"
    ui.clickTab(ui.pageTabs(5), 0);
    ui.clickButton(ui.buttons(5, 0), 3);  // LDC.L @Rm +, SR on "Load"
    ui.clickTab(ui.groupTabs(), 4);       // "Shift to" is what is visible now
    ui.clickButton(ui.buttons(4, 0), 1);
    ui.pickRegisters(7, 0);
    ui.generate();
    QCOMPARE(ui.field("CodeHex_X")->text(), QStringLiteral("4705"));
    QCOMPARE(ui.field("String_X")->text(), QStringLiteral("ROTR R7"));
}

void MainWindowTest::operandFieldTakesTypedHexOnly() {
    WindowDriver ui(openWindow());
    QLineEdit* operand = ui.field("ValDisp_X");
    // Four keys are typed and three of them, g, the blank and the minus, are refused. The
    // remaining a is turned into a capital.
    ui.retype("ValDisp_X", QStringLiteral("g -a"));
    QCOMPARE(operand->text(), QStringLiteral("A"));
    QTest::keyClicks(operand, QStringLiteral("b1c"));
    QCOMPARE(operand->text(), QStringLiteral("AB1"));  // a fourth digit is refused
    // Backspace arrives as a key with a control character for its text, so it has to get past the
    // filter that takes hex digits only.
    QTest::keyClick(operand, Qt::Key_Backspace);
    QCOMPARE(operand->text(), QStringLiteral("AB"));
    // Neither key may clear, complete or otherwise change the text.
    QTest::keyClick(operand, Qt::Key_Return);
    QTest::keyClick(operand, Qt::Key_Escape);
    QCOMPARE(operand->text(), QStringLiteral("AB"));
}

void MainWindowTest::operandFieldRefusesEveryPastePath() {
    WindowDriver ui(openWindow());
    QLineEdit* operand = ui.field("ValDisp_X");
    ui.retype("ValDisp_X", QStringLiteral("1"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Valid hex on purpose: if the paste is refused, it is not because of its content.
    clipboard->setText(QStringLiteral("ABC"));

    // The middle-button paste of the X11 selection is checked end to end: offscreen has none.
    QTest::keyClick(operand, Qt::Key_V, Qt::ControlModifier);
    // Shift+Insert is the second common shortcut for pasting, and the one that PC_2 does accept.
    QTest::keyClick(operand, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(operand->text(), QStringLiteral("1"));
    QVERIFY(!operand->acceptDrops());

    // Neither a right click nor the context-menu key opens a menu.
    bool menuShown = false;
    // The menus and the box are read by timers of the test's own: clang's analyser takes
    // the slot object that QTimer::singleShot hands to Qt for a leak.
    QTimer menuCheck;
    // An open menu can hold up the call that opened it until it closes. The timer still runs then,
    // so it notes the menu and closes it, and the test cannot hang.
    menuCheck.setSingleShot(true);
    connect(&menuCheck, &QTimer::timeout, this, [&menuShown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuShown = true;
            popup->close();
        }
    });
    // Must be started before the events below are sent, for the same reason.
    menuCheck.start(200);
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, operand->rect().center(),
                              operand->mapToGlobal(operand->rect().center()));
    QApplication::sendEvent(operand, &byMouse);
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, operand->rect().center(),
                            operand->mapToGlobal(operand->rect().center()));
    QApplication::sendEvent(operand, &byKey);
    // Longer than the 200 ms of the timer, so the look for a menu has taken place before its
    // result is read.
    QTest::qWait(300);
    QVERIFY(!menuShown);

    // Copy, cut and undo shortcuts do nothing.
    operand->selectAll();
    // The text is selected at this point, so a copy or cut that worked would replace ABC on the
    // clipboard by 1.
    QTest::keyClick(operand, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(operand, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(operand, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("ABC"));
    QCOMPARE(operand->text(), QStringLiteral("1"));
    // Moves behind the text and drops the selection; otherwise the 2 would replace the 1.
    QTest::keyClick(operand, Qt::Key_End);
    QTest::keyClicks(operand, QStringLiteral("2"));
    // An undo that worked would take the typed 2 away again.
    QTest::keyClick(operand, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(operand->text(), QStringLiteral("12"));
}

void MainWindowTest::inputMethodTextObeysTheTypingRule_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("committed");  // the text an input method hands over at once
    QTest::addColumn<QString>("after");
    // The control character that a Backspace key carries as its text. Handed over as committed
    // text it must not be inserted, and it must not delete anything either.
    const QString backspace = QStringLiteral("\b");
    QTest::newRow("operand, a digit") << "ValDisp_X"
                                      << "a"
                                      << "1A";
    QTest::newRow("operand, a letter") << "ValDisp_X"
                                       << "g"
                                       << "1";
    // One refused character spoils the whole commit: the 2 is not taken on its own.
    QTest::newRow("operand, a digit and a blank") << "ValDisp_X"
                                                  << "2 "
                                                  << "1";
    QTest::newRow("operand, Backspace") << "ValDisp_X" << backspace << "1";
    // PC_2 leaves the case as typed until the focus leaves it, while ValDisp_X makes capitals at
    // once.
    QTest::newRow("PC low, a digit") << "PC_2"
                                     << "a"
                                     << "1a";
    QTest::newRow("PC low, letters") << "PC_2"
                                     << "zz"
                                     << "1";
    QTest::newRow("PC low, a digit and a minus") << "PC_2"
                                                 << "-2"
                                                 << "1";
    QTest::newRow("PC low, Backspace") << "PC_2" << backspace << "1";
}

void MainWindowTest::inputMethodTextObeysTheTypingRule() {
    QFETCH(QString, field);
    QFETCH(QString, committed);
    WindowDriver ui(openWindow());
    const QByteArray name = field.toLatin1();
    // Both fields start with a single 1, so a changed text is easy to tell from a refused one and
    // neither field is full.
    ui.retype(name.constData(), QStringLiteral("1"));
    QLineEdit* edit = ui.field(name.constData());

    // Text from an input method comes without key events, so a filter on keys alone would let it
    // through.
    QInputMethodEvent composed;
    composed.setCommitString(committed);
    QApplication::sendEvent(edit, &composed);

    QTEST(edit->text(), "after");
}

void MainWindowTest::pcLowIsNormalisedWhenTheFocusLeaves_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("kept") << "04000"
                          << "04000";
    QTest::newRow("odd made even") << "04003"
                                   << "04002";
    // Two rules in one row: 4001 is made even, 4000, and then filled up to five digits.
    QTest::newRow("short odd made even") << "4001"
                                         << "04000";
    QTest::newRow("padded") << "0400"
                            << "00400";
    QTest::newRow("upper-cased") << "abc"
                                 << "00ABC";
    // Values above FFBFC are brought down to it, which is where the row for the highest PC in
    // generatesThroughTheControls_data() starts from.
    QTest::newRow("limited") << "FFFFF"
                             << "FFBFC";
    // An empty field goes back to the value it shows when the window opens.
    QTest::newRow("empty") << ""
                           << "04000";
}

void MainWindowTest::pcLowIsNormalisedWhenTheFocusLeaves() {
    QFETCH(QString, typed);
    WindowDriver ui(openWindow());
    ui.retype("PC_2", typed);
    // The text must still be as typed here: repairing it at each key would make the field
    // impossible to fill digit by digit.
    QCOMPARE(ui.field("PC_2")->text(), typed);
    QTest::keyClick(ui.field("PC_2"), Qt::Key_Tab);
    // Without this a Tab key that did not move on would be taken for a failed repair.
    QVERIFY(!ui.field("PC_2")->hasFocus());
    QTEST(ui.field("PC_2")->text(), "shown");
}

void MainWindowTest::pcLowAcceptsPasteThroughShiftInsert() {
    WindowDriver ui(openWindow());
    // Emptied first, so that what is in the field afterwards came from the paste alone.
    ui.retype("PC_2", QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    QTest::keyClick(ui.field("PC_2"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ui.field("PC_2")->text(), QString());
    QTest::keyClick(ui.field("PC_2"), Qt::Key_Insert, Qt::ShiftModifier);
    // Pasted text is taken as it is, even when it is not hex. The repair on leaving the field then
    // replaces it by the default, as it does an empty field.
    QCOMPARE(ui.field("PC_2")->text(), QStringLiteral("zz"));
    ui.clickWidget("ValDisp_X");
    QCOMPARE(ui.field("PC_2")->text(), QStringLiteral("04000"));
}

void MainWindowTest::pcLowHoldsAtMostFiveCharacters() {
    WindowDriver ui(openWindow());
    QLineEdit* pcLow = ui.field("PC_2");
    // Typing stops at five characters and the sixth key is lost; the paste below is cut to its
    // first five in the same way.
    ui.retype("PC_2", QStringLiteral("123456"));
    QCOMPARE(pcLow->text(), QStringLiteral("12345"));
    ui.retype("PC_2", QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdefg"));
    QTest::keyClick(pcLow, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(pcLow->text(), QStringLiteral("abcde"));
}

void MainWindowTest::deleteKeepsItsMeaningInTheHexFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("modifiers");
    // Kept as a column because Delete may come with or without a character, and a filter that
    // looks at the text must not mistake the one with it for typing.
    QTest::addColumn<QString>("keyText");  // what the platform attaches to the key
    QTest::addColumn<QString>("after");

    // The character 7F, which is no hex digit although the key must still work.
    const QString x11Delete = QStringLiteral("\x7f");
    // Plain integers, as the column is declared int; the test turns them back into modifiers.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    QTest::newRow("operand, Delete as X11 sends it") << "ValDisp_X"
                                                     << "7F1" << none << x11Delete << "F1";
    QTest::newRow("operand, Ctrl+Delete deletes the word") << "ValDisp_X"
                                                           << "7F1" << ctrl << x11Delete << "";
    // The keypad key comes with its own modifier and without text, so the modifier must not be
    // treated like Alt or Ctrl.
    QTest::newRow("operand, keypad Delete") << "ValDisp_X"
                                            << "7F1" << keypad << ""
                                            << "F1";
    // Shift+Delete is a shortcut for cutting, which the field refuses: neither the text nor the
    // clipboard may change.
    QTest::newRow("operand, Shift+Delete cuts nothing") << "ValDisp_X"
                                                        << "7F1" << shift << x11Delete << "7F1";
    QTest::newRow("PC low, Delete as X11 sends it") << "PC_2"
                                                    << "14008" << none << x11Delete << "4008";
    QTest::newRow("PC low, Ctrl+Delete deletes the word") << "PC_2"
                                                          << "14008" << ctrl << x11Delete << "";
    QTest::newRow("PC low, Shift+Delete cuts nothing") << "PC_2"
                                                       << "14008" << shift << x11Delete << "14008";
}

void MainWindowTest::deleteKeepsItsMeaningInTheHexFields() {
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(int, modifiers);
    QFETCH(QString, keyText);
    WindowDriver ui(openWindow());
    const QByteArray name = field.toLatin1();
    ui.retype(name.constData(), before);
    QLineEdit* edit = ui.field(name.constData());
    QCOMPARE(edit->text(), before);
    // Known content, so that a cut that went through shows on the clipboard even if the field
    // looks right.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // A cut needs a selection to take, while the other chords need the cursor before the first
    // character: from there Delete turns 7F1 into F1 and Ctrl+Delete removes the word.
    if (modifiers == Qt::ShiftModifier) {
        edit->selectAll();  // what a cut would take
    } else {
        edit->setCursorPosition(0);
    }

    // sendKeyEvent() is used because it lets the test attach the row's own text, while keyClick()
    // works the text out from the key.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Delete, keyText,
                        Qt::KeyboardModifiers(modifiers));

    QTEST(edit->text(), "after");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

void MainWindowTest::hexFieldsRefuseModifiedCharacterKeys_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("keyText");  // what X11 attaches to the key

    const int alt = Qt::AltModifier;
    const int meta = Qt::MetaModifier;
    // Ctrl and Alt together, to be refused like each modifier alone although the key carries a
    // character that is a hex digit.
    const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const int altKeypad = Qt::AltModifier | Qt::KeypadModifier;
    // Each of the two fields is tried with the five chords below, which makes ten rows. The
    // starting texts leave room, 1 of 3 and 3 of 5 characters, so a refusal is not due to a full
    // field.
    for (const auto& fieldAndText : {std::pair{"ValDisp_X", "7"}, std::pair{"PC_2", "800"}}) {
        const char* field = fieldAndText.first;
        const char* before = fieldAndText.second;
        // The lambda copies the two names, so a row needs to give nothing but the chord, the key
        // and its text.
        const auto row = [field, before](const char* chord, int key, int modifiers,
                                         const char* text) {
            QTest::addRow("%s, %s", field, chord)
                << field << before << key << modifiers << QString::fromLatin1(text);
        };
        row("Alt+1", Qt::Key_1, alt, "1");
        row("Alt+keypad 2", Qt::Key_2, altKeypad, "2");
        row("Alt+C", Qt::Key_C, alt, "c");
        row("Meta+3", Qt::Key_3, meta, "3");
        row("Ctrl+Alt+D", Qt::Key_D, ctrlAlt, "d");
    }
}

void MainWindowTest::hexFieldsRefuseModifiedCharacterKeys() {
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, keyText);
    WindowDriver ui(openWindow());
    const QByteArray name = field.toLatin1();
    ui.retype(name.constData(), before);
    QLineEdit* edit = ui.field(name.constData());
    edit->setCursorPosition(0);
    QTest::sendKeyEvent(QTest::Click, edit, static_cast<Qt::Key>(key), keyText,
                        Qt::KeyboardModifiers(modifiers));
    // The attached characters are hex digits, so the text stays the same only if the modifiers are
    // what the field looks at.
    QCOMPARE(edit->text(), before);
}

void MainWindowTest::pcLowTakesAPasteFromItsContextMenu() {
    WindowDriver ui(openWindow());
    QLineEdit* pcLow = ui.field("PC_2");
    // The field must be empty for this test: if opening the menu repaired it, it would hold 04000
    // and have no room for the pasted digits.
    ui.retype("PC_2", QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("08000"));

    // The menu takes the focus while it is open; the field is not repaired for that.
    bool pasted = false;
    QTimer pasteTimer;
    pasteTimer.setSingleShot(true);
    // Runs while the menu is open and plays the user: it triggers the paste and closes the menu.
    // When no menu is open it does nothing, pasted stays false and the check below fails.
    connect(&pasteTimer, &QTimer::timeout, this, [&pasted] {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) {
            return;
        }
        for (QAction* action : popup->actions()) {
            // Compares the beginning only, because Qt may append the shortcut to the text of the
            // action.
            if (action->text().startsWith(QStringLiteral("&Paste"))) {
                action->trigger();
                pasted = true;
            }
        }
        popup->close();
    });
    // Started before the event is sent, because the call that opens the menu may not return until
    // the menu is closed.
    pasteTimer.start(100);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, pcLow->rect().center(),
                                 pcLow->mapToGlobal(pcLow->rect().center()));
    QApplication::sendEvent(pcLow, &rightClick);
    // Waits for the flag, so the test works whether or not the menu holds up the event above.
    QTRY_VERIFY(pasted);
    QCOMPARE(pcLow->text(), QStringLiteral("08000"));
}

void MainWindowTest::pcLowIsLeftAloneWhileAnotherWindowHasTheFocus() {
    WindowDriver ui(openWindow());
    QLineEdit* pcLow = ui.field("PC_2");
    // Too short on purpose: a repair would turn it into 00012, so an early one is seen at once.
    ui.retype("PC_2", QStringLiteral("12"));

    // Another window, of this program or another one, takes the focus and gives it back.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The field has lost the focus to another window here and must still hold the unfinished text.
    QCOMPARE(pcLow->text(), QStringLiteral("12"));
    other.hide();
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // The window becomes active again before its field necessarily has the focus back, so this
    // waits for it.
    QTRY_VERIFY(pcLow->hasFocus());
    // The digits go behind the 12, so coming back has neither selected the text nor moved the
    // cursor.
    QTest::keyClicks(pcLow, QStringLiteral("345"));
    QCOMPARE(pcLow->text(), QStringLiteral("12345"));

    // Only the move to another control of this window repairs it.
    ui.clickWidget("ValDisp_X");
    // The field is left with 12345, an odd value, and the repair makes it 12344.
    QCOMPARE(pcLow->text(), QStringLiteral("12344"));
}

void MainWindowTest::themesStopAtTheirBoundsAndRecolorEveryList() {
    WindowDriver ui(openWindowWithEveryPage());
    auto* themes = ui.find<UpDown>(QStringLiteral("UpDown1"));
    auto* background = ui.find<GradientPanel>(QStringLiteral("Back_X"));
    QCOMPARE(themes->toolTip(), QStringLiteral("Change color theme"));
    QCOMPARE(themes->position(), 0);
    // The colour scheme of the background is what the position of the selector takes effect on, so
    // both are checked throughout.
    QCOMPARE(background->colorScheme(), ColorScheme::Desert);

    QSignalSpy clicks(themes, &UpDown::clicked);
    // At the lower bound the button does nothing, and no click is reported for it.
    QTest::mouseClick(themes->lowerButton(), Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(background->colorScheme(), ColorScheme::Desert);

    for (int position = 1; position < ThemeCount; ++position) {
        QTest::mouseClick(themes->raiseButton(), Qt::LeftButton);
        QCOMPARE(themes->position(), position);
        QCOMPARE(background->colorScheme(), ThemeSchemes[position]);
        const QList<CategoryButtons*> lists = AllLists(window_.get());
        // The 12 instruction lists and the two register pickers. This is why the window is opened
        // with its pages built.
        QCOMPARE(lists.size(), 14);
        for (CategoryButtons* list : lists) {  // hidden pages included
            QCOMPARE(list->categoryColor(), background->colorGrad());
        }
    }
    // The colour of the last theme is kept, to show that one more click at the upper bound leaves
    // it unchanged.
    const QColor sun = background->colorGrad();
    QTest::mouseClick(themes->raiseButton(), Qt::LeftButton);
    QCOMPARE(themes->position(), ThemeCount - 1);
    QCOMPARE(background->colorGrad(), sun);
    // One click per theme after the first; the refused ones at both ends add nothing.
    QCOMPARE(clicks.count(), ThemeCount - 1);

    // The same from the keyboard, after a Tab from the control before it.
    ui.find<QWidget>(QStringLiteral("About_X"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), themes);
    QTest::keyClick(themes, Qt::Key_Right);
    // The selector is at its end, so Right is refused and the count stays.
    QCOMPARE(clicks.count(), ThemeCount - 1);
    QTest::keyClick(themes, Qt::Key_Home);
    QCOMPARE(background->colorScheme(), ThemeSchemes[0]);
    QTest::keyClick(themes, Qt::Key_Right);
    QCOMPARE(background->colorScheme(), ThemeSchemes[1]);
    QTest::keyClick(themes, Qt::Key_End);
    QCOMPARE(background->colorScheme(), ThemeSchemes[ThemeCount - 1]);
    // Home, Right and End each count as one click, however far they jump: ThemeCount - 1 + 3 =
    // ThemeCount + 2.
    QCOMPARE(clicks.count(), ThemeCount + 2);
}

void MainWindowTest::storedSettingsAreApplied_data() {
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("theme");
    QTest::addColumn<int>("tab");
    // An empty array means that no file is written at all, not that an empty one is.
    QTest::newRow("nothing stored") << QByteArray() << 0 << 0;
    QTest::newRow("theme 3, tab 4") << QByteArray("[Settings]\nTheme=3\nTab=4\n") << 3 << 4;
    // A value may be written in hex and may have blanks before the number. The row "malformed"
    // shows that a blank after it makes the value invalid.
    QTest::newRow("hex and blanks") << QByteArray("[Settings]\nTheme=0x5\nTab=\" 6\"\n") << 5 << 6;
    // A tab index outside the tabs is not tested here: the tab widget ignores one by itself, so
    // a row for it would pass whatever the window did.
    QTest::newRow("theme out of range falls back")
        << QByteArray("[Settings]\nTheme=6\nTab=2\n") << 0 << 2;
    // Theme and tab are judged separately: in the row above a bad theme leaves the stored tab in
    // force, while here no tab is stored and the first one is shown.
    QTest::newRow("theme far out of range") << QByteArray("[Settings]\nTheme=99999\n") << 0 << 0;
    QTest::newRow("malformed") << QByteArray("[Settings]\nTheme=abc\nTab=\"2 \"\n") << 0 << 0;
    // The length is given because the bytes begin with a zero, at which QByteArray would otherwise
    // end the text.
    QTest::newRow("binary garbage")
        << QByteArray("\x00\xff\xfe[Set\x01\ntings]\n\x80", 14) << 0 << 0;
}

void MainWindowTest::storedSettingsAreApplied() {
    QFETCH(QByteArray, config);
    if (!config.isEmpty()) {
        // Before the window is opened, as it takes its settings over while starting.
        writeConfig(config);
    }
    WindowDriver ui(openWindow());
    QTEST(ui.find<UpDown>(QStringLiteral("UpDown1"))->position(), "theme");
    QFETCH(int, theme);
    // The selector's position and the scheme of the background are compared separately, since the
    // stored number could reach one and not the other.
    QCOMPARE(ui.find<GradientPanel>(QStringLiteral("Back_X"))->colorScheme(), ThemeSchemes[theme]);
    QTEST(ui.groupTabs()->currentIndex(), "tab");
}

void MainWindowTest::closingWritesTheSettings() {
    WindowDriver ui(openWindow());
    QTest::mouseClick(ui.find<UpDown>(QStringLiteral("UpDown1"))->raiseButton(), Qt::LeftButton);
    QTest::mouseClick(ui.find<UpDown>(QStringLiteral("UpDown1"))->raiseButton(), Qt::LeftButton);
    ui.clickTab(ui.groupTabs(), 5);
    // The file is looked at only after close(), which is when the settings are stored.
    QVERIFY(window_->close());

    QFile stored(configFile());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // Compared byte for byte: Tab comes before Theme and the values are written as decimal
    // numbers.
    QCOMPARE(stored.readAll(), QByteArray("[Settings]\nTab=5\nTheme=2\n"));

    // The next start shows them.
    WindowDriver again(openWindow());
    // The second openWindow() has destroyed the window that ui was made for, so from here on only
    // again may be used.
    QCOMPARE(again.find<UpDown>(QStringLiteral("UpDown1"))->position(), 2);
    QCOMPARE(again.groupTabs()->currentIndex(), 5);
}

void MainWindowTest::closingWithAnUnwritableConfigFolderStillCloses() {
    // The config "folder" lies below a regular file, so nothing can be created there.
    const QString blocker = config_->path() + QStringLiteral("/not-a-folder");
    // Opening the file for writing creates it, which is the purpose: a regular file stands where a
    // folder would be needed.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Stays in force only for this test, because init() sets the variable again.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker + QStringLiteral("/config")));

    openWindow();
    // Changes the theme first, so that the window has something new to store when it closes.
    QTest::mouseClick(
        WindowDriver(window_.get()).find<UpDown>(QStringLiteral("UpDown1"))->raiseButton(),
        Qt::LeftButton);
    QVERIFY(window_->close());
    QVERIFY(!window_->isVisible());
    // The file must not have been replaced by a folder in the attempt to store the settings.
    QVERIFY(QFileInfo(blocker).isFile());
}

void MainWindowTest::centredAtTheFirstShowOnly() {
    openWindow();
    // The whole screen, not the part left free by panels, is what the window is centred on.
    const QRect screen = window_->screen()->geometry();
    const QSize outer = window_->frameGeometry().size();
    // The placement goes on for a while after the window is shown, and the position is final only
    // when it has settled.
    QTRY_VERIFY(!window_->findChild<WindowPlacement*>()->isSettling());
    // Half of the space left over, rounded down. On a screen of 800 by 800 a frame of 704 by 637
    // lies at (800 - 704) / 2 = 48 and (800 - 637) / 2 = 81. The frame counts with its title bar.
    QCOMPARE(window_->frameGeometry().topLeft(),
             screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                       (screen.height() - outer.height()) / 2));

    // Moved, then hidden and shown again, or minimised and restored: it stays where it was.
    const QPoint putThere(10, 20);
    window_->move(putThere);
    window_->hide();
    window_->show();
    QCOMPARE(window_->pos(), putThere);
    window_->showMinimized();
    window_->showNormal();
    QCOMPARE(window_->pos(), putThere);
    // Showing the window again must not start another round of placing, which could still move it
    // after the checks above.
    QVERIFY(!window_->findChild<WindowPlacement*>()->isSettling());
}

void MainWindowTest::logButtonShowsAndHidesTheLog() {
    WindowDriver ui(openWindow());
    // A local object that is destroyed at the end of the test, before cleanup() takes the main
    // window it was built with.
    TForm2 log(window_.get());
    window_->setLogWindow(&log);
    auto* logButton = ui.find<QPushButton>(QStringLiteral("iLog"));
    QVERIFY(!log.isVisible());

    ui.clickWidget("iLog");
    QVERIFY(log.isVisible());
    QCOMPARE(logButton->text(), QStringLiteral("Hide log"));
    // The log took the focus when it was shown and the main window takes it back; a check of
    // the main window's activation alone would also count the log, its tool window.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), window_.get());

    // Closed by its own close box, the log hides and the button keeps its caption; the next
    // click shows it again, the one after hides it.
    QVERIFY(log.close());
    QVERIFY(!log.isVisible());
    // The caption follows the clicks on the button and not the visibility of the log, so after
    // this it takes a click that leaves the caption alone to bring the log back.
    QCOMPARE(logButton->text(), QStringLiteral("Hide log"));
    ui.clickWidget("iLog");
    QVERIFY(log.isVisible());
    QCOMPARE(logButton->text(), QStringLiteral("Hide log"));
    ui.clickWidget("iLog");
    QVERIFY(!log.isVisible());
    QCOMPARE(logButton->text(), QStringLiteral("Show log"));
}

void MainWindowTest::focusedButtonAnswersEnterAsSpace_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    // Two buttons with three keys each give six rows. Both main and keypad Enter are tried, as Qt
    // reports them as different keys.
    for (const char* button : {"GenCode_X", "iLog"}) {
        for (const auto& key : keys) {
            QTest::addRow("%s, %s", button, key.name)
                << QString::fromLatin1(button) << key.key << key.modifiers;
        }
    }
}

void MainWindowTest::focusedButtonAnswersEnterAsSpace() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    WindowDriver ui(openWindow());
    TForm2 log(window_.get());
    window_->setLogWindow(&log);
    auto* pushButton = ui.find<QPushButton>(button);
    // With both properties off, Qt's own handling of Enter for dialog buttons does not apply, so
    // the answer to the key has to come from the focused button.
    QVERIFY(!pushButton->isDefault() && !pushButton->autoDefault());
    pushButton->setFocus(Qt::TabFocusReason);
    QVERIFY(pushButton->hasFocus());
    QSignalSpy clicked(pushButton, &QPushButton::clicked);
    QTest::keyClick(pushButton, static_cast<Qt::Key>(key), modifiers);
    // Exactly one: the press and the release of the key must not both count.
    QCOMPARE(clicked.count(), 1);
    // The click must also have its effect, which for a fresh window is the code of the first
    // instruction with both registers at 0.
    if (button == QStringLiteral("GenCode_X")) {
        QCOMPARE(ui.field("CodeHex_X")->text(), QStringLiteral("300C"));  // ADD R0, R0
    } else {
        QVERIFY(log.isVisible());
    }
}

void MainWindowTest::enterElsewhereGeneratesNothing_data() {
    QTest::addColumn<QString>("control");
    // A hex field of each sort, a register picker, an instruction list and the theme selector, as
    // each handles keys in its own way.
    for (const char* control : {"ValDisp_X", "PC_2", "Rn_X", "Name_11X", "UpDown1"}) {
        QTest::newRow(control) << QString::fromLatin1(control);
    }
}

void MainWindowTest::enterElsewhereGeneratesNothing() {
    // "Generate code" is no default button: Enter in another control leaves it alone.
    QFETCH(QString, control);
    WindowDriver ui(openWindow());
    auto* focused = ui.find<QWidget>(control);
    focused->setFocus(Qt::TabFocusReason);
    QVERIFY(focused->hasFocus());
    QSignalSpy clicked(ui.find<QPushButton>(QStringLiteral("GenCode_X")), &QPushButton::clicked);
    QTest::keyClick(focused, Qt::Key_Return);
    QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicked.count(), 0);
    // Looks at the result as well as at the button, in case a code were generated without a click.
    QVERIFY(ui.field("CodeHex_X")->text().isEmpty());
}

void MainWindowTest::generatedCodesAreLoggedWhetherShownOrNot() {
    WindowDriver ui(openWindow());
    TForm2 log(window_.get());
    window_->setLogWindow(&log);
    ui.pickInstruction(6, 2, 0);  // MOV #imm, Rn
    ui.pickRegisters(1, 0);
    ui.retype("ValDisp_X", QStringLiteral("7F"));
    ui.generate();
    // Generating the same code again adds a second line; equal neighbours are not merged.
    ui.generate();
    // The log has not been shown up to here, so the lines were stored while it was hidden.
    QCOMPARE(log.logModel()->lineCount(), 2);
    QCOMPARE(log.logModel()->line(0), QStringLiteral("E17F=MOV #0x7F, R1"));
    QCOMPARE(log.logModel()->line(1), log.logModel()->line(0));
    ui.clickWidget("iLog");
    ui.pickInstruction(5, 2, 2);  // NOP
    ui.generate();
    // The copied text differs from the lines in the log: a tab stands in the place of the equals
    // sign, and each line, the last one included, ends in CR and LF.
    QCOMPARE(log.logModel()->copyAllText(),
             QStringLiteral("E17F\tMOV #0x7F, R1\r\nE17F\tMOV #0x7F, R1\r\n0009\tNOP\r\n"));
}

void MainWindowTest::logStaysDockedWhenTheMainWindowMoves() {
    openWindow();
    TForm2 log(window_.get());
    window_->setLogWindow(&log);
    // A failed comparison leaves only this lambda; the failure is recorded and the test goes on to
    // its next step.
    const auto expectDocked = [&] {
        const QRect main = window_->frameGeometry();
        const QRect docked = log.frameGeometry();
        // left() + width() is the first column beyond the frame, and a gap of 10 follows. With the
        // main frame at 40 and 704 wide the log starts at 754.
        QCOMPARE(docked.left(), main.left() + main.width() + 10);
        // The lower edges are level, so a log of another height would change its top and not its
        // bottom.
        QCOMPARE(docked.top() + docked.height(), main.top() + main.height());
    };
    // A hidden window has no frame yet, so each check is made once the log is shown.
    log.show();
    expectDocked();  // already beside the centred window before it was first shown
    log.hide();
    // The log has to be told about moves while it is hidden, otherwise it would appear at its old
    // place.
    window_->move(40, 300);  // moves made while the log is hidden take it along
    log.show();
    expectDocked();
    window_->move(5000, 20);  // beyond the screen: the log goes along, unclamped
    expectDocked();
    QVERIFY(log.frameGeometry().left() > 5000);
}

void MainWindowTest::logStaysWhereTheUserPutItUntilTheMainWindowMoves() {
    WindowDriver ui(openWindow());
    TForm2 log(window_.get());
    window_->setLogWindow(&log);
    ui.clickWidget("iLog");
    // The log is on the screen before it is moved, so that being shown for the first time does not
    // undo the move.
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    const QPoint putThere(60, 50);
    log.move(putThere);  // dragged elsewhere

    ui.clickWidget("iLog");  // hidden and shown again with the button
    ui.clickWidget("iLog");
    QVERIFY(log.isVisible());
    // Hiding and showing is not a reason to dock again, whichever way the log was hidden.
    QCOMPARE(log.pos(), putThere);
    QVERIFY(log.close());  // and with its close box
    ui.clickWidget("iLog");
    QVERIFY(log.isVisible());
    QCOMPARE(log.pos(), putThere);

    window_->move(window_->pos() + QPoint(30, 20));  // the next move of the main window docks it
    const QRect main = window_->frameGeometry();
    // The same rule as in logStaysDockedWhenTheMainWindowMoves(), written with right() and
    // bottom(), which name the last pixel inside the frame and so need the 1 added.
    QCOMPARE(log.frameGeometry().topLeft(),
             QPoint(main.right() + 1 + 10, main.bottom() + 1 - log.frameGeometry().height()));
}

void MainWindowTest::aboutBoxShowsCreditLicenceAndContactAndClosesOnEscape() {
    WindowDriver ui(openWindow());
    // Centred on the screen the window would share its centre with the box, and the last check
    // could not tell one rule from the other.
    window_->move(10, 10);  // away from the centre of the screen
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
    QRect boxFrame;
    QTimer boxReader;
    boxReader.setSingleShot(true);
    // Reads the box while it is open and then closes it, since the click that opens it does not
    // return before. Without a box the variables keep their starting values and the comparisons
    // below fail.
    connect(&boxReader, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        boxFrame = box->frameGeometry();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        // Closing by Escape is part of what is tested: if the key did nothing, the test would not
        // get beyond the click.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Must come before the click, as nothing after it runs while the box is open.
    boxReader.start(100);
    ui.clickWidget("About_X");  // returns once the box is closed
    QCOMPARE(title, QStringLiteral("Information"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).contains(QStringLiteral("2026")));
    QCOMPARE(lines.at(1), QStringLiteral("Free software under the MIT licence."));
    QVERIFY(lines.at(2).startsWith(QStringLiteral("To report a bug:")));
    // Centred on the screen, not on the main window.
    const QRect screen = window_->screen()->geometry();
    // One pixel of tolerance, because halving an odd width or height rounds and the centre can
    // come out on either side.
    QVERIFY2(std::abs(boxFrame.center().x() - screen.center().x()) <= 1 &&
                 std::abs(boxFrame.center().y() - screen.center().y()) <= 1,
             qPrintable(QStringLiteral("box at %1,%2 %3x%4 on a %5x%6 screen")
                            .arg(boxFrame.x())
                            .arg(boxFrame.y())
                            .arg(boxFrame.width())
                            .arg(boxFrame.height())
                            .arg(screen.width())
                            .arg(screen.height())));
}

void MainWindowTest::aboutBoxSpeaksInTheWindowsFontAndPointsToTheReadme() {
    WindowDriver ui(openWindow());
    QStringList fonts;
    QString text;
    QTimer boxReader;
    boxReader.setSingleShot(true);
    connect(&boxReader, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        text = box->text();
        // The label is found by the object name that Qt gives to the text of a message box. The
        // button is checked too, since the two could have different fonts.
        for (QWidget* part : std::initializer_list<QWidget*>{
                 box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")),
                 box->button(QMessageBox::Ok)}) {
            // QFontInfo tells which font is really used, not the one asked for. A part that is not
            // found is described with the default font.
            const QFontInfo shown(part != nullptr ? part->font() : QFont());
            fonts << QStringLiteral("%1 %2 px").arg(shown.family()).arg(shown.pixelSize());
        }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    boxReader.start(100);
    ui.clickWidget("About_X");
    const QFontInfo windowFont(window_->font());
    const QString expected =
        QStringLiteral("%1 %2 px").arg(windowFont.family()).arg(windowFont.pixelSize());
    // Two equal entries are expected, label and button. If the box was not found the list is empty
    // and differs.
    QCOMPARE(fonts, QStringList({expected, expected}));

    // The contact line names a section that the README has.
    const QString contact = text.split(QLatin1Char('\n')).constLast();
    const qsizetype open = contact.indexOf(QLatin1Char('"'));
    // Looks for the closing quote from behind the opening one. A missing quote gives -1, which the
    // check below catches before the positions are used.
    const qsizetype close = contact.indexOf(QLatin1Char('"'), open + 1);
    QVERIFY2(open >= 0 && close > open && contact.contains(QStringLiteral("README")),
             qPrintable(contact));
    QFile readme(QStringLiteral(KORVANE_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    // The text between the quotes: with quotes at 10 and 15 it starts at 11 and is 4 characters
    // long. The whole line in the README has to equal the heading, so a longer heading that merely
    // contains it does not do.
    const QString heading = QStringLiteral("## ") + contact.mid(open + 1, close - open - 1);
    QVERIFY2(QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n')).contains(heading),
             qPrintable(heading));
}

void MainWindowTest::windowFontIsTheExpectedOne() {
    openWindow();
    const QFontInfo shown(window_->font());
    // Applies in both cases: a replacement font must not be larger than the 11 pixels that the
    // fixed layout is made for.
    QVERIFY(shown.pixelSize() <= 11);
    // The other branch protects the meaning of the second run, which would test nothing new if
    // Tahoma were found after all.
    if (TahomaExpected()) {
        QCOMPARE(shown.family(), QStringLiteral("Tahoma"));
        QCOMPARE(shown.pixelSize(), 11);
    } else {
        QVERIFY2(shown.family() != QStringLiteral("Tahoma"), "the fallback case found Tahoma");
    }
}

void MainWindowTest::boldTextLooksBold() {
    WindowDriver ui(openWindowWithEveryPage());
    const QFont regular = window_->font();
    QFont captionFont = ui.buttons(0, 0)->font();  // the category caption is drawn in bold
    // The list's own font is not bold, as the bold is added when the caption is drawn, so a copy
    // is made bold here.
    captionFont.setBold(true);
    const struct {
        const char* what;
        QFont font;
        QString text;
    } boldTexts[] = {
        {"About_X", ui.find<QWidget>(QStringLiteral("About_X"))->font(), QStringLiteral("?")},
        {"GenCode_X", ui.find<QWidget>(QStringLiteral("GenCode_X"))->font(),
         QStringLiteral("Generate code")},
        {"category caption", captionFont, QStringLiteral("Name Rn Rm")},
        {"remark memo", ui.find<QWidget>(QStringLiteral("GroupBox2Memo"))->font(),
         QStringLiteral("Worse result in terms of speed")},
    };
    for (const auto& bold : boldTexts) {
        // The property alone says only that bold was asked for; a font without a bold face could
        // still look the same, which is what the ink below finds out.
        QVERIFY2(bold.font.bold(), bold.what);
        // Heavier strokes, not merely wider letters: clearly more ink for the same text.
        const int regularInk = TextInk(regular, bold.text);
        const int boldInk = TextInk(bold.font, bold.text);
        // A quarter more ink, written with whole numbers: for 200 pixels regular at least 250
        // bold, as 250 * 4 = 200 * 5.
        QVERIFY2(boldInk * 4 >= regularInk * 5,
                 qPrintable(QStringLiteral("%1 in %2: %3 pixels of ink bold, %4 regular")
                                .arg(QLatin1String(bold.what), QFontInfo(bold.font).family())
                                .arg(boldInk)
                                .arg(regularInk)));
    }
}

void MainWindowTest::boldTextStaysBoldAsDrawn_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("group");  // the group and page shown
    QTest::addColumn<int>("page");
    // A caption too short to measure its strokes by is drawn with a longer text for a moment.
    QTest::addColumn<QString>("sample");
    QTest::newRow("Generate code") << QStringLiteral("GenCode_X") << 0 << 0 << QString();
    // The button shows a single question mark, which has too few strokes for a useful median.
    QTest::newRow("About") << QStringLiteral("About_X") << 0 << 0 << QStringLiteral("Generate");
    QTest::newRow("wide remark") << QStringLiteral("GroupBox2Memo") << 1 << 0 << QString();
    QTest::newRow("narrow remark") << QStringLiteral("GroupBox5Memo") << 3 << 0 << QString();
}

void MainWindowTest::boldTextStaysBoldAsDrawn() {
    // As the control draws itself at the screen's scale, its bold text has strokes about as wide
    // as at scale 1, where they are two of the window's pixels, and half as wide again as the
    // same text's strokes in the window's regular font.
    QFETCH(QString, control);
    QFETCH(int, group);
    QFETCH(int, page);
    QFETCH(QString, sample);
    WindowDriver ui(openWindowWithEveryPage());
    // Brings the page with the control to the front, because a control on a hidden page does not
    // appear in the picture of the window.
    ui.pickInstruction(group, page, 0);
    auto* widget = ui.find<QWidget>(control);
    QVERIFY(widget != nullptr);
    QVERIFY(widget->font().bold());
    if (auto* button = qobject_cast<QPushButton*>(widget); button != nullptr && !sample.isEmpty()) {
        button->setText(sample);
    }
    auto* memo = qobject_cast<QPlainTextEdit*>(widget);
    // A text edit draws its text on its viewport, so the area has to be given in that widget's
    // coordinates.
    QWidget* drawn = memo != nullptr ? memo->viewport() : widget;
    // Three pixels are left out on each side to keep the control's frame out of the measurement.
    const QRect inside = drawn->rect().adjusted(3, 3, -3, -3);
    const QFont bold = widget->font();
    const double boldStroke = DrawnStrokeWidth(drawn, inside);
    // The same text in the same place in the regular font, so that nothing but the weight differs
    // between the two measurements.
    widget->setFont(window_->font());
    const double regularStroke = DrawnStrokeWidth(drawn, inside);
    widget->setFont(bold);
    // Two conditions, as either can hold by accident: strokes of 1.25 regular need 1.875 bold,
    // while strokes of 1.0 would need 1.5 and are held to 1.75.
    QVERIFY2(boldStroke >= 1.75 && boldStroke >= regularStroke * 1.5,
             qPrintable(QStringLiteral("%1 at scale %2 in %3: strokes %4 px wide bold, %5 regular")
                            .arg(control)
                            .arg(window_->devicePixelRatio())
                            .arg(QFontInfo(bold).family())
                            .arg(boldStroke, 0, 'f', 2)
                            .arg(regularStroke, 0, 'f', 2)));
}

void MainWindowTest::everyCaptionFitsItsButton() {
    WindowDriver ui(openWindowWithEveryPage());
    const auto& groups = InstrCatalog().Groups;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        for (int p = 0; p < static_cast<int>(groups[g].Pages.size()); ++p) {
            CategoryButtons* list = ui.buttons(g, p);
            // Finds the widest caption of the page first, so that one message names the one that
            // decides the button width.
            int widest = 0;
            QString widestCaption;
            for (int i = 0; i < list->buttonCount(); ++i) {
                const int width = CaptionWidthInButton(list->font(), list->buttonCaption(i));
                if (width > widest) {
                    widest = width;
                    widestCaption = list->buttonCaption(i);
                }
            }
            // This compares measured widths, which can differ from what is drawn once the screen
            // is scaled; the loop after it looks at the drawing itself.
            QVERIFY2(widest <= list->buttonWidth(),
                     qPrintable(QStringLiteral("\"%1\" needs %2 px, the button has %3 (font %4)")
                                    .arg(widestCaption)
                                    .arg(widest)
                                    .arg(list->buttonWidth())
                                    .arg(list->font().toString())));
            // As drawn, at the screen's scale too, where glyphs are not as wide as their
            // measure: a wider button would show no more of any caption.
            for (int i = 0; i < list->buttonCount(); ++i) {
                const QString caption = list->buttonCaption(i);
                const int shown = CaptionInk(*list, caption, list->buttonWidth());
                // With 100 pixels more the button shows the caption uncut, so equal ink means that
                // the real width cut nothing off.
                const int whole = CaptionInk(*list, caption, list->buttonWidth() + 100);
                // The test for more than 0 is needed because two empty pictures would be equal
                // too.
                QVERIFY2(shown > 0 && shown == whole,
                         qPrintable(QStringLiteral("\"%1\" in %2 px at scale %3: %4 pixels of ink "
                                                   "shown of %5 (font %6)")
                                        .arg(caption)
                                        .arg(list->buttonWidth())
                                        .arg(window_->devicePixelRatio())
                                        .arg(shown)
                                        .arg(whole)
                                        .arg(QFontInfo(list->font()).family())));
            }
        }
    }
}

void MainWindowTest::everyLabelShowsItsWholeText() {
    openWindow();
    const QList<QLabel*> labels = window_->findChildren<QLabel*>();
    // Keeps the loop from passing because it found nothing to look at.
    QVERIFY(labels.size() >= 5);
    for (QLabel* label : labels) {
        // Given room to spare below and, unless it wraps, to the right, a label draws more of its
        // text only if its own size cut some of it.
        const QRect designed = label->geometry();
        const int shown = LabelInk(label);
        // A label that wraps keeps its width, because a wider one would break its lines at other
        // places; it gets more height only.
        label->resize(designed.width() + (label->wordWrap() ? 0 : 100), designed.height() + 100);
        const int whole = LabelInk(label);
        // Puts the designed size back, so that the window is as before when the next label is
        // measured.
        label->setGeometry(designed);
        QVERIFY2(shown > 0 && shown == whole,
                 qPrintable(QStringLiteral("\"%1\" (%2, %3 px wide): %4 pixels of ink shown of %5 "
                                           "(font %6)")
                                .arg(label->text(), label->objectName())
                                .arg(designed.width())
                                .arg(shown)
                                .arg(whole)
                                .arg(QFontInfo(label->font()).family())));
    }
}

void MainWindowTest::savesAScreenshotPerTheme() {
    WindowDriver ui(openWindow());
    auto* themes = ui.find<UpDown>(QStringLiteral("UpDown1"));
    const QDir artefacts(QStringLiteral(KORVANE_ARTEFACT_DIR));
    for (int position = 0; position < ThemeCount; ++position) {
        // The window opens with theme 0, so the first picture needs no click, and each further one
        // needs one.
        if (position > 0) {
            QTest::mouseClick(themes->raiseButton(), Qt::LeftButton);
        }
        const QImage shot = window_->grab().toImage();
        const qreal scale = shot.devicePixelRatio();
        // The picture is measured in screen pixels: at scale 1.5 it is 1056 wide for a window of
        // 704.
        QCOMPARE(shot.size(), QSize(704, 637) * scale);
        // The background's top row is white in every theme.
        QCOMPARE(shot.pixelColor(QPoint(2, 1) * scale), QColor(Qt::white));
        // Names look like main_window_tahoma_theme_2.png, or
        // main_window_tahoma_theme_2_scale_1.5.png at that scale, so runs with another font or
        // scale do not overwrite each other. A picture that cannot be saved fails the test.
        QVERIFY(shot.save(artefacts.filePath(
            QStringLiteral("main_window_%1_theme_%2%3.png")
                .arg(TahomaExpected() ? QStringLiteral("tahoma") : QStringLiteral("fallback_font"))
                .arg(position)
                .arg(ScaleSuffix(window_.get())))));
    }
}

void MainWindowTest::screenReadersSeeEveryControl() {
    WindowDriver ui(openWindowWithEveryPage());
    // Gives null for a control without an accessible object and for one whose object is no longer
    // valid, so the loop needs a single test for both.
    const auto access = [](QWidget* widget) {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(widget);
        return found != nullptr && found->isValid() ? found : nullptr;
    };
    // Every control the keyboard reaches, on every page, says what it is.
    int controls = 0;
    QStringList unnamed;
    for (QWidget* control : window_->findChildren<QWidget*>()) {
        // Leaves out what Tab does not stop at, separate windows, and controls that hand their
        // focus on to another one.
        if ((control->focusPolicy() & Qt::TabFocus) == 0 || control->isWindow() ||
            control->focusProxy() != nullptr) {
            continue;
        }
        QAccessibleInterface* found = access(control);
        // The roles Client and NoRole say nothing about the kind of control, so a name is not
        // enough by itself.
        if (found == nullptr || found->text(QAccessible::Name).trimmed().isEmpty() ||
            found->role() == QAccessible::Client || found->role() == QAccessible::NoRole) {
            unnamed << control->objectName() + QLatin1Char(' ') +
                           QString::fromLatin1(control->metaObject()->className());
        }
        ++controls;
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    // Shows that the loop met the controls of the built pages and did not pass by skipping nearly
    // everything.
    QVERIFY2(controls > 40, qPrintable(QString::number(controls)));

    const auto name = [&](const char* objectName) {
        return access(ui.find<QWidget>(QLatin1String(objectName)))->text(QAccessible::Name);
    };
    // The fields by their labels; the result fields read only.
    QCOMPARE(name("ValDisp_X"), QStringLiteral("Displacement or immediate data (hex)"));
    QCOMPARE(name("PC_1"), QStringLiteral("PC address (hex)"));
    QCOMPARE(name("PC_2"), QStringLiteral("PC address, low digits (hex)"));
    QCOMPARE(name("CodeHex_X"), QStringLiteral("Code (hex)"));
    QCOMPARE(name("String_X"), QStringLiteral("Command line"));
    for (const char* result : {"CodeHex_X", "String_X", "PC_1"}) {
        QVERIFY2(access(ui.find<QWidget>(QLatin1String(result)))->state().readOnly, result);
    }
    // The counterpart to the loop above: a field that can be edited must not be announced as read
    // only.
    QVERIFY(!access(ui.field("PC_2"))->state().readOnly);
    QCOMPARE(name("About_X"), QStringLiteral("About"));
    QCOMPARE(name("GenCode_X"), QStringLiteral("Generate code"));

    // The register pickers: one item per register, the selected one marked.
    auto* rn = ui.find<CategoryButtons>(QStringLiteral("Rn_X"));
    ui.clickButton(rn, 3);
    QAccessibleInterface* registers = access(rn);
    QCOMPARE(registers->role(), QAccessible::List);
    QCOMPARE(registers->text(QAccessible::Name), QStringLiteral("Register Rn"));
    QCOMPARE(registers->childCount(), 16);
    QCOMPARE(registers->child(3)->text(QAccessible::Name), QStringLiteral("R3"));
    // Both are checked: the clicked register is marked and the one selected at the start no longer
    // is.
    QVERIFY(registers->child(3)->state().selected);
    QVERIFY(!registers->child(0)->state().selected);
    // An instruction list: named after its page, its items by their captions.
    QAccessibleInterface* instructions = access(ui.buttons(1, 0));
    QCOMPARE(instructions->text(QAccessible::Name),
             QStringLiteral("Instructions: ") + ui.pageTabs(1)->tabText(0));
    // A child has the index of its button, so 4 is the same BRA entry that
    // generatesThroughTheControls_data() picks with group 1, page 0.
    QCOMPARE(instructions->child(4)->text(QAccessible::Name), QStringLiteral("BRA disp x 2, PC"));
    QCOMPARE(name("Oper_11"), QStringLiteral("Descriptions: ") + ui.pageTabs(0)->tabText(0));

    // The theme selector: a spin button that reads the theme's name, with named arrows.
    auto* themes = ui.find<UpDown>(QStringLiteral("UpDown1"));
    QAccessibleInterface* theme = access(themes);
    QCOMPARE(theme->role(), QAccessible::SpinBox);
    QCOMPARE(theme->text(QAccessible::Name), QStringLiteral("Color theme"));
    QCOMPARE(theme->text(QAccessible::Value), QStringLiteral("Desert"));
    QCOMPARE(theme->child(0)->text(QAccessible::Name), QStringLiteral("Previous color theme"));
    QCOMPARE(theme->child(1)->text(QAccessible::Name), QStringLiteral("Next color theme"));
    QTest::mouseClick(themes->raiseButton(), Qt::LeftButton);
    // The value is read through the same interface as before the click, so it has to follow the
    // selector.
    QCOMPARE(theme->text(QAccessible::Value), QStringLiteral("Grass"));
    // The way in the other direction: a value set by an accessibility tool must change the theme
    // of the window and not just the number shown.
    theme->valueInterface()->setCurrentValue(3);
    QCOMPARE(ui.find<GradientPanel>(QStringLiteral("Back_X"))->colorScheme(), ColorScheme::Sky);
}

void MainWindowTest::generatedCodeIsToldToScreenReaders() {
    WindowDriver ui(openWindow());
    QAccessibleInterface* access =
        QAccessible::queryAccessibleInterface(ui.find<QWidget>(QStringLiteral("GenCode_X")));
    // Nothing has been generated yet, so there is nothing to tell.
    QVERIFY(access->text(QAccessible::Description).isEmpty());
    ui.pickInstruction(1, 0, 4);  // BRA
    ui.retype("ValDisp_X", QStringLiteral("7FF"));
    ui.generate();
    // The numbers are those of the row "BRA forward 7FF": 0x06004004 + 2 * 0x7FF = 0x06005002. The
    // code and the command line are told in one text.
    QCOMPARE(access->text(QAccessible::Description), QStringLiteral("Code A7FF, BRA 0x06005002"));
    ui.pickInstruction(0, 0, 1);  // ADD #imm, Rn
    ui.retype("ValDisp_X", QStringLiteral("7F"));
    ui.generate();
    // The second result replaces the first and is not added to it.
    QCOMPARE(access->text(QAccessible::Description), QStringLiteral("Code 707F, ADD #0x7F, R0"));
}

// Supplies main(), which creates the QApplication and runs the tests. The class with Q_OBJECT is
// defined in this source and not in a header, so the generated moc code is included after it,
// where the class is known.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
