#pragma once

#include <QTableView>

class RowCapacity;

// The log's two-column grid: whole rows, one highlighted row that is always the current row,
// no editing, and Ctrl+Up / Ctrl+Down jumping to the first / last row. Whenever the model is
// reset (the log is cleared) the first row becomes current again. It scrolls by whole rows and
// the top row is always whole; typing does not search, and the copy shortcut asks the window to
// copy the current row. A double-click on a row, or Enter on the current one, chooses it. While
// the grid has the focus, its current row carries the windows' focus mark. An append costs the
// same in a long log as in a short one.
class LogGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 18;
    static constexpr int kCodeColumnWidth = 59;

    explicit LogGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void makeFirstRowCurrent();
    void keyboardSearch(const QString& search) override;

signals:
    void copyRequested();
    void rowChosen(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    // The rows of the log, and what the vertical header holds sections for (see row_capacity.h).
    int logRows() const;
    void rowsAppended(int first, int last);
    void followReset();
    void fitScrollRange();

    RowCapacity* rowCapacity_ = nullptr;
    QList<QMetaObject::Connection> modelConnections_;
};
