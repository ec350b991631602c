#include "compact_tab_style.h"

#include <QStyleOption>

#include "focus_mark.h"

namespace {

constexpr int kTabHorizontalSpace = 10;  // caption to tab edges, both sides together

}  // namespace

int CompactTabStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                 const QWidget* widget) const {
    if (metric == PM_TabBarTabHSpace) {
        return kTabHorizontalSpace;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void CompactTabStyle::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    // The base style's own mark round the caption is faint, and shown only after a key moved
    // the focus: the caption is drawn without it, and the windows' mark put where it goes.
    if (element != CE_TabBarTabLabel || !(option->state & State_HasFocus)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (tab == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionTab caption = *tab;
    caption.state &= ~State_HasFocus;
    QProxyStyle::drawControl(element, &caption, painter, widget);
    const int inset = 1 + pixelMetric(PM_DefaultFrameWidth, option, widget);
    DrawFocusMark(*painter, tab->rect.adjusted(inset + 1, inset, -inset - 1, -inset), tab->palette);
}
