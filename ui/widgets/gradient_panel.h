#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include "color_schemes.h"

enum class FillDirection { Horizontal, Vertical, Diagonal };

// A panel that paints a gradient from ColorFace to ColorGrad and a raised one-pixel bevel
// (ColorLight on the left and top, ColorDark on the right and bottom). The window uses it as
// its background; its colour themes are named schemes of this panel.
class GradientPanel : public QWidget {
    Q_OBJECT

public:
    explicit GradientPanel(QWidget* parent = nullptr);

    // A named scheme takes its four colours and repaints; Custom keeps the colours and only
    // repaints.
    void setColorScheme(ColorScheme scheme);
    ColorScheme colorScheme() const { return scheme_; }

    QColor colorFace() const { return face_; }
    QColor colorGrad() const { return grad_; }
    QColor colorLight() const { return light_; }
    QColor colorDark() const { return dark_; }
    // Sets all four colours; the panel's scheme becomes Custom.
    void setColors(QColor face, QColor grad, QColor light, QColor dark);

    void setFillDirection(FillDirection direction);
    FillDirection fillDirection() const { return fillDirection_; }

    // The colour of step `row` of a gradient of `rows` steps: each of red, green and blue is
    // face + row * (grad - face) / rows, rounded to the nearest whole number (halves upwards).
    // Step 0 is `face`; `row` is limited to 0..rows, and rows <= 0 gives `face`.
    static QColor GradientColorAt(QColor face, QColor grad, int row, int rows);

    // The panel's picture at a size, as paintEvent shows it.
    QImage render(QSize size) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void repaintPicture();
    void fillGradient(QImage& image) const;
    void drawBevel(QImage& image) const;

    ColorScheme scheme_ = ColorScheme::Custom;
    // The panel as designed: the Desert colours under the Custom scheme.
    QColor face_ = ColorFromRgb(0xFFFFFF);
    QColor grad_ = ColorFromRgb(0xFFE1A4);
    QColor light_ = ColorFromRgb(0xD58F00);
    QColor dark_ = ColorFromRgb(0x9B6900);
    FillDirection fillDirection_ = FillDirection::Vertical;
    QImage picture_;  // the last painted picture; rebuilt when size or colours change
};
