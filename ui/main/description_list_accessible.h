#pragma once

#include "item_list_accessible.h"

class DescriptionList;

// What screen readers see of a description list: a list with one item per line, read from the
// list each time it is asked. An item says it is selected when it is the current line, has the
// focus only while the list has it, and shows only while the list is on show: the list of a page
// out of sight tells nothing of showing or focus.
class DescriptionListAccessible : public ItemListAccessible {
public:
    explicit DescriptionListAccessible(DescriptionList* list);

    // Makes every DescriptionList known to Qt's accessibility as such a list; once is enough.
    static void installFactory();

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    QAccessibleInterface* makeItem(int index) const override;
    DescriptionList* list() const;
};
