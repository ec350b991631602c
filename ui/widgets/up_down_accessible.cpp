/*
 * Presents an up-down control to Qt's accessibility as a spin box that offers both a value and a
 * text interface. It keeps no copy of the position or its name: each is read from the control at
 * the time of the call, and setting the value goes back through the control's moveTo. Installing
 * the factory is what lets Qt create these objects when an interface is asked for.
 */
#include "up_down_accessible.h"

#include <QAbstractButton>
#include <algorithm>

#include "up_down.h"

namespace {

// Qt asks with the object's class name and then those of its base classes, so a class derived from
// UpDown is matched on the later call for "UpDown". Null leaves the object to other factories.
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
        // Comparing pointers works because Qt keeps one interface per object and returns it on
        // each query.
        if (this->child(i) == child) {
            return i;
        }
    }
    return -1;
}

void* UpDownAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) {
        // The cast to the exact base matters: with several bases that part can lie at another
        // address than `this`, and void* loses the type that would correct it.
        return static_cast<QAccessibleValueInterface*>(this);
    }
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QVariant UpDownAccessible::currentValue() const {
    return upDown()->position();
}

void UpDownAccessible::setCurrentValue(const QVariant& value) {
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

void UpDownAccessible::selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

int UpDownAccessible::selectionCount() const {
    return 0;
}

void UpDownAccessible::addSelection(int /*startOffset*/, int /*endOffset*/) {}

void UpDownAccessible::removeSelection(int /*selectionIndex*/) {}

void UpDownAccessible::setSelection(int /*selectionIndex*/, int /*startOffset*/,
                                    int /*endOffset*/) {}

int UpDownAccessible::cursorPosition() const {
    return 0;
}

void UpDownAccessible::setCursorPosition(int /*position*/) {}

QString UpDownAccessible::text(int startOffset, int endOffset) const {
    const QString name = upDown()->positionName();
    // A negative end means the end of the text. For "Medium", 1 to 4 gives "edi"; an end before
    // the start gives an empty string, since mid() would take a length of -1 as everything that
    // follows.
    const int end = endOffset < 0 ? static_cast<int>(name.size()) : endOffset;
    return name.mid(startOffset, std::max(0, end - startOffset));
}

int UpDownAccessible::characterCount() const {
    return static_cast<int>(upDown()->positionName().size());
}

QRect UpDownAccessible::characterRect(int /*offset*/) const {
    return {};
}

int UpDownAccessible::offsetAtPoint(const QPoint& /*point*/) const {
    return -1;
}

void UpDownAccessible::scrollToSubstring(int /*startIndex*/, int /*endIndex*/) {}

QString UpDownAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
