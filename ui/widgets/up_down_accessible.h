#pragma once

#include <QAccessibleWidget>

class UpDown;

// What screen readers see of an up-down control: a spin button whose value is the position, read
// out by its name where the control has names for its positions, with its two arrows as its
// children. Setting the value is a change made by the user: it is reported by clicked.
class UpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit UpDownAccessible(UpDown* upDown);

    // Makes every UpDown known to Qt's accessibility as such a control; once is enough.
    static void installFactory();

    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    UpDown* upDown() const;
};
