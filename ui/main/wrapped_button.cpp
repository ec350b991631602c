/*
 * Paints the push button in two steps: the style draws the button without text, then the caption
 * goes on top, wrapped.
 */
#include "wrapped_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "bold_text.h"

void WrappedButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The style would otherwise draw the caption as well, beneath the wrapped one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect textRect =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(1, 0, -1, 0);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    DrawBoldText(painter, textRect, Qt::AlignCenter | Qt::TextWordWrap, caption);
}
