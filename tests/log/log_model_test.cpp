/*
 * Pins down the texts and signals of LogModel, the two-column table behind the log. A row goes in
 * through appendRow() as a code and a command line, and line() gives it back as one text joined by
 * "="; the cells and the copy texts behave as if cut from that joined text. A log of no lines
 * still shows one empty row, so lineCount() and rowCount() differ there and agree once a line
 * exists. Some tests also watch the model with Qt's model tester or with signal spies.
 */
#include "log_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// An invalid QVariant also reads as an empty string here, so a test that must tell the two apart
// calls data() itself.
QString cell(const LogModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

}  // namespace

class LogModelTest : public QObject {
    Q_OBJECT
private slots:
    void emptyLogShowsOneEmptyRow();
    void rowsKeepTheirOrderAndDuplicates();
    void firstRowReplacesTheEmptyRowInPlace();
    void codeColumnEndsAtTheFirstEqualsSign();
    void copyTexts();
    void keepsNonAsciiText();
    void clearLeavesTheEmptyRow();
    void outOfRangeRowsGiveEmptyText();
};

void LogModelTest::emptyLogShowsOneEmptyRow() {
    LogModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.lineCount(), 0);
    // The one row is a placeholder for an empty log; lineCount() does not count it.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(cell(model, 0, 0), QString());
    QCOMPARE(cell(model, 0, 1), QString());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code (hex)"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Command Line"));
    QVERIFY(!model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    QVERIFY(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsSelectable));
}

void LogModelTest::rowsKeepTheirOrderAndDuplicates() {
    LogModel model;
    // The tester reports a broken model rule as a failure of the running test. It listens to the
    // model's signals, so it is made before the rows go in.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    model.appendRow("E17F", "MOV #0x7F, R1");
    model.appendRow("0009", "NOP");
    model.appendRow("0009", "NOP");

    QCOMPARE(model.lineCount(), 3);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.line(0), QStringLiteral("E17F=MOV #0x7F, R1"));
    QCOMPARE(model.line(1), QStringLiteral("0009=NOP"));
    QCOMPARE(model.line(2), QStringLiteral("0009=NOP"));
    QCOMPARE(cell(model, 0, 0), QStringLiteral("E17F"));
    QCOMPARE(cell(model, 0, 1), QStringLiteral("MOV #0x7F, R1"));
    QCOMPARE(cell(model, 2, 0), QStringLiteral("0009"));
    QCOMPARE(cell(model, 2, 1), QStringLiteral("NOP"));
}

void LogModelTest::firstRowReplacesTheEmptyRowInPlace() {
    // A view keeps its current row and scroll position only if appends never reset the model.
    LogModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

    model.appendRow("E17F", "MOV #0x7F, R1");
    QCOMPARE(changes.count(), 1);
    // dataChanged carries the top left and bottom right index, so these two lines require both
    // cells of row 0 to be announced.
    QCOMPARE(changes.at(0).at(0).value<QModelIndex>(), model.index(0, 0));
    QCOMPARE(changes.at(0).at(1).value<QModelIndex>(), model.index(0, 1));
    QCOMPARE(inserts.count(), 0);

    model.appendRow("0009", "NOP");
    QCOMPARE(inserts.count(), 1);
    // rowsInserted carries the parent, the first and the last row: one row added below row 0 gives
    // 1 and 1.
    QCOMPARE(inserts.at(0).at(1).toInt(), 1);
    QCOMPARE(inserts.at(0).at(2).toInt(), 1);
    QCOMPARE(resets.count(), 0);
}

