#include <QTest>
#include <string>

#include "qt_text.h"

class QtTextTest : public QObject {
    Q_OBJECT

private slots:
    // The catalogue's two characters beyond ASCII, the en dash and the right quote, are one
    // character each on screen and come back as the same UTF-8 bytes.
    void textOutsideAsciiRoundTrips() {
        const std::string text = "MOV.B @(disp, Rm), R0 \xE2\x80\x93 it\xE2\x80\x99s";
        const QString shown = ToQString(text);
        QCOMPARE(shown, QStringLiteral(u"MOV.B @(disp, Rm), R0 \u2013 it\u2019s"));
        QCOMPARE(ToStdString(shown), text);
        QCOMPARE(ToQString(std::string_view(text).substr(0, 5)), QStringLiteral("MOV.B"));
        QVERIFY(ToQString({}).isEmpty());
    }
};

QTEST_MAIN(QtTextTest)
#include "qt_text_test.moc"
