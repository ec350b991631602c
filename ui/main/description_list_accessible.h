#pragma once

#include <QAccessibleWidget>
#include <QHash>

class DescriptionList;

// What screen readers see of a description list: a list with one item per line, read from the
// list each time it is asked. An item says it is selected when it is the current line, has the
// focus only while the list has it, and shows only while the list is on show: the list of a page
// out of sight tells nothing of showing or focus.
class DescriptionListAccessible : public QAccessibleWidget {
public:
    explicit DescriptionListAccessible(DescriptionList* list);
    ~DescriptionListAccessible() override;
    DescriptionListAccessible(const DescriptionListAccessible&) = delete;
    DescriptionListAccessible& operator=(const DescriptionListAccessible&) = delete;

    // Makes every DescriptionList known to Qt's accessibility as such a list; once is enough.
    static void installFactory();

    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    DescriptionList* list() const;

    mutable QHash<int, QAccessible::Id> items_;  // the items made so far, by line
};