void LogModelTest::codeColumnEndsAtTheFirstEqualsSign() {
    LogModel model;
    model.appendRow("", "NOP");
    model.appendRow("0009", "");
    // Joined this is "A=B=X=Y"; cut at the first "=" it shows "A" and "B=X=Y", so the rest of the
    // code moves to the second column.
    model.appendRow("A=B", "X=Y");

    QCOMPARE(cell(model, 0, 0), QString());
    QCOMPARE(cell(model, 0, 1), QStringLiteral("NOP"));
    QCOMPARE(cell(model, 1, 0), QStringLiteral("0009"));
    QCOMPARE(cell(model, 1, 1), QString());
    QCOMPARE(cell(model, 2, 0), QStringLiteral("A"));
    QCOMPARE(cell(model, 2, 1), QStringLiteral("B=X=Y"));
    QCOMPARE(model.line(2), QStringLiteral("A=B=X=Y"));
}

void LogModelTest::copyTexts() {
    LogModel model;
    QCOMPARE(model.copyAllText(), QString());

    model.appendRow("E17F", "MOV #0x7F, R1");
    QCOMPARE(model.copyAllText(), QStringLiteral("E17F\tMOV #0x7F, R1\r\n"));

    model.appendRow("0009", "NOP");
    QCOMPARE(model.copyAllText(), QStringLiteral("E17F\tMOV #0x7F, R1\r\n0009\tNOP\r\n"));
    QCOMPARE(model.copySelectionText(0), QStringLiteral("E17F\tMOV #0x7F, R1"));
    QCOMPARE(model.copySelectionText(1), QStringLiteral("0009\tNOP"));

    // One row copies its first "=" as a TAB; the whole log turns every "=" into a TAB.
    model.appendRow("A=B", "X");
    QCOMPARE(model.copySelectionText(2), QStringLiteral("A\tB=X"));
    QVERIFY(model.copyAllText().endsWith(QStringLiteral("A\tB\tX\r\n")));
}

void LogModelTest::keepsNonAsciiText() {
    // U+2013 lies outside Latin-1, so a detour through Latin-1 text would lose it.
    const QString dash = QStringLiteral("MOV.L R2, @ \u2013 R3");
    LogModel model;
    model.appendRow("2326", dash);
    model.appendRow("0009", "NOP");

    QCOMPARE(cell(model, 0, 1), dash);
    QCOMPARE(cell(model, 1, 1), QStringLiteral("NOP"));
    QCOMPARE(model.copySelectionText(0), QStringLiteral("2326\t") + dash);
    QCOMPARE(model.copyAllText(),
             QStringLiteral("2326\t") + dash + QStringLiteral("\r\n0009\tNOP\r\n"));
}

void LogModelTest::clearLeavesTheEmptyRow() {
    LogModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.clear();  // clearing an empty log changes nothing
    QCOMPARE(resets.count(), 0);

    model.appendRow("E17F", "MOV #0x7F, R1");
    model.appendRow("0009", "NOP");
    model.clear();
    // One reset for the clear of two rows; the clear of the empty log above added none.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.lineCount(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(cell(model, 0, 0), QString());
    QCOMPARE(model.copyAllText(), QString());

    // After a clear the next row must take the placeholder's place again, at row 0.
    model.appendRow("0009", "NOP");
    QCOMPARE(model.line(0), QStringLiteral("0009=NOP"));
    QCOMPARE(model.copyAllText(), QStringLiteral("0009\tNOP\r\n"));
}

void LogModelTest::outOfRangeRowsGiveEmptyText() {
    LogModel model;
    QCOMPARE(model.line(0), QString());
    QCOMPARE(model.copySelectionText(0), QString());
    model.appendRow("0009", "NOP");
    // With one line, 0 is the valid row: -1 lies before it, 1 is the first past the end and 1000
    // is far outside.
    for (const int row : {-1, 1, 1000}) {
        QCOMPARE(model.line(row), QString());
        QCOMPARE(model.copySelectionText(row), QString());
    }
    QVERIFY(!model.data(model.index(0, 2)).isValid());
}

// No application object is made: the model, the tester and the spies work without one.
QTEST_APPLESS_MAIN(LogModelTest)
#include "log_model_test.moc"
