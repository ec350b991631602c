#include "log_grid.h"

#include "focus_mark.h"
#include "log_cell_delegate.h"
#include "row_capacity.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

LogGrid::LogGrid(QWidget* parent) : QTableView(parent), rowCapacity_(new RowCapacity(this)) {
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
    for (const QMetaObject::Connection& connection : std::as_const(modelConnections_)) {
        disconnect(connection);
    }
    modelConnections_.clear();
    QTableView::setModel(model);
    if (model != nullptr) {
        // The vertical header counts the capacity's rows, not the log's (see row_capacity.h).
        rowCapacity_->shrinkTo(model->rowCount(rootIndex()));
        verticalHeader()->setModel(rowCapacity_);
        // Connected after the view and its selection model, so these run once both have
        // taken in the change.
        modelConnections_ << connect(model, &QAbstractItemModel::modelReset, this,
                                     &LogGrid::followReset);
        modelConnections_ << connect(model, &QAbstractItemModel::rowsInserted, this,
                                     [this](const QModelIndex& parent, int first, int last) {
                                         if (!parent.isValid()) {
                                             rowsAppended(first, last);
                                         }
                                     });
    }
    makeFirstRowCurrent();
}

int LogGrid::logRows() const {
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

void LogGrid::rowsAppended(int first, int last) {
    // Within the capacity the header does not change, and with it nothing of what the view
    // draws but the new rows and the scroll bar.
    if (last >= rowCapacity_->capacity()) {
        rowCapacity_->reserve(last + 1);
        return;  // the header has grown, and the view lays itself out anew
    }
    fitScrollRange();
    const int top = rowViewportPosition(first);
    if (top < viewport()->height()) {
        viewport()->update(0, top, viewport()->width(), (last - first + 1) * kRowHeight);
    }
}

void LogGrid::followReset() {
    rowCapacity_->shrinkTo(logRows());
    makeFirstRowCurrent();
    updateGeometries();
    viewport()->update();
}

void LogGrid::updateGeometries() {
    QTableView::updateGeometries();
    fitScrollRange();
}

void LogGrid::fitScrollRange() {
    // The view counts the header's rows; the log has only its own to scroll through, with the
    // top one whole, as the view would for as many rows.
    const int rowsInViewport = std::max(1, viewport()->height() / kRowHeight);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, logRows() - rowsInViewport));
    bar->setPageStep(rowsInViewport);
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
    if (model() == nullptr) {
        return QTableView::moveCursor(cursorAction, modifiers);
    }
    const int column = std::max(0, currentIndex().column());
    const bool jump = modifiers.testFlag(Qt::ControlModifier) &&
                      (cursorAction == MoveUp || cursorAction == MoveDown);
    if (jump) {
        const int row = cursorAction == MoveUp ? 0 : logRows() - 1;
        return model()->index(row, column, rootIndex());
    }
    const QModelIndex moved = QTableView::moveCursor(cursorAction, modifiers);
    // The view takes the header's last row for the last one: End and Page Down stop at the
    // log's.
    if (!moved.isValid() && (cursorAction == MoveEnd || cursorAction == MovePageDown)) {
        return model()->index(logRows() - 1, column, rootIndex());
    }
    return moved;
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
