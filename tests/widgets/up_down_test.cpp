#include <QAbstractButton>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "up_down.h"

class UpDownTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        upDown_ = std::make_unique<UpDown>();
        upDown_->setRange(0, 5);
        upDown_->show();
        QVERIFY(QTest::qWaitForWindowExposed(upDown_.get()));
    }
    void cleanup() { upDown_.reset(); }

    void arrowsStepAndReportTheNewPosition() {
        upDown_->setPosition(2);
        QSignalSpy clicked(upDown_.get(), &UpDown::clicked);

        QTest::mouseClick(upDown_->raiseButton(), Qt::LeftButton);
        QCOMPARE(upDown_->position(), 3);
        QTest::mouseClick(upDown_->lowerButton(), Qt::LeftButton);
        QTest::mouseClick(upDown_->lowerButton(), Qt::LeftButton);
        QCOMPARE(upDown_->position(), 1);

        QCOMPARE(clicked.count(), 3);
        QCOMPARE(clicked.at(0).at(0).toInt(), 3);
        QCOMPARE(clicked.at(1).at(0).toInt(), 2);
        QCOMPARE(clicked.at(2).at(0).toInt(), 1);
    }

    void arrowAtABoundChangesNothing() {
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
        upDown_->setRange(0, 2);
        QCOMPARE(upDown_->position(), 2);
        QCOMPARE(clicked.count(), 0);
    }

    void hintShowsOverEitherArrow() {
        upDown_->setToolTip(QStringLiteral("Change color theme"));
        for (QAbstractButton* arrow : {upDown_->lowerButton(), upDown_->raiseButton()}) {
            QToolTip::hideText();
            const QPoint centre = arrow->rect().center();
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
