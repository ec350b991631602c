/*
 * Checks the colours a GradientPanel holds for each scheme, the arithmetic that shades between two
 * of them, and the pixels it paints. The static GradientColorAt() links the parts: it is first
 * tested alone with worked numbers, and then serves as the reference for the painted rows and
 * columns. Each test builds its own panel and never shows it, as grab() renders a hidden widget
 * too.
 */
#include <QImage>
#include <QTest>
#include <cstdint>
#include <cstdlib>

#include "gradient_panel.h"

namespace {

// The colour values as the window stores them: red in bits 0-7, green 8-15, blue 16-23.
QColor FromColorValue(std::uint32_t value) {
    // For example 10805759 is 0xA4E1FF, which gives red 0xFF, green 0xE1 and blue 0xA4: the
    // reverse of the usual RRGGBB reading.
    return {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF)};
}

// The tolerance is per channel and inclusive; alpha is not compared.
bool Near(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

}  // namespace

// Keeps no fields, so the tests do not depend on the order they run in.
class GradientPanelTest : public QObject {
    Q_OBJECT

private slots:
    void designDefaults() {
        const GradientPanel panel;
        QCOMPARE(panel.colorScheme(), ColorScheme::Custom);
        QCOMPARE(panel.fillDirection(), FillDirection::Vertical);
        // The default colour is the same as that of Desert, yet the scheme reads Custom, so the
        // scheme cannot be told from the colours.
        QCOMPARE(panel.colorGrad(), FromColorValue(10805759));
        QCOMPARE(panel.colorFace(), QColor(Qt::white));
    }

    // The table is checked against the colour values in their stored (decimal) form.
    void namedSchemeTakesItsColors_data() {
        QTest::addColumn<ColorScheme>("scheme");
        // The columns are uint, so the numbers below need their u suffix: Qt Test checks the
        // streamed type against the column's.
        QTest::addColumn<uint>("face");
        QTest::addColumn<uint>("grad");
        QTest::addColumn<uint>("light");
        QTest::addColumn<uint>("dark");
        QTest::newRow("Desert") << ColorScheme::Desert << 16777215u << 10805759u << 36821u
                                << 27035u;
        QTest::newRow("Grass") << ColorScheme::Grass << 16777215u << 11596491u << 4109674u
                               << 1404727u;
        QTest::newRow("Silver") << ColorScheme::Silver << 16777215u << 14344414u << 8224125u
                                << 6447714u;
        QTest::newRow("Sky") << ColorScheme::Sky << 16777215u << 16769217u << 15767117u
                             << 11753728u;
        // Small values have empty high bytes: 157 is red 157 with green and blue 0.
        QTest::newRow("Rose") << ColorScheme::Rose << 16777215u << 13421823u << 414156u << 157u;
        QTest::newRow("Sun") << ColorScheme::Sun << 16777215u << 12582911u << 38293u << 25700u;
    }
    void namedSchemeTakesItsColors() {
        QFETCH(ColorScheme, scheme);
        QFETCH(uint, face);
        QFETCH(uint, grad);
        QFETCH(uint, light);
        QFETCH(uint, dark);

        GradientPanel panel;
        panel.setColorScheme(scheme);
        QCOMPARE(panel.colorScheme(), scheme);
        QCOMPARE(panel.colorFace(), FromColorValue(face));
        QCOMPARE(panel.colorGrad(), FromColorValue(grad));
        QCOMPARE(panel.colorLight(), FromColorValue(light));
        QCOMPARE(panel.colorDark(), FromColorValue(dark));

        // Every theme starts white at the top and ends at (practically) its colour.
        QCOMPARE(GradientPanel::GradientColorAt(panel.colorFace(), panel.colorGrad(), 0, 639),
                 QColor(Qt::white));
        // Row 638 is one short of the full 639. For Desert's blue that is 255 - 638 * 91 / 639 =
        // 164.14, rounded to 164; a tolerance of 1 covers the step that is missing.
        const QColor last =
            GradientPanel::GradientColorAt(panel.colorFace(), panel.colorGrad(), 638, 639);
        QVERIFY2(Near(last, panel.colorGrad(), 1), qPrintable(last.name()));
    }

    void customKeepsTheColors() {
        GradientPanel panel;
        panel.setColorScheme(ColorScheme::Sky);
        panel.setColorScheme(ColorScheme::Custom);
        QCOMPARE(panel.colorScheme(), ColorScheme::Custom);
        // Switching to Custom changes only the scheme's name; the colour of Sky stays.
        QCOMPARE(panel.colorGrad(), FromColorValue(16769217));

        panel.setColorScheme(ColorScheme::Rose);
        panel.setColors(Qt::white, Qt::black, Qt::red, Qt::blue);
        // Setting colours by hand leaves Rose for Custom, since the panel no longer matches a
        // named scheme. The second argument is the gradient colour.
        QCOMPARE(panel.colorScheme(), ColorScheme::Custom);
        QCOMPARE(panel.colorGrad(), QColor(Qt::black));
    }

