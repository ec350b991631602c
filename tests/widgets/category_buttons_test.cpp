/*
 * Drives a CategoryButtons widget with synthetic mouse, key and wheel events and accessibility
 * calls, and checks its layout, selection, collapsing, scrolling and painting. Qt Test calls
 * init() before and cleanup() after each test function and each data row, so list_ starts afresh
 * with ten buttons and no state passes from one test to the next. QSignalSpy objects count the
 * signals; where a test needs a starting selection, the spy is made after it or cleared, so that
 * the setup does not count. Painting is checked by grabbing a widget into an image and reading
 * pixels or areas from it.
 */
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <memory>

#include "category_buttons.h"

namespace {

// Each caption carries its own index, R0 up to R(count - 1), so a button can be told by its text.
// A count of 0 gives an empty list.
QStringList RegisterCaptions(int count) {
    QStringList captions;
    for (int i = 0; i < count; ++i) {
        captions << QStringLiteral("R%1").arg(i);
    }
    return captions;
}

QFont ListFont() {
    QFont font;
    // A pixel size, unlike a point size, does not change with the screen's DPI, which keeps the
    // text height steadier from one machine to another.
    font.setPixelSize(11);
    return font;
}

// Compares red, green and blue separately with the bound included: at tolerance 2 a channel may be
// off by 2 but not by 3. Alpha is not compared.
bool Near(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Sends one wheel event whose angle is in Qt's units, 120 to a notch, negative for turning down.
// sendEvent() returns after the widget has handled the event, so the caller can check the result
// on the next line.
void TurnWheel(QWidget* widget, int angle) {
    const QPointF position = widget->rect().center();
    // The pixel delta stays empty, so the angle delta alone carries the movement.
    QWheelEvent event(position, widget->mapToGlobal(position), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Delivers a move with no button held straight to the widget; the real pointer stays where it is.
void MoveMouse(QWidget* widget, QPoint position) {
    QMouseEvent event(QEvent::MouseMove, position, widget->mapToGlobal(position), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

class CategoryButtonsTest : public QObject {
    Q_OBJECT

private slots:
    // Ten buttons 100 wide in a list 320 wide: three columns, the last row holding R9 alone.
    void init() {
        list_ = std::make_unique<CategoryButtons>();
        list_->setFont(ListFont());
        list_->setCategoryCaption(QStringLiteral("Rn"));
        list_->setButtonCaptions(RegisterCaptions(10));
        list_->setButtonWidth(100);
        list_->resize(320, 200);
        list_->show();
        // When this fails, Qt Test does not run the test body, so no test works on a window that
        // never appeared.
        QVERIFY(QTest::qWaitForWindowExposed(list_.get()));
    }
    // Runs after the test body has returned, so the spies that are local to it are gone before the
    // list is.
    void cleanup() { list_.reset(); }

    void laysButtonsOutInRowsBelowTheCaption() {
        QCOMPARE(list_->columnCount(), 3);
        const QRect caption = list_->captionRect();
        QCOMPARE(caption.topLeft(), QPoint(0, 0));
        QCOMPARE(caption.width(), 320);
        // QRect::bottom() is top + height - 1, so adding 1 gives the first pixel row under the
        // caption. Each button row is 24 high.
        QCOMPARE(list_->buttonRect(0), QRect(0, caption.bottom() + 1, 100, 24));
        // With three columns index 5 is row 1, column 2: x = 2 * 100 and one row height further
        // down. Index 9 is row 3, column 0.
        QCOMPARE(list_->buttonRect(5), QRect(200, caption.bottom() + 1 + 24, 100, 24));
        QCOMPARE(list_->buttonRect(9), QRect(0, caption.bottom() + 1 + 3 * 24, 100, 24));
        // The valid indexes are 0 to 9; one past the end gives a null rectangle.
        QVERIFY(list_->buttonRect(10).isNull());
        QVERIFY(!list_->verticalScrollBar()->isVisible());

        list_->resize(90, 400);  // narrower than a button: still one column
        QCOMPARE(list_->columnCount(), 1);
        // buttonAt() has to undo buttonRect() in the new layout too, where button 7 stands alone
        // in the eighth row.
        QCOMPARE(list_->buttonAt(list_->buttonRect(7).center()), 7);
    }

    void clickSelectsAndReportsOnlyRealChanges() {
        QSignalSpy changed(list_.get(), &CategoryButtons::selectedItemChanged);
        QTest::mouseClick(list_.get(), Qt::LeftButton, {}, list_->buttonRect(4).center());
        QCOMPARE(list_->selectedIndex(), 4);
        QCOMPARE(changed.count(), 1);
        // takeFirst() also removes the entry, so the counts further down start again from 0.
        QCOMPARE(changed.takeFirst().at(0).toInt(), 4);

        // Four attempts that must change nothing: a click on the selected button, setting the same
        // index, and setting 10 and -2, which lie outside the list. None of them may emit the
        // signal.
        QTest::mouseClick(list_.get(), Qt::LeftButton, {}, list_->buttonRect(4).center());
        list_->setSelectedIndex(4);
        list_->setSelectedIndex(10);
        list_->setSelectedIndex(-2);
        QCOMPARE(list_->selectedIndex(), 4);
        QCOMPARE(changed.count(), 0);

        list_->setSelectedIndex(0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.takeFirst().at(0).toInt(), 0);
        // Clicks that hit a button select it and must not also toggle the category.
        QVERIFY(!list_->isCollapsed());
    }

    void keysMoveTheSelection_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // The keys are cast to int because Qt Test checks each streamed value against the type its
        // column was declared with.
        QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("left") << 5 << int(Qt::Key_Left) << 4;
        // Down adds the column count, 1 + 3 = 4, and Up takes it away, 7 - 3 = 4.
        QTest::newRow("down one row") << 1 << int(Qt::Key_Down) << 4;
        QTest::newRow("up one row") << 7 << int(Qt::Key_Up) << 4;
        QTest::newRow("home") << 6 << int(Qt::Key_Home) << 0;
        QTest::newRow("end") << 2 << int(Qt::Key_End) << 9;
        QTest::newRow("left at the first") << 0 << int(Qt::Key_Left) << 0;
        QTest::newRow("up in the first row") << 0 << int(Qt::Key_Up) << 0;
        QTest::newRow("right at the last") << 9 << int(Qt::Key_Right) << 9;
        QTest::newRow("down at the last") << 9 << int(Qt::Key_Down) << 9;
        // 8 + 3 = 11 is past the end, so the selection stops at the last button, although that one
        // stands in another column.
        QTest::newRow("down into the short row") << 8 << int(Qt::Key_Down) << 9;
        QTest::newRow("other key") << 3 << int(Qt::Key_A) << 3;
        // With nothing selected the index is -1, so one step right arrives at 0.
        QTest::newRow("right with none selected") << -1 << int(Qt::Key_Right) << 0;
        QTest::newRow("end with none selected") << -1 << int(Qt::Key_End) << 9;
    }
    void keysMoveTheSelection() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        // Set before the spy exists; otherwise the starting selection would be counted as a
        // change.
        list_->setSelectedIndex(start);
        QSignalSpy changed(list_.get(), &CategoryButtons::selectedItemChanged);

        QTest::keyClick(list_.get(), static_cast<Qt::Key>(key));

        QCOMPARE(list_->selectedIndex(), expected);
        // A key that leaves the selection where it was must stay silent; a real move reports
        // exactly once.
        QCOMPARE(changed.count(), expected == start ? 0 : 1);
    }

    void wheelMovesOneButtonPerNotch() {
        list_->setSelectedIndex(2);
        QSignalSpy changed(list_.get(), &CategoryButtons::selectedItemChanged);

        TurnWheel(list_.get(), -120);  // down: next button
        QCOMPARE(list_->selectedIndex(), 3);
        // Two notches in one event move two buttons, from 3 to 1, but are reported as one change.
        TurnWheel(list_.get(), 240);  // two notches up
        QCOMPARE(list_->selectedIndex(), 1);
        TurnWheel(list_.get(), -60);  // half a notch does nothing yet
        QCOMPARE(list_->selectedIndex(), 1);
        // The two halves add up, -60 - 60 = -120, and complete a notch. The widget therefore has
        // to keep the remainder between events.
        TurnWheel(list_.get(), -60);
        QCOMPARE(list_->selectedIndex(), 2);
        // Four events, three signals (3, 1 and 2): the first half notch reports nothing.
        QCOMPARE(changed.count(), 3);

        // At the first button a notch up has nowhere to go: no wrapping to the end and no signal.
        list_->setSelectedIndex(0);
        changed.clear();
        TurnWheel(list_.get(), 120);
        QCOMPARE(list_->selectedIndex(), 0);
        QCOMPARE(changed.count(), 0);
    }

    void clickBesideTheButtonsTogglesCollapsed_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("caption strip") << QStringLiteral("caption");
        QTest::newRow("beside the last button") << QStringLiteral("beside");
        QTest::newRow("below the buttons") << QStringLiteral("below");
    }
    void clickBesideTheButtonsTogglesCollapsed() {
        QFETCH(QString, where);
        // The point beside is 200 to the right of R9, in the third column of the last row, where
        // there is no button. The point below is near the bottom of the 200 high list, under all
        // four rows.
        const QPoint point = where == QLatin1String("caption") ? list_->captionRect().center()
                             : where == QLatin1String("beside")
                                 ? list_->buttonRect(9).center() + QPoint(200, 0)
                                 : QPoint(150, 190);
        list_->setSelectedIndex(4);
        QSignalSpy collapsed(list_.get(), &CategoryButtons::categoryCollapsedChanged);
        QSignalSpy changed(list_.get(), &CategoryButtons::selectedItemChanged);

        QTest::mouseClick(list_.get(), Qt::LeftButton, {}, point);
        QVERIFY(list_->isCollapsed());
        // A collapsed list has no button rectangles, not even for the selected button.
        QVERIFY(list_->buttonRect(4).isNull());
        // The same point works again because a collapsed list expands on a click there, even where
        // a button row used to be.
        QTest::mouseClick(list_.get(), Qt::LeftButton, {}, point);
        QVERIFY(!list_->isCollapsed());

        QCOMPARE(collapsed.count(), 2);
        QCOMPARE(collapsed.at(0).at(0).toBool(), true);
        QCOMPARE(collapsed.at(1).at(0).toBool(), false);
        // Collapsing hides the selection but does not clear it, and it is not reported as a
        // selection change.
        QCOMPARE(list_->selectedIndex(), 4);
        QCOMPARE(changed.count(), 0);
    }

    // The window keeps its lists expanded by undoing a collapse from inside the signal.
    void collapseUndoneFromItsOwnSignal() {
        // The spy must be connected before the lambda. Slots run in the order of connection, so
        // the spy notes true first and then the nested false; the other way round it would see
        // them reversed.
        QSignalSpy collapsed(list_.get(), &CategoryButtons::categoryCollapsedChanged);
        connect(list_.get(), &CategoryButtons::categoryCollapsedChanged, list_.get(),
                [this] { list_->setCollapsed(false); });

        QTest::mouseClick(list_.get(), Qt::LeftButton, {}, list_->captionRect().center());

        QVERIFY(!list_->isCollapsed());
        QCOMPARE(collapsed.count(), 2);
        QCOMPARE(collapsed.at(0).at(0).toBool(), true);
        QCOMPARE(collapsed.at(1).at(0).toBool(), false);
        // The list is expanded already, so setting the same state again emits nothing. That also
        // keeps the lambda's own call from going round endlessly.
        list_->setCollapsed(false);
        QCOMPARE(collapsed.count(), 2);
    }

    void collapsedListSelectsNothing() {
        // Taken while the list is expanded, since buttonRect() is null once it has collapsed.
        const QPoint firstButton = list_->buttonRect(0).center();
        list_->setSelectedIndex(3);
        list_->setCollapsed(true);
        QSignalSpy changed(list_.get(), &CategoryButtons::selectedItemChanged);

        QTest::keyClick(list_.get(), Qt::Key_Right);
        TurnWheel(list_.get(), -120);
        QTest::mouseClick(list_.get(), Qt::LeftButton, {}, firstButton);  // expands instead

        QVERIFY(!list_->isCollapsed());
        // The click that expands the list is used up by that: R0 lies under the pointer but is not
        // selected.
        QCOMPARE(list_->selectedIndex(), 3);
        QCOMPARE(changed.count(), 0);
    }

    void scrollsToKeepTheSelectionVisible() {
        // Four rows of 24 need 96 pixels besides the caption, so a height of 70 forces scrolling.
        list_->resize(320, 70);
        QTRY_VERIFY(list_->verticalScrollBar()->isVisible());
        // Three columns take 300 of the 320 pixels, so the scroll bar must fit in the remaining
        // 20.
        QCOMPARE(list_->columnCount(), 3);

        QTest::keyClick(list_.get(), Qt::Key_End);
        QVERIFY(list_->rect().contains(list_->buttonRect(9)));
        // Rectangles are given as scrolled, so a caption that has left the view at the top has a
        // negative y.
        QVERIFY(list_->captionRect().top() < 0);

        // Clicks land on the buttons where they are drawn after scrolling.
        QTest::mouseClick(list_.get(), Qt::LeftButton, {}, list_->buttonRect(7).center());
        QCOMPARE(list_->selectedIndex(), 7);

        // Seven notches lead from button 7 to button 0, and the view has to follow at each one.
        for (int step = 0; step < 7; ++step) {
            TurnWheel(list_.get(), 120);
            QVERIFY(list_->rect().contains(list_->buttonRect(list_->selectedIndex())));
        }
        QCOMPARE(list_->selectedIndex(), 0);
        // At the first button the view goes all the way up, so that the caption shows again and
        // not just the first row.
        QCOMPARE(list_->captionRect().top(), 0);
    }

    void paintsRegularHotAndSelectedButtons() {
        list_->setSelectedIndex(1);
        MoveMouse(list_.get(), list_->buttonRect(2).center());
        QCOMPARE(list_->hotIndex(), 2);
        MoveMouse(list_.get(), list_->buttonRect(1).center());
        QCOMPARE(list_->hotIndex(), 1);  // hovering the selected button keeps its colour
        // Back to button 2, so that the picture holds a hot button and a selected one side by
        // side.
        MoveMouse(list_.get(), list_->buttonRect(2).center());

        const QImage image = list_->grab().toImage();
        const auto faceColor = [&](int index) {
            const QRect button = list_->buttonRect(index);
            // A point inside the face near its right end, where a short caption such as R2 does
            // not reach.
            return image.pixelColor(button.right() - 8, button.center().y());
        };
        QCOMPARE(faceColor(0), QColor(Qt::white));
        QCOMPARE(faceColor(1), QColor(0x75, 0xBA, 0xFF));
        QCOMPARE(faceColor(2), QColor(191, 205, 219));
        QCOMPARE(faceColor(3), QColor(Qt::white));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list_.get(), &leave);
        // -1 means that no button is hot, and the face goes back to white on the next paint.
        QCOMPARE(list_->hotIndex(), -1);
        QCOMPARE(list_->grab().toImage().pixelColor(list_->buttonRect(2).right() - 8,
                                                    list_->buttonRect(2).center().y()),
                 QColor(Qt::white));
    }

    void categoryBackgroundShadesFromItsColorToWhite() {
        const QColor desert(0xFF, 0xE1, 0xA4);
        QImage image = list_->grab().toImage();
        const int categoryBottom = list_->buttonRect(9).bottom();
        // x = 310 lies to the right of the three columns, which end at 299, so the background is
        // seen there without a button over it.
        QVERIFY(Near(image.pixelColor(310, 0), desert, 2));
        QVERIFY(Near(image.pixelColor(310, categoryBottom), Qt::white, 2));
        // Row 199 is the last of the list, below the category, and is plain white.
        QCOMPARE(image.pixelColor(310, 199), QColor(Qt::white));

        const QColor sky(0xC1, 0xE0, 0xFF);
        list_->setCategoryColor(sky);
        image = list_->grab().toImage();
        QVERIFY(Near(image.pixelColor(310, 0), sky, 2));
        // Half way down the category the shade is half way to white.
        const QColor middle = image.pixelColor(310, categoryBottom / 2);
        // Half way from C1 E0 FF to white: (193 + 255) / 2 = 224 = E0, (224 + 255) / 2 = 239.5,
        // taken as EF, and blue stays FF. The tolerance of 4 allows for the halved row number and
        // rounding.
        QVERIFY(Near(middle, QColor(0xE0, 0xEF, 0xFF), 4));
    }

    void focusShowsOnTheSelectedButton() {
        list_->setSelectedIndex(4);
        list_->activateWindow();
        list_->setFocus();
        // A window becomes active through the event loop, so the focus may arrive late and has to
        // be waited for.
        QTRY_VERIFY(list_->hasFocus());
        const QImage focused = list_->grab().toImage();
        list_->clearFocus();
        QVERIFY(!list_->hasFocus());
        const QImage unfocused = list_->grab().toImage();

        const QRect selected = list_->buttonRect(4);
        const QRect other = list_->buttonRect(0);
        QVERIFY(focused.copy(selected) != unfocused.copy(selected));
        // An unselected button must look the same in both pictures, which shows that the
        // difference comes from the focus mark on the selected one.
        QCOMPARE(focused.copy(other), unfocused.copy(other));
    }

    void fewerButtonsDropASelectionBeyondThem() {
        list_->setSelectedIndex(2);
        QSignalSpy changed(list_.get(), &CategoryButtons::selectedItemChanged);
        list_->setButtonCaptions(RegisterCaptions(5));
        QCOMPARE(list_->selectedIndex(), 2);
        // Button 2 still exists among five, so the selection stays and nothing is reported.
        QCOMPARE(changed.count(), 0);

        list_->setSelectedIndex(4);
        list_->setButtonCaptions(RegisterCaptions(3));
        QCOMPARE(list_->selectedIndex(), -1);
        // One signal for selecting 4 and one for losing it when only 0 to 2 remain; the second
        // carries -1.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toInt(), -1);

        // With no buttons at all, neither End nor the wheel may come up with an index.
        list_->setButtonCaptions({});
        QTest::keyClick(list_.get(), Qt::Key_End);
        TurnWheel(list_.get(), -120);
        QCOMPARE(list_->selectedIndex(), -1);
    }

    // The largest instruction list of the window fits its 640 x 140 without scrolling, and
    // its picture is kept for a person to look at.
    void instructionListFitsAndRenders() {
        QWidget host;
        host.resize(640, 230);
        // The host owns both lists as its children and deletes them when it goes out of scope.
        auto* names = new CategoryButtons(&host);
        names->setFont(ListFont());
        names->setGeometry(0, 0, 640, 140);
        names->setCategoryCaption(QStringLiteral("Name"));
        names->setButtonWidth(210);
        names->setButtonCaptions({"ADD Rm, Rn", "ADD #imm, Rn", "ADDC Rm, Rn", "ADDV Rm, Rn",
                                  "EXTS.B Rm, Rn", "EXTS.W Rm, Rn", "EXTU.B Rm, Rn",
                                  "EXTU.W Rm, Rn", "NEG Rm, Rn.", "NEGC Rm, Rn", "SUB Rm, Rn",
                                  "SUBC Rm, Rn", "SUBV Rm, Rn"});
        auto* registers = new CategoryButtons(&host);
        registers->setFont(ListFont());
        registers->setGeometry(0, 150, 250, 80);
        registers->setCategoryCaption(QStringLiteral("Rn"));
        registers->setButtonWidth(30);
        registers->setButtonCaptions(RegisterCaptions(16));
        registers->setCategoryColor(QColor(0xC1, 0xE0, 0xFF));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        names->setSelectedIndex(4);
        registers->setSelectedIndex(0);
        MoveMouse(names, names->buttonRect(9).center());
        registers->setFocus();

        QCOMPARE(names->columnCount(), 3);
        QVERIFY(!names->verticalScrollBar()->isVisible());
        // 640 / 210 gives three columns, so 13 buttons fill five rows, 5 * 24 = 120, which leaves
        // 20 pixels for the caption.
        QVERIFY(names->buttonRect(12).bottom() < 140);

        const QImage image = host.grab().toImage();
        // The macro must be a string literal, as it is joined to the file name at compile time.
        // save() returns false when the folder does not exist, so it has to be there before the
        // test runs.
        QVERIFY(image.save(QStringLiteral(KORVANE_ARTEFACT_DIR "/category_buttons.png")));
    }

    // A screen reader sees a list named after the category, one item per button with its
    // caption and selected state, and the selected one with the focus.
    void screenReadersSeeEveryButton() {
        list_->setSelectedIndex(2);
        // Qt keeps and owns this interface, so the test must not delete it.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(list_.get());
        QVERIFY(access != nullptr);
        QCOMPARE(access->role(), QAccessible::List);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Rn"));
        QCOMPARE(access->childCount(), 10);
        for (int i = 0; i < access->childCount(); ++i) {
            QAccessibleInterface* item = access->child(i);
            QVERIFY(item != nullptr && item->isValid());
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(item->text(QAccessible::Name), QStringLiteral("R%1").arg(i));
            QCOMPARE(item->state().selected, i == 2);
            QVERIFY(item->state().selectable);
            QCOMPARE(item->parent(), access);
            QCOMPARE(access->indexOfChild(item), i);
            // Clients hold on to these pointers and compare them, so a second call may not make a
            // new item.
            QCOMPARE(access->child(i), item);  // the same item when asked again
        }
        QVERIFY(access->child(10) == nullptr);

        // The item under a point, and where an item is.
        const QRect r5 = list_->buttonRect(5);
        const QPoint centre = list_->mapToGlobal(r5.center());
        // childAt() and rect() work in screen coordinates, hence the mapToGlobal() calls.
        QCOMPARE(access->childAt(centre.x(), centre.y()), access->child(5));
        QCOMPARE(access->child(5)->rect(), QRect(list_->mapToGlobal(r5.topLeft()), r5.size()));

        // Its action selects it.
        QSignalSpy selected(list_.get(), &CategoryButtons::selectedItemChanged);
        QAccessibleActionInterface* action = access->child(7)->actionInterface();
        QVERIFY(action != nullptr);
        // Pressing through accessibility takes effect like a click: the selection moves and the
        // signal is emitted once.
        action->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(list_->selectedIndex(), 7);
        QCOMPARE(selected.count(), 1);
        QVERIFY(access->child(7)->state().selected);
        QVERIFY(!access->child(2)->state().selected);

        // With the focus, the selected button is what has it, and moving it is told.
        list_->setFocus();
        QTRY_VERIFY(list_->hasFocus());
        QCOMPARE(access->focusChild(), access->child(7));
        QVERIFY(access->child(7)->state().focused);
        QTest::keyClick(list_.get(), Qt::Key_Right);
        QCOMPARE(access->focusChild(), access->child(8));

        // Fewer buttons: the items beyond them are gone.
        QAccessibleInterface* last = access->child(9);
        list_->setButtonCaptions(RegisterCaptions(4));
        QCOMPARE(access->childCount(), 4);
        // The item is still asked after its button has gone, so it must stay allocated and answer
        // that it is no longer valid, since a client may hold such a pointer too.
        QVERIFY(!last->isValid());
    }

private:
    std::unique_ptr<CategoryButtons> list_;
};

// The class with Q_OBJECT is defined in this .cpp file, so moc's output is included after it.
QTEST_MAIN(CategoryButtonsTest)
#include "category_buttons_test.moc"
