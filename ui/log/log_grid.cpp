#include "log_grid.h"

#include "focus_mark.h"
#include "log_cell_delegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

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
    setItemDelegate(new LogCellDelegate(this));
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowChosen(index.row()); });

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

void LogGrid::keyboardSearch(const QString& /*search*/) {
    // Typing a letter does not jump to a row starting with it.
}

void LogGrid::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        emit copyRequested();  // the whole row, as "Copy selection" copies it
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter comes with the keypad modifier, which is no chord.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (currentIndex().isValid()) {
            emit rowChosen(currentIndex().row());
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void LogGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Scrolled to the end, the view would line the last row up with its bottom edge and show a
    // strip of a cut-off row under the titles; the top row stays whole instead, as everywhere
    // else, and the rows that fit below it show whole as well.
    QHeaderView* rows = verticalHeader();
    const int top = rows->sectionPosition(verticalScrollBar()->value());
    if (top >= 0 && rows->offset() != top) {
        rows->setOffset(top);
        viewport()->update();
    }
}

void LogGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || model() == nullptr) {
        return;
    }
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    const QRect row = visualRect(current.siblingAtColumn(0)) |
                      visualRect(current.siblingAtColumn(std::max(0, lastColumn)));
    QPainter painter(viewport());
    DrawFocusMark(painter, row, palette());
}
