/*
 * Paints a cell in two passes: the style draws the item without its text, then the text is drawn
 * by hand at a fixed inset.
 */
#include "log_cell_delegate.h"

#include <QApplication>
#include <QPainter>

void LogCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    // An option may carry no widget; the application's style then stands in.
    const QStyle* style = cell.widget != nullptr ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    QPalette::ColorGroup group = QPalette::Disabled;
    if (cell.state & QStyle::State_Enabled) {
        group = (cell.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    }
    const QPalette::ColorRole role =
        (cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    // The painter is shared with other cells, so the clip, font and pen must not outlast this one.
    painter->save();
    painter->setClipRect(cell.rect);
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(group, role));
    painter->drawText(cell.rect.adjusted(kTextInset, kTextInset, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}
