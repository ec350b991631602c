#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class CategoryButtons;

// What screen readers see of a button list: a list named after its category caption (or the
// accessible name given to it), with one item per button. An item says its caption, whether it
// is selected and, through its index, where it stands; its one action selects it.
class CategoryButtonsAccessible : public QAccessibleWidget {
public:
    explicit CategoryButtonsAccessible(CategoryButtons* list);
    ~CategoryButtonsAccessible() override;
    CategoryButtonsAccessible(const CategoryButtonsAccessible&) = delete;
    CategoryButtonsAccessible& operator=(const CategoryButtonsAccessible&) = delete;

    // Makes every CategoryButtons known to Qt's accessibility as such a list; once is enough.
    static void installFactory();

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    CategoryButtons* list() const;

    mutable QHash<int, QAccessible::Id> items_;  // the items made so far, by button index
};
