#include "log_grid.h"

#include <QHeaderView>

#include <algorithm>

LogGrid::LogGrid(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);  // Tab leaves the grid for the next control
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerItem);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(kRowHeight);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* titles = horizontalHeader();
    titles->setFixedHeight(kRowHeight);
    titles->setSectionsMovable(false);
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setMinimumSectionSize(kCodeColumnWidth);
    titles->setDefaultSectionSize(kCodeColumnWidth);
    titles->setSectionResizeMode(QHeaderView::Fixed);
    titles->setStretchLastSection(true);  // the command line column fills the rest
}

void LogGrid::setModel(QAbstractItemModel* model) {
    disconnect(modelResetConnection_);
    QTableView::setModel(model);
    if (model != nullptr) {
        // Connected after the view and its selection model, so this runs once both have
        // forgotten the old current row.
        modelResetConnection_ =
            connect(model, &QAbstractItemModel::modelReset, this, &LogGrid::makeFirstRowCurrent);
    }
    makeFirstRowCurrent();
}

void LogGrid::makeFirstRowCurrent() {
    if (model() == nullptr || selectionModel() == nullptr) {
        return;
    }
    selectionModel()->setCurrentIndex(
        model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollToTop();
}

QModelIndex LogGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const bool jump = modifiers.testFlag(Qt::ControlModifier) &&
                      (cursorAction == MoveUp || cursorAction == MoveDown);
    if (!jump || model() == nullptr) {
        return QTableView::moveCursor(cursorAction, modifiers);
    }
    const int row = cursorAction == MoveUp ? 0 : model()->rowCount(rootIndex()) - 1;
    return model()->index(row, std::max(0, currentIndex().column()), rootIndex());
}

QItemSelectionModel::SelectionFlags LogGrid::selectionCommand(const QModelIndex& index,
                                                              const QEvent* /*event*/) const {
    // The highlight follows the current row; Ctrl+click never takes it away.
    if (!index.isValid()) {
        return QItemSelectionModel::NoUpdate;
    }
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}
