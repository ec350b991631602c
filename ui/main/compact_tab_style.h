#pragma once

#include <QProxyStyle>

// Tabs as narrow as their captions allow, so the seven group tabs fit beside the About
// button as they were laid out; the tab with the focus shows it with the windows' focus mark.
class CompactTabStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
