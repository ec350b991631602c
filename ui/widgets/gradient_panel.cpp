#include "gradient_panel.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

int GradientChannel(int face, int grad, int row, int rows) {
    // face + row * (grad - face) / rows rounded half up, kept in integers so that it is exact.
    const std::int64_t numerator =
        std::int64_t{face} * rows + std::int64_t{row} * (std::int64_t{grad} - face);
    return static_cast<int>((2 * numerator + rows) / (2 * std::int64_t{rows}));
}

// The colours of `steps` consecutive gradient steps.
std::vector<QRgb> GradientSteps(QColor face, QColor grad, int steps, int rows) {
    std::vector<QRgb> colors(static_cast<std::size_t>(std::max(steps, 0)));
    for (int step = 0; step < steps; ++step) {
        colors[static_cast<std::size_t>(step)] =
            GradientPanel::GradientColorAt(face, grad, step, rows).rgb();
    }
    return colors;
}

QRgb* Row(QImage& image, int y) {
    return reinterpret_cast<QRgb*>(image.scanLine(y));
}

}  // namespace

GradientPanel::GradientPanel(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted from the picture, so Qt need not clear the panel first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::setColorScheme(ColorScheme scheme) {
    scheme_ = scheme;
    if (const SchemeColors* colors = FindSchemeColors(scheme)) {
        face_ = ColorFromRgb(colors->face);
        grad_ = ColorFromRgb(colors->grad);
        light_ = ColorFromRgb(colors->light);
        dark_ = ColorFromRgb(colors->dark);
    }
    repaintPicture();
}

void GradientPanel::setColors(QColor face, QColor grad, QColor light, QColor dark) {
    scheme_ = ColorScheme::Custom;
    face_ = face;
    grad_ = grad;
    light_ = light;
    dark_ = dark;
    repaintPicture();
}

void GradientPanel::setFillDirection(FillDirection direction) {
    if (fillDirection_ == direction) {
        return;
    }
    fillDirection_ = direction;
    repaintPicture();
}

QColor GradientPanel::GradientColorAt(QColor face, QColor grad, int row, int rows) {
    if (rows <= 0) {
        return face;
    }
    row = std::clamp(row, 0, rows);
    return QColor(GradientChannel(face.red(), grad.red(), row, rows),
                  GradientChannel(face.green(), grad.green(), row, rows),
                  GradientChannel(face.blue(), grad.blue(), row, rows));
}

QImage GradientPanel::render(QSize size) const {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    fillGradient(image);
    // The caption would be drawn here; this panel's caption is always empty.
    drawBevel(image);
    return image;
}

QSize GradientPanel::sizeHint() const {
    return {200, 150};
}

void GradientPanel::paintEvent(QPaintEvent* /*event*/) {
    if (picture_.size() != size()) {
        picture_ = render(size());
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void GradientPanel::repaintPicture() {
    picture_ = QImage();
    update();
}

void GradientPanel::fillGradient(QImage& image) const {
    const int width = image.width();
    const int height = image.height();
    switch (fillDirection_) {
        case FillDirection::Vertical:
            for (int y = 0; y < height; ++y) {
                const QRgb color = GradientColorAt(face_, grad_, y, height).rgb();
                std::fill_n(Row(image, y), width, color);
            }
            break;
        case FillDirection::Horizontal: {
            const std::vector<QRgb> columns = GradientSteps(face_, grad_, width, width);
            for (int y = 0; y < height; ++y) {
                std::copy(columns.begin(), columns.end(), Row(image, y));
            }
            break;
        }
        case FillDirection::Diagonal: {
            // From the top left corner to the bottom right one: one step per diagonal line.
            const int steps = width + height - 1;
            const std::vector<QRgb> diagonals = GradientSteps(face_, grad_, steps, steps);
            for (int y = 0; y < height; ++y) {
                std::copy_n(diagonals.begin() + y, width, Row(image, y));
            }
            break;
        }
    }
}

void GradientPanel::drawBevel(QImage& image) const {
    const int width = image.width();
    const int height = image.height();
    // The light edges first, the dark ones over them, so that the top right and bottom left
    // corners are dark.
    const QRgb light = light_.rgb();
    const QRgb dark = dark_.rgb();
    std::fill_n(Row(image, 0), width, light);
    for (int y = 0; y < height; ++y) {
        Row(image, y)[0] = light;
    }
    for (int y = 0; y < height; ++y) {
        Row(image, y)[width - 1] = dark;
    }
    std::fill_n(Row(image, height - 1), width, dark);
}
