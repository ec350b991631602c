#pragma once

#include "item_list_accessible.h"

class ListingPane;

// What screen readers see of the listing: a list named "Listing" with one item a row, each
// read as "Line 3: 06004004  AFFB"; the current row is the selected item, and the focused one
// while the listing has the focus.
class ListingPaneAccessible : public ItemListAccessible {
public:
    explicit ListingPaneAccessible(ListingPane* pane);

    // Makes every ListingPane known to Qt's accessibility as such a list; once is enough.
    static void installFactory();

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    QAccessibleInterface* makeItem(int index) const override;
    ListingPane* pane() const;
};
