#pragma once

#include <QProxyStyle>

// Group boxes framed as the window was laid out: the frame's top line runs through the middle
// of the caption, with a gap for it, so that controls placed just under the caption stand
// inside the frame instead of on its line.
class GroupBoxStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
};
