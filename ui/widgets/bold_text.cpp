#include "bold_text.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>

namespace {

// True where the font's bold is FreeType's emboldening of a lighter face.
bool SynthesisedBold(const QFont& font) {
    if (font.weight() < QFont::Bold) {
        return false;
    }
    const QFontInfo shown(font);
    return QFontDatabase::weight(shown.family(), shown.styleName()) < QFont::Bold;
}

}  // namespace

qreal BoldOverstrike(const QFont& font, qreal devicePixelRatio) {
    if (devicePixelRatio <= 1 || !SynthesisedBold(font)) {
        return 0;
    }
    // A regular stroke is about one logical pixel wide, a bold one two: what is missing is the
    // screen pixels of one logical pixel less the one that hinting gives at a ratio of 1.
    return (devicePixelRatio - 1) / devicePixelRatio;
}

qreal BoldOverstrike(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device != nullptr ? BoldOverstrike(painter.font(), device->devicePixelRatioF()) : 0;
}

void DrawBoldText(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
    painter.drawText(rect, flags, text);
    const qreal overstrike = BoldOverstrike(painter);
    if (overstrike > 0) {
        painter.drawText(rect.translated(overstrike, 0), flags, text);
    }
}
