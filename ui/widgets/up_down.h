#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QToolButton;

// A horizontal up-down control: two arrow buttons side by side, the left one lowers the
// position by one and the right one raises it, within the range and without wrapping
// around. The widget's tool tip shows over either arrow.
//
// It takes the focus with Tab (the arrows themselves take none) and shows it with a frame
// over both arrows. With the focus, Left and Down lower the position by one, Right and Up raise
// it, Home and End go to the bounds; like an arrow press, a key emits clicked only when the
// position changes.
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
    // Limited to the range, as a press of an arrow or a key: emits clicked on a change.
    void moveTo(int position);

    // What each position stands for, from the minimum on, for screen readers; without a name
    // a position is read as its number.
    void setPositionNames(const QStringList& names);
    QString positionName() const;

    QAbstractButton* lowerButton() const;
    QAbstractButton* raiseButton() const;

    QSize sizeHint() const override;

signals:
    // An arrow press has changed the position; a press at either bound emits nothing.
    void clicked(int position);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void step(int delta);
    void announcePosition();  // to screen readers

    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    QToolButton* lower_ = nullptr;
    QToolButton* raise_ = nullptr;
    QWidget* focusFrame_ = nullptr;
    QStringList positionNames_;
    QString announcedName_;  // the position's name as screen readers were last told it
};
