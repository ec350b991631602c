/*
 * Presents a description list and its lines to screen readers through Qt's accessibility
 * interfaces. The factory makes the list's interface, which makes one LineAccessible per requested
 * row in makeItem. List and line divide the focus between them: the list drops its focused state
 * once a line is current, and that line reports it while the list has the focus. A line keeps a
 * row number, not an item, so its answers follow whatever stands in that row now.
 */
#include "description_list_accessible.h"

#include <QPointer>
#include <QWindow>

#include "description_list.h"

namespace {

// One line of a list. It holds no object of its own: it reads the list each time it is asked.
class LineAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LineAccessible(DescriptionList* list, int row) : list_(list), row_(row) {}

    // The QPointer turns null when the list is destroyed, and the row can fall past the end when
    // lines are removed; methods that read the item check this first.
    bool isValid() const override { return list_ != nullptr && row_ < list_->count(); }
    QObject* object() const override { return nullptr; }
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
        return list_->item(row_)->text();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // visualItemRect is relative to the viewport, while screen readers expect screen
        // coordinates.
        const QRect line = list_->visualItemRect(list_->item(row_));
        return QRect(list_->viewport()->mapToGlobal(line.topLeft()), line.size());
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
        const bool current = list_->currentRow() == row_;
        state.selected = current;
        state.focused = current && list_->hasFocus();
        state.invisible = !list_->isVisible();
        const QRect line = list_->visualItemRect(list_->item(row_));
        // A line scrolled out of view is offscreen but not invisible; a hidden list makes its
        // lines both.
        state.offscreen = state.invisible || !list_->viewport()->rect().intersects(line);
        state.disabled = !list_->isEnabled();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The action interface is the second base, so the cast must adjust the pointer; a plain
        // `this` as void* would be read as the wrong base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& actionName) override {
        if (isValid() && actionName == pressAction()) {
            // Pressing a line only makes it current, which also moves the selected state.
            list_->setCurrentRow(row_);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<DescriptionList> list_;
    int row_;
};

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
    auto* list = qobject_cast<DescriptionList*>(object);
    // Qt asks with the name of each class up the object's inheritance chain; null leaves the
    // others to other factories.
    if (className != QLatin1String("DescriptionList") || list == nullptr) {
        return nullptr;
    }
    return new DescriptionListAccessible(list);
}

}  // namespace

DescriptionListAccessible::DescriptionListAccessible(DescriptionList* list)
    : ItemListAccessible(list) {}

void DescriptionListAccessible::installFactory() {
    // Every DescriptionList constructor calls this, and the static's initializer registers the
    // factory only the first time.
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

DescriptionList* DescriptionListAccessible::list() const {
    // The cast holds because the constructor takes nothing but a DescriptionList.
    return static_cast<DescriptionList*>(widget());
}

QAccessible::State DescriptionListAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focused = state.focused && list()->currentRow() < 0;  // else the line has it
    return state;
}

int DescriptionListAccessible::childCount() const {
    return list()->count();
}

QAccessibleInterface* DescriptionListAccessible::makeItem(int index) const {
    return new LineAccessible(list(), index);
}

QAccessibleInterface* DescriptionListAccessible::childAt(int x, int y) const {
    // A point below the last line hits no item and gives no child.
    const QListWidgetItem* line = list()->itemAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
    return line != nullptr ? child(list()->row(line)) : nullptr;
}

QAccessibleInterface* DescriptionListAccessible::focusChild() const {
    // The child index is the row, the same number DescriptionList::currentChanged puts in its
    // focus event.
    return list()->hasFocus() ? child(list()->currentRow()) : nullptr;
}
