#include "description_list.h"

#include <QAccessible>
#include <QPainter>

#include "description_list_accessible.h"
#include "focus_mark.h"

DescriptionList::DescriptionList(QWidget* parent) : QListWidget(parent) {
    DescriptionListAccessible::installFactory();
}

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

void DescriptionList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QListView tells screen readers that the new current line has the focus, also when the
    // focus is on the button list the line follows: its part is left out, and the focus told
    // here only when the list has it.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call) QListView adds only the focus left out here
    QAbstractItemView::currentChanged(current, previous);
    if (current.isValid() && hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(current.row());
        QAccessible::updateAccessibility(&focus);
    }
}

void DescriptionList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (hasFocus() && currentItem() != nullptr) {
        QPainter painter(viewport());
        DrawFocusMark(painter, visualItemRect(currentItem()), palette());
    }
}
