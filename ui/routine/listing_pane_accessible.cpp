#include "listing_pane_accessible.h"

#include <QPointer>
#include <QWindow>

#include "listing_pane.h"

namespace {

// One row of the listing. It holds nothing of its own: it reads the pane each time it is asked.
class ListingRowAccessible : public QAccessibleInterface {
public:
    ListingRowAccessible(ListingPane* pane, int index) : pane_(pane), index_(index) {}

    bool isValid() const override { return pane_ != nullptr && index_ < pane_->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return pane_ != nullptr ? pane_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return pane_ != nullptr ? QAccessible::queryAccessibleInterface(pane_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text type) const override {
        return isValid() && type == QAccessible::Name ? pane_->rowText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect row = pane_->rowRect(index_);
        return row.isEmpty() ? QRect() : QRect(pane_->mapToGlobal(row.topLeft()), row.size());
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
        state.readOnly = true;
        const bool current = pane_->currentRow() == index_;
        state.selected = current;
        state.focused = current && pane_->hasFocus();
        state.invisible = !pane_->isVisible();
        state.offscreen = pane_->rowRect(index_).isEmpty();
        return state;
    }

private:
    QPointer<ListingPane> pane_;
    int index_;
};

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
    auto* pane = qobject_cast<ListingPane*>(object);
    if (className != QLatin1String("ListingPane") || pane == nullptr) {
        return nullptr;
    }
    return new ListingPaneAccessible(pane);
}

}  // namespace

ListingPaneAccessible::ListingPaneAccessible(ListingPane* pane) : ItemListAccessible(pane) {}

void ListingPaneAccessible::installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

ListingPane* ListingPaneAccessible::pane() const {
    return static_cast<ListingPane*>(widget());
}

QAccessible::State ListingPaneAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focused = false;  // the current row has it
    state.readOnly = true;
    return state;
}

int ListingPaneAccessible::childCount() const {
    return pane()->rowCount();
}

QAccessibleInterface* ListingPaneAccessible::makeItem(int index) const {
    return new ListingRowAccessible(pane(), index);
}

QAccessibleInterface* ListingPaneAccessible::childAt(int x, int y) const {
    return child(pane()->rowAt(pane()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* ListingPaneAccessible::focusChild() const {
    return pane()->hasFocus() ? child(pane()->currentRow()) : nullptr;
}
