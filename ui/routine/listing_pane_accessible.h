#pragma once

#include <QAccessibleWidget>
#include <QHash>

class ListingPane;

// What screen readers see of the listing: a list named "Listing" with one item a row, each
// read as "Line 3: 06004004  AFFB"; the current row is the selected item, and the focused one
// while the listing has the focus.
class ListingPaneAccessible : public QAccessibleWidget {
public:
    explicit ListingPaneAccessible(ListingPane* pane);
    ~ListingPaneAccessible() override;
    ListingPaneAccessible(const ListingPaneAccessible&) = delete;
    ListingPaneAccessible& operator=(const ListingPaneAccessible&) = delete;

    // Makes every ListingPane known to Qt's accessibility as such a list; once is enough.
    static void installFactory();

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    ListingPane* pane() const;

    mutable QHash<int, QAccessible::Id> items_;  // the items made so far, by row
};
