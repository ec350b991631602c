/*
 * Filters the selection commands the base list works out: without a valid index nothing changes,
 * and a command that would deselect or toggle selects that line alone instead.
 */
#include "description_list.h"

QItemSelectionModel::SelectionFlags DescriptionList::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const {
    if (!index.isValid()) {
        return QItemSelectionModel::NoUpdate;
    }
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
        return QItemSelectionModel::ClearAndSelect;
    }
    return command;
}
