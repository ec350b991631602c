#include "remark_memo.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include "bold_text.h"

RemarkMemo::RemarkMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
}

void RemarkMemo::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    QPainter painter(viewport());
    painter.setFont(font());
    const qreal overstrike = BoldOverstrike(painter);
    if (overstrike <= 0) {
        return;
    }
    // The letters once more, shifted; a selection's letters in its own colour, its background
    // left as it was drawn.
    QList<QTextLayout::FormatRange> selections;
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        QTextLayout::FormatRange selected;
        selected.format.setForeground(palette().highlightedText());
        selected.start = cursor.selectionStart();
        selected.length = cursor.selectionEnd() - cursor.selectionStart();
        selections << selected;
    }
    painter.setPen(palette().color(QPalette::Text));
    // As QPlainTextEdit lays the blocks out: each in its own coordinates, one under the other.
    QPointF offset = contentOffset();
    const QRect area = event->rect();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && offset.y() <= area.bottom();
         block = block.next()) {
        const QRectF shown = blockBoundingRect(block);
        QList<QTextLayout::FormatRange> inBlock;
        for (QTextLayout::FormatRange range : selections) {
            range.start -= block.position();
            inBlock << range;
        }
        block.layout()->draw(&painter, offset + QPointF(overstrike, 0), inBlock, area);
        offset.ry() += shown.height();
    }
}
