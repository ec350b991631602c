/*
 * Drives a live UpDown with simulated mouse, key, tooltip and accessibility input and checks its
 * position, its clicked signal, its focus and its picture. QTest runs init before and cleanup
 * after each test function and each data row, so a case never sees the state another one left. A
 * spy records only what is emitted after it is made, so it is made at the point from which signals
 * count. The rule behind most cases is that clicked carries the new position and comes only when
 * user input changes it, not when code sets it.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "up_down.h"

class UpDownTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        upDown_ = std::make_unique<UpDown>();
        // The literal bounds in the tests rest on this range: 0 is the lowest position and 5 the
        // highest.
        upDown_->setRange(0, 5);
        upDown_->show();
        // Simulated clicks need a window that is on screen. If this check fails, QTest does not
        // run the test function itself.
        QVERIFY(QTest::qWaitForWindowExposed(upDown_.get()));
    }
    void cleanup() { upDown_.reset(); }

    void arrowsStepAndReportTheNewPosition() {
        upDown_->setPosition(2);
        // The spy keeps one argument list per emission, so at(1).at(0) is the first argument of
        // the second signal.
        QSignalSpy clicked(upDown_.get(), &UpDown::clicked);

        QTest::mouseClick(upDown_->raiseButton(), Qt::LeftButton);
        QCOMPARE(upDown_->position(), 3);
        QTest::mouseClick(upDown_->lowerButton(), Qt::LeftButton);
        // The second lowering takes the position from 2 to 1, so the three clicks report 3, 2 and
        // 1 in that order.
        QTest::mouseClick(upDown_->lowerButton(), Qt::LeftButton);
        QCOMPARE(upDown_->position(), 1);

        QCOMPARE(clicked.count(), 3);
        QCOMPARE(clicked.at(0).at(0).toInt(), 3);
        QCOMPARE(clicked.at(1).at(0).toInt(), 2);
        QCOMPARE(clicked.at(2).at(0).toInt(), 1);
    }

    void arrowAtABoundChangesNothing() {
        // One spy spans both bounds, so the single count at the end covers the two refused steps
        // and the two setPosition calls together.
        QSignalSpy clicked(upDown_.get(), &UpDown::clicked);

        upDown_->setPosition(5);
        QTest::mouseClick(upDown_->raiseButton(), Qt::LeftButton);
        QCOMPARE(upDown_->position(), 5);

        upDown_->setPosition(0);
        QTest::mouseClick(upDown_->lowerButton(), Qt::LeftButton);
        QCOMPARE(upDown_->position(), 0);

        QCOMPARE(clicked.count(), 0);
    }

    void positionSetByCodeIsLimitedAndSilent() {
        QSignalSpy clicked(upDown_.get(), &UpDown::clicked);
        upDown_->setPosition(9);
        QCOMPARE(upDown_->position(), 5);
        upDown_->setPosition(-3);
        QCOMPARE(upDown_->position(), 0);

        upDown_->setPosition(4);
        // Narrowing the range pulls the position in: 4 lies above the new maximum of 2 and becomes
        // 2, again without a signal.
        upDown_->setRange(0, 2);
        QCOMPARE(upDown_->position(), 2);
        QCOMPARE(clicked.count(), 0);
    }

    void keysStepOrGoToTheBoundsAndReportOnlyChanges_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // The keys are cast to int because a value streamed into a row must have exactly the type
        // its column was declared with.
        QTest::newRow("Right raises") << 2 << int(Qt::Key_Right) << 3;
        QTest::newRow("Up raises") << 2 << int(Qt::Key_Up) << 3;
        QTest::newRow("Left lowers") << 2 << int(Qt::Key_Left) << 1;
        QTest::newRow("Down lowers") << 2 << int(Qt::Key_Down) << 1;
        QTest::newRow("Home goes to the minimum") << 4 << int(Qt::Key_Home) << 0;
        QTest::newRow("End goes to the maximum") << 1 << int(Qt::Key_End) << 5;
        QTest::newRow("Right at the maximum") << 5 << int(Qt::Key_Right) << 5;
        QTest::newRow("Left at the minimum") << 0 << int(Qt::Key_Left) << 0;
        QTest::newRow("Home at the minimum") << 0 << int(Qt::Key_Home) << 0;
        QTest::newRow("End at the maximum") << 5 << int(Qt::Key_End) << 5;
        QTest::newRow("other keys") << 2 << int(Qt::Key_Space) << 2;
    }
    void keysStepOrGoToTheBoundsAndReportOnlyChanges() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        upDown_->setPosition(start);
        upDown_->setFocus();
        // Made after the start position and the focus are set, so only the key press can add to
        // the count.
        QSignalSpy clicked(upDown_.get(), &UpDown::clicked);

        QTest::keyClick(upDown_.get(), static_cast<Qt::Key>(key));
        QCOMPARE(upDown_->position(), expected);
        // A row that expects its own start, such as Right at 5, must stay silent. Any other must
        // report once with the final value: End from 1 gives a single 5, not one signal per
        // position passed.
        if (expected == start) {
            QCOMPARE(clicked.count(), 0);
        } else {
            QCOMPARE(clicked.count(), 1);
            QCOMPARE(clicked.at(0).at(0).toInt(), expected);
        }
    }

    void tabReachesTheControlAndNotItsArrows() {
        // Declared first so that it is destroyed last: the children on the stack then detach
        // themselves from it, while the reverse order would have the window delete objects it did
        // not allocate.
        QWidget window;
        QLineEdit before(&window);
        UpDown upDown(&window);
        QLineEdit after(&window);
        upDown.setRange(0, 5);
        QWidget::setTabOrder(&before, &upDown);
        QWidget::setTabOrder(&upDown, &after);
        window.show();
        // Being exposed is not enough here, because focusWidget() names a widget only while its
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        before.setFocus();
        QTest::keyClick(&before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &upDown);
        // One Tab must go straight to the next field. An arrow that took part in the tab chain
        // would catch the focus first.
        QTest::keyClick(&upDown, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &after);

        // A press of an arrow leaves the focus where it was, as before.
        QTest::mouseClick(upDown.raiseButton(), Qt::LeftButton);
        QCOMPARE(upDown.position(), 1);
        QCOMPARE(QApplication::focusWidget(), &after);
    }

    void focusIsShownOverTheArrows() {
        upDown_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(upDown_.get()));
        upDown_->clearFocus();
        const QImage without = upDown_->grab().toImage();
        upDown_->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(upDown_->hasFocus());
        // Whole pictures are compared, so the test does not depend on how the style marks the
        // focus, only on a visible change that goes away again with the focus.
        QTRY_VERIFY(upDown_->grab().toImage() != without);
        upDown_->clearFocus();
        QTRY_COMPARE(upDown_->grab().toImage(), without);
    }

    void screenReadersSeeASpinButtonOfNamedPositions() {
        upDown_->setAccessibleName(QStringLiteral("Size"));
        // Only positions 0 and 1 get names although the range runs to 5, so both named and unnamed
        // values can be read below.
        upDown_->setPositionNames({QStringLiteral("tiny"), QStringLiteral("small")});
        upDown_->setPosition(1);
        // Qt keeps the interface in its own cache and owns it, so the test must not delete it.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(upDown_.get());
        QVERIFY(access != nullptr);
        QCOMPARE(access->role(), QAccessible::SpinBox);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Size"));
        QCOMPARE(access->text(QAccessible::Value), QStringLiteral("small"));
        QVERIFY(access->state().focusable);
        QCOMPARE(access->childCount(), 2);
        QCOMPARE(access->child(0)->text(QAccessible::Name), QStringLiteral("Lower"));
        QCOMPARE(access->child(1)->text(QAccessible::Name), QStringLiteral("Raise"));
        QCOMPARE(access->indexOfChild(access->child(1)), 1);

        QAccessibleValueInterface* value = access->valueInterface();
        QVERIFY(value != nullptr);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 5);
        QCOMPARE(value->currentValue().toInt(), 1);

        // Set by a screen reader as by a key: limited, and reported as a change.
        QSignalSpy clicked(upDown_.get(), &UpDown::clicked);
        value->setCurrentValue(9);
        QCOMPARE(upDown_->position(), 5);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(access->text(QAccessible::Value), QStringLiteral("5"));  // has no name
        QTest::keyClick(upDown_.get(), Qt::Key_Home);
        QCOMPARE(access->text(QAccessible::Value), QStringLiteral("tiny"));
    }

    void hintShowsOverEitherArrow() {
        // The hint is set on the control alone, while the event below goes to an arrow, so this
        // checks that the child shows its parent's hint.
        upDown_->setToolTip(QStringLiteral("Change color theme"));
        for (QAbstractButton* arrow : {upDown_->lowerButton(), upDown_->raiseButton()}) {
            QToolTip::hideText();
            const QPoint centre = arrow->rect().center();
            // Sent directly, the event needs no hover delay. It carries the same point twice, in
            // the arrow's coordinates and on the screen.
            QHelpEvent help(QEvent::ToolTip, centre, arrow->mapToGlobal(centre));
            QApplication::sendEvent(arrow, &help);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QStringLiteral("Change color theme"));
        }
        QToolTip::hideText();
    }

private:
    std::unique_ptr<UpDown> upDown_;
};

QTEST_MAIN(UpDownTest)
#include "up_down_test.moc"