    void gradientColorRounding_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("grad");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("expected");
        // 255 - 300 * 30 / 639 = 240.92: rounded, not cut off.
        QTest::newRow("rounds up") << 255 << 225 << 300 << 639 << 241;
        // 255 - 50 * 91 / 639 = 247.88.
        QTest::newRow("near the top") << 255 << 164 << 50 << 639 << 248;
        // 255 - 7 * 91 / 639 = 254.003 -> 254.
        QTest::newRow("rounds down") << 255 << 164 << 7 << 639 << 254;
        // (255 + 162) / 2 = 208.5: halves go upwards.
        QTest::newRow("half") << 255 << 162 << 1 << 2 << 209;
        // The same rule works upwards: 0 + 1 * 255 / 3 = 85.
        QTest::newRow("rising") << 0 << 255 << 1 << 3 << 85;
        QTest::newRow("last step") << 255 << 164 << 639 << 639 << 164;
        // Rows outside 0 to rows are held at the nearer end, so 700 of 639 gives the gradient
        // colour and -5 the face colour.
        QTest::newRow("beyond the end") << 255 << 164 << 700 << 639 << 164;
        QTest::newRow("before the start") << 255 << 164 << -5 << 639 << 255;
        // Zero rows must give the face colour and not divide by zero.
        QTest::newRow("no rows") << 255 << 164 << 3 << 0 << 255;
    }
    void gradientColorRounding() {
        QFETCH(int, face);
        QFETCH(int, grad);
        QFETCH(int, row);
        QFETCH(int, rows);
        QFETCH(int, expected);
        // Every channel follows the same rule; put the case in each one in turn.
        const QColor faces[] = {QColor(face, 10, 20), QColor(10, face, 20), QColor(10, 20, face)};
        // The two other channels are equal in face and gradient, so only the channel under test
        // changes.
        const QColor grads[] = {QColor(grad, 10, 20), QColor(10, grad, 20), QColor(10, 20, grad)};
        const QColor color = GradientPanel::GradientColorAt(faces[0], grads[0], row, rows);
        QCOMPARE(color.red(), expected);
        QCOMPARE(GradientPanel::GradientColorAt(faces[1], grads[1], row, rows).green(), expected);
        QCOMPARE(GradientPanel::GradientColorAt(faces[2], grads[2], row, rows).blue(), expected);
    }

    void paintsTheGradientRowByRowInsideTheBevel() {
        GradientPanel panel;
        panel.setColorScheme(ColorScheme::Desert);
        panel.resize(60, 300);
        const QImage image = panel.grab().toImage();
        const int width = image.width();
        const int height = image.height();
        // The pixel positions below are widget positions, which holds only when the image has one
        // pixel for each unit of the widget.
        QCOMPARE(image.size(), QSize(60, 300));

        // The outermost pixels belong to the bevel, so the gradient is compared from row 1 to row
        // 298. The bevel still counts in the shading: row y is step y of the full height, so row 1
        // is already 1/300 of the way.
        for (int y = 1; y < height - 1; ++y) {
            const QColor expected =
                GradientPanel::GradientColorAt(panel.colorFace(), panel.colorGrad(), y, height);
            QCOMPARE(image.pixelColor(1, y), expected);
            QCOMPARE(image.pixelColor(width / 2, y), expected);
            QCOMPARE(image.pixelColor(width - 2, y), expected);
        }
        QVERIFY(Near(image.pixelColor(1, 1), Qt::white, 1));
        // Row 298 of 300 gives a blue of 255 - 298 * 91 / 300 = 164.6, so 165 against the 164 of
        // the gradient colour.
        QVERIFY(Near(image.pixelColor(width / 2, height - 2), panel.colorGrad(), 1));

        // The raised bevel: light on the left and top, dark on the right and bottom.
        for (int x = 0; x < width - 1; ++x) {
            QCOMPARE(image.pixelColor(x, 0), panel.colorLight());
        }
        for (int y = 0; y < height - 1; ++y) {
            QCOMPARE(image.pixelColor(0, y), panel.colorLight());
        }
        for (int y = 0; y < height; ++y) {
            QCOMPARE(image.pixelColor(width - 1, y), panel.colorDark());
        }
        for (int x = 0; x < width; ++x) {
            QCOMPARE(image.pixelColor(x, height - 1), panel.colorDark());
        }
    }

    void repaintsWithTheNewScheme() {
        GradientPanel panel;
        panel.resize(40, 200);
        panel.setColorScheme(ColorScheme::Desert);
        // The first grab makes the panel paint with Desert, so anything it kept from that would
        // show up after the change of scheme.
        QVERIFY(Near(panel.grab().toImage().pixelColor(20, 198), panel.colorGrad(), 1));

        panel.setColorScheme(ColorScheme::Grass);
        const QImage image = panel.grab().toImage();
        QVERIFY(Near(image.pixelColor(20, 198), FromColorValue(11596491), 1));
        // The left edge has to follow as well: it takes the light colour of Grass.
        QCOMPARE(image.pixelColor(0, 100), FromColorValue(4109674));
    }

    void otherFillDirections() {
        GradientPanel panel;
        panel.resize(100, 40);
        panel.setFillDirection(FillDirection::Horizontal);
        QImage image = panel.grab().toImage();
        // Across the panel the column takes the part of the row, with the width of 100 as the
        // number of steps.
        for (int x = 1; x < 99; ++x) {
            QCOMPARE(image.pixelColor(x, 20),
                     GradientPanel::GradientColorAt(panel.colorFace(), panel.colorGrad(), x, 100));
        }

        panel.setFillDirection(FillDirection::Diagonal);
        image = panel.grab().toImage();
        // Pixels on one diagonal share a colour, and it darkens towards the bottom right.
        QCOMPARE(image.pixelColor(30, 10), image.pixelColor(20, 20));
        // Blue is compared because it changes most in the default colour, from 255 to 164, while
        // red stays at 255 throughout. The steps 30 + 10 = 40 and 98 + 38 = 136 give about 229 and
        // 166.
        QVERIFY(image.pixelColor(98, 38).blue() < image.pixelColor(30, 10).blue());
        // On the diagonal the step is x + y, here 2, out of width + height - 1 = 139.
        QCOMPARE(image.pixelColor(1, 1),
                 GradientPanel::GradientColorAt(panel.colorFace(), panel.colorGrad(), 2, 139));
    }
};

// Creates the QApplication that widgets need before any test builds a panel.
QTEST_MAIN(GradientPanelTest)
#include "gradient_panel_test.moc"
