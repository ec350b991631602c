/*
 * Checks where DockedLogPosition puts the log: to the right of the main window's frame, 10 pixels
 * away, with the bottom edges level.
 */
#include "log_docking.h"

#include <QTest>

class LogDockingTest : public QObject {
    Q_OBJECT
private slots:
    void standsBesideTheMainWindow_data();
    void standsBesideTheMainWindow();
};

void LogDockingTest::standsBesideTheMainWindow_data() {
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QSize>("logFrameSize");
    QTest::addColumn<QPoint>("expected");

    // Log frame of a 259 x 218 client with a tool caption and thin borders.
    const QSize logFrame(265, 243);
    // x = 300 + 600 + 10 = 910 and y = 200 + 500 - 243 = 457.
    QTest::newRow("centred main window")
        << QRect(300, 200, 600, 500) << logFrame << QPoint(910, 457);
    QTest::newRow("at the screen origin") << QRect(0, 0, 600, 500) << logFrame << QPoint(610, 257);
    QTest::newRow("right edge beyond the screen")
        << QRect(1800, 300, 600, 500) << logFrame << QPoint(2410, 557);
    QTest::newRow("partly above and left of the screen")
        << QRect(-250, -40, 600, 500) << logFrame << QPoint(360, 217);
    // The log reaches above the main window's top edge here: 100 + 150 - 243 = 7, while the main
    // window starts at 100.
    QTest::newRow("log taller than the main window")
        << QRect(100, 100, 400, 150) << logFrame << QPoint(510, 7);
}

void LogDockingTest::standsBesideTheMainWindow() {
    QFETCH(QRect, mainFrame);
    QFETCH(QSize, logFrameSize);
    QFETCH(QPoint, expected);

    const QPoint topLeft = DockedLogPosition(mainFrame, logFrameSize);

    QCOMPARE(topLeft, expected);
    // Bottom edges level, 10 pixels between the frames.
    QCOMPARE(QRect(topLeft, logFrameSize).bottom(), mainFrame.bottom());
    // QRect::right() is left + width - 1, so one more comes off: 910 - 899 - 1 = 10.
    QCOMPARE(topLeft.x() - mainFrame.right() - 1, 10);
}

QTEST_APPLESS_MAIN(LogDockingTest)
#include "log_docking_test.moc"
