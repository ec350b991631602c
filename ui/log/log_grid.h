#pragma once

#include <QTableView>

// The log's two-column grid: whole rows, one highlighted row that is always the current row,
// no editing, and Ctrl+Up / Ctrl+Down jumping to the first / last row. Whenever the model is
// reset (the log is cleared) the first row becomes current again.
class LogGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 18;
    static constexpr int kCodeColumnWidth = 59;

    explicit LogGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void makeFirstRowCurrent();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    QMetaObject::Connection modelResetConnection_;
};
