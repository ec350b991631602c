/*
 * Presents an UpDown to Qt's accessibility as a spin box with its two arrows as children. Qt gets
 * the object from the installed factory and reaches the value methods through interface_cast.
 * Nothing is cached: the value, bounds and position name are read from the control on each
 * request, and a new value goes back through moveTo.
 */
#include "up_down_accessible.h"

#include <QAbstractButton>

#include "up_down.h"

namespace {

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
    auto* upDown = qobject_cast<UpDown*>(object);
    if (className != QLatin1String("UpDown") || upDown == nullptr) {
        return nullptr;
    }
    return new UpDownAccessible(upDown);
}

}  // namespace

UpDownAccessible::UpDownAccessible(UpDown* upDown)
    : QAccessibleWidget(upDown, QAccessible::SpinBox) {}

void UpDownAccessible::installFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

UpDown* UpDownAccessible::upDown() const {
    return static_cast<UpDown*>(widget());
}

QString UpDownAccessible::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) {
        return upDown()->positionName();
    }
    return QAccessibleWidget::text(type);
}

int UpDownAccessible::childCount() const {
    return 2;
}

QAccessibleInterface* UpDownAccessible::child(int index) const {
    switch (index) {
        case 0:
            return QAccessible::queryAccessibleInterface(upDown()->lowerButton());
        case 1:
            return QAccessible::queryAccessibleInterface(upDown()->raiseButton());
        default:
            return nullptr;
    }
}

int UpDownAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (int i = 0; i < childCount(); ++i) {
        // Qt keeps one interface per object, so asking again for an arrow gives the same pointer
        // and comparing addresses is enough.
        if (this->child(i) == child) {
            return i;
        }
    }
    return -1;
}

void* UpDownAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) {
        return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QVariant UpDownAccessible::currentValue() const {
    return upDown()->position();
}

void UpDownAccessible::setCurrentValue(const QVariant& value) {
    // A value that can't be converted counts as 0, and moveTo limits the result: 150 in a range of
    // 0..100 sets 100.
    upDown()->moveTo(value.toInt());
}

QVariant UpDownAccessible::maximumValue() const {
    return upDown()->maximum();
}

QVariant UpDownAccessible::minimumValue() const {
    return upDown()->minimum();
}

QVariant UpDownAccessible::minimumStepSize() const {
    return 1;
}
