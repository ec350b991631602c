#pragma once

#include <QStyledItemDelegate>

// Draws a cell of the log grid: the style's background and highlight, and the text on one
// line, 2 pixels in from the cell's left and top edges, cut off at its right edge.
class LogCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kTextInset = 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
