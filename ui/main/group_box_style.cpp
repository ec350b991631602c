#include "group_box_style.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyleOptionGroupBox>

namespace {

constexpr int kCaptionIndent = 6;  // from the box's left edge to its caption
constexpr int kCaptionGap = 2;     // between the caption and the ends of the frame line

}  // namespace

QRect GroupBoxStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl subControl, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control != CC_GroupBox) {
        return rect;
    }
    if (subControl == SC_GroupBoxLabel) {
        rect.translate(kCaptionIndent, 0);  // the frame line shows left of the caption too
    } else if (subControl == SC_GroupBoxFrame) {
        const QRect caption = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
        if (caption.isValid()) {
            rect.setTop(caption.center().y());
        }
    }
    return rect;
}

void GroupBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || box == nullptr || !(box->subControls & SC_GroupBoxFrame)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QRegion around(box->rect);
    if (!box->text.isEmpty()) {
        around -= subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget)
                      .adjusted(-kCaptionGap, 0, kCaptionGap, 0);
    }
    // An etched line, as the window was drawn with; the base style's own group box frame
    // would keep to its own top margin whatever rectangle it is given.
    painter->save();
    painter->setClipRegion(around);
    qDrawShadeRect(painter, subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget),
                   box->palette, true, 1, 0);
    painter->restore();

    QStyleOptionGroupBox caption = *box;
    caption.subControls &= ~SC_GroupBoxFrame;
    QProxyStyle::drawComplexControl(control, &caption, painter, widget);
}
