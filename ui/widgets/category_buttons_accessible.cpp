/*
 * Presents a button list to assistive technology as a list object with one child object per
 * button. CreateAccessible builds the list object when Qt's accessibility asks for a matching
 * widget, and makeItem builds the items. An item keeps just a guarded list pointer and an index,
 * so its answers come from the widget's current state. List and item share the focus between them
 * according to the selection, and pressing an item goes back into the widget through
 * setSelectedIndex.
 */
#include "category_buttons_accessible.h"

#include <QWindow>

#include "category_buttons.h"

namespace {

// One button of a list. It holds no object of its own: it reads the list each time it is asked.
class ButtonItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ButtonItemAccessible(CategoryButtons* list, int index) : list_(list), index_(index) {}

    // The QPointer turns null when the list is destroyed, and the count is read anew: after five
    // buttons become three, items 3 and 4 are invalid while item 2 gives the new caption.
    bool isValid() const override { return list_ != nullptr && index_ < list_->buttonCount(); }
    QObject* object() const override { return nullptr; }
    // The handle is taken from the top-level widget, since a child widget usually has no QWindow
    // of its own.
    QWindow* window() const override {
        return list_ != nullptr ? list_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return list_ != nullptr ? QAccessible::queryAccessibleInterface(list_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text type) const override {
        if (!isValid() || type != QAccessible::Name) {
            return {};
        }
        // Line breaks and runs of spaces become single spaces, so "Send\n  mail" is read as "Send
        // mail".
        return list_->buttonCaption(index_).simplified();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect button = list_->buttonRect(index_);
        // An empty rectangle is returned as it is; mapping its corner would give a hidden button a
        // place on the screen.
        return button.isEmpty() ? QRect()
                                : QRect(list_->mapToGlobal(button.topLeft()), button.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        const bool selected = list_->selectedIndex() == index_;
        state.selected = selected;
        // Keyboard focus stays on the list widget, so the selected item reports it on the list's
        // behalf.
        state.focused = selected && list_->hasFocus();
        state.invisible = !list_->isVisible();
        state.offscreen = list_->buttonRect(index_).isEmpty();
        state.disabled = !list_->isEnabled();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The caller gets a bare void pointer, so the cast must first move it to the action base,
        // which lies at another address than the object's first base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override {
        if (isValid() && actionName == pressAction()) {
            list_->setSelectedIndex(index_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<CategoryButtons> list_;
    int index_;
};

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
    auto* list = qobject_cast<CategoryButtons*>(object);
    // Qt asks with the class name and then those of its base classes, so a subclass still matches
    // at its CategoryButtons step; null leaves the object to other factories.
    if (className != QLatin1String("CategoryButtons") || list == nullptr) {
        return nullptr;
    }
    return new CategoryButtonsAccessible(list);
}

}  // namespace

CategoryButtonsAccessible::CategoryButtonsAccessible(CategoryButtons* list)
    : ItemListAccessible(list) {}

void CategoryButtonsAccessible::installFactory() {
    // The static's initialiser runs once, however often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

CategoryButtons* CategoryButtonsAccessible::list() const {
    return static_cast<CategoryButtons*>(widget());
}

QString CategoryButtonsAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Name && list()->accessibleName().isEmpty()) {
        return list()->categoryCaption();
    }
    return QAccessibleWidget::text(type);
}

QAccessible::State CategoryButtonsAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // With button 2 selected, item 2 reports the focus; with selection -1, the list does.
    state.focused = state.focused && list()->selectedIndex() < 0;  // else the item has it
    return state;
}

int CategoryButtonsAccessible::childCount() const {
    return list()->buttonCount();
}

QAccessibleInterface* CategoryButtonsAccessible::makeItem(int index) const {
    return new ButtonItemAccessible(list(), index);
}

QAccessibleInterface* CategoryButtonsAccessible::childAt(int x, int y) const {
    // Accessibility passes screen coordinates, while buttonAt expects the widget's own.
    return child(list()->buttonAt(list()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* CategoryButtonsAccessible::focusChild() const {
    return list()->hasFocus() ? child(list()->selectedIndex()) : nullptr;
}
