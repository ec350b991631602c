/*
 * Grows the row count by inserting rows at the end and shrinks it by a model reset; both take the
 * new size from capacityFor, and neither signals when the size need not change.
 */
#include "row_capacity.h"

#include <limits>

RowCapacity::RowCapacity(QObject* parent) : QAbstractTableModel(parent) {}

int RowCapacity::capacityFor(int rows) {
    int capacity = kFirstCapacity;
    // For 300 rows, 256 doubles once to 512. Beyond half of int's range another doubling would
    // overflow, so the loop ends and the exact row count is used.
    while (capacity < rows && capacity <= std::numeric_limits<int>::max() / 2) {
        capacity *= 2;
    }
    return capacity < rows ? rows : capacity;
}

void RowCapacity::reserve(int rows) {
    if (rows <= capacity_) {
        return;
    }
    const int capacity = capacityFor(rows);
    beginInsertRows({}, capacity_, capacity - 1);
    capacity_ = capacity;
    endInsertRows();
}

void RowCapacity::shrinkTo(int rows) {
    const int capacity = capacityFor(rows);
    if (capacity == capacity_) {
        return;
    }
    beginResetModel();
    capacity_ = capacity;
    endResetModel();
}

int RowCapacity::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : capacity_;
}

int RowCapacity::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant RowCapacity::data(const QModelIndex& /*index*/, int /*role*/) const {
    return {};
}
