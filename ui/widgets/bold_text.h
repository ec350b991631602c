#pragma once

#include <QString>

class QFont;
class QPainter;
class QRectF;

// Bold text at every scale factor. A face without a bold of its own (Wine's Tahoma: its bold
// file has the regular strokes, only wider) is emboldened by FreeType by about half a screen
// pixel, whatever the scale; at a scale factor of 1 its hinting rounds that to a stroke twice as
// wide as the regular one, but on a HiDPI screen the same half pixel leaves the text looking
// regular. There the text is drawn a second time, shifted right by the stroke width still
// missing, as Windows draws a bold it has no face for. Real bold faces are drawn as they are.

// How far right, in the painter's (logical) pixels, bold text in the font is drawn a second time
// at the device pixel ratio; 0 where the font is drawn once.
qreal BoldOverstrike(const QFont& font, qreal devicePixelRatio);

// How far right bold text in the painter's font is drawn a second time on the painter's device.
qreal BoldOverstrike(const QPainter& painter);

// QPainter::drawText in the painter's font, drawn a second time where BoldOverstrike says so.
void DrawBoldText(QPainter& painter, const QRectF& rect, int flags, const QString& text);
