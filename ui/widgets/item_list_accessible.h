#pragma once

#include <QAccessibleWidget>
#include <QHash>

// What screen readers see of a widget that draws a list of items itself (a button list, the
// description list, a listing): a list whose item interfaces are made when first asked for,
// kept by index, and let go with the list. A subclass says how many items there are and makes
// each one.
class ItemListAccessible : public QAccessibleWidget {
public:
    explicit ItemListAccessible(QWidget* widget);
    ~ItemListAccessible() override;
    ItemListAccessible(const ItemListAccessible&) = delete;
    ItemListAccessible& operator=(const ItemListAccessible&) = delete;

    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    // The interface of the item at index, which is within childCount().
    virtual QAccessibleInterface* makeItem(int index) const = 0;

private:
    mutable QHash<int, QAccessible::Id> items_;  // the items made so far, by index
};
