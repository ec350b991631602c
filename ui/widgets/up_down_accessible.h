#pragma once

#include <QAccessibleWidget>

class UpDown;

// What screen readers see of an up-down control: a spin button whose value is the position, with
// its two arrows as its children. What it reads out is its text, the position's name where the
// control has names for its positions (AT-SPI gives a value no text of its own): a change of
// position is told as a change of that text. Setting the value is a change made by the user: it
// is reported by clicked.
class UpDownAccessible : public QAccessibleWidget,
                         public QAccessibleValueInterface,
                         public QAccessibleTextInterface {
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

    // The text: the position's name, read only, without a caret or selections.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    UpDown* upDown() const;
};
