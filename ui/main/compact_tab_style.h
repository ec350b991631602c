#pragma once

#include <QProxyStyle>

// Tabs as narrow as their captions allow, so the seven group tabs fit beside the About
// button as they were laid out.
class CompactTabStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
};
