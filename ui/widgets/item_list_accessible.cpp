/*
 * Creates each item's interface on the first request, registers it with Qt and keeps only its id,
 * so a repeated request for an index gets the same object until the list itself goes.
 */
#include "item_list_accessible.h"

ItemListAccessible::ItemListAccessible(QWidget* widget)
    : QAccessibleWidget(widget, QAccessible::List) {}

ItemListAccessible::~ItemListAccessible() {
    for (const QAccessible::Id id : std::as_const(items_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QAccessibleInterface* ItemListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    if (const auto found = items_.constFind(index); found != items_.cend()) {
        return QAccessible::accessibleInterface(*found);
    }
    QAccessibleInterface* item = makeItem(index);
    items_.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int ItemListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (auto item = items_.cbegin(); item != items_.cend(); ++item) {
        if (QAccessible::accessibleInterface(item.value()) == child) {
            // An item made while the list was longer stays registered, so a key past the current
            // count gives -1.
            return item.value() != 0 && item.key() < childCount() ? item.key() : -1;
        }
    }
    return -1;
}
