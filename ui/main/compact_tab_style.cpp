#include "compact_tab_style.h"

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
