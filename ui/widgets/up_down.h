#pragma once

#include <QWidget>

class QAbstractButton;
class QToolButton;

// A horizontal up-down control: two arrow buttons side by side, the left one lowers the
// position by one and the right one raises it, within the range and without wrapping
// around. The widget's tool tip shows over either arrow.
class UpDown : public QWidget {
    Q_OBJECT

public:
    explicit UpDown(QWidget* parent = nullptr);

    // Sets the bounds (swapped when given the wrong way round) and limits the position to them.
    void setRange(int minimum, int maximum);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }

    int position() const { return position_; }
    // Limited to the range; emits nothing.
    void setPosition(int position);

    QAbstractButton* lowerButton() const;
    QAbstractButton* raiseButton() const;

    QSize sizeHint() const override;

signals:
    // An arrow press has changed the position; a press at either bound emits nothing.
    void clicked(int position);

protected:
    bool event(QEvent* event) override;

private:
    void step(int delta);

    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    QToolButton* lower_ = nullptr;
    QToolButton* raise_ = nullptr;
};
