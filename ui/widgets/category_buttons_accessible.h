#pragma once

#include <QPointer>

#include "item_list_accessible.h"

class CategoryButtons;

// What screen readers see of a button list: a list named after its category caption (or the
// accessible name given to it), with one item per button. An item says its caption, whether it
// is selected and, through its index, where it stands; its one action selects it.
class CategoryButtonsAccessible : public ItemListAccessible {
public:
    explicit CategoryButtonsAccessible(CategoryButtons* list);

    // Makes every CategoryButtons known to Qt's accessibility as such a list; once is enough.
    static void installFactory();

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    QAccessibleInterface* makeItem(int index) const override;
    CategoryButtons* list() const;
};
