/*
 * Two arrow buttons and the keyboard change a bounded position through moveTo, which limits it,
 * announces its name and emits clicked only on a real change. setRange and setPosition change it
 * without that signal. Each change is passed to announcePosition, which remembers the last name
 * told and stays silent while the name is the same. A child frame, sized and shown from event(),
 * marks the focus above the arrows.
 */
#include "up_down.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "focus_mark.h"
#include "up_down_accessible.h"

namespace {

QToolButton* CreateArrow(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    // A held arrow repeats its clicked signal, so the position keeps stepping until it reaches the
    // bound.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

// The focus frame, drawn over the arrows, which would otherwise hide a frame drawn by the
// control under them; shown while the control has the focus. Clicks go through it.
class FocusFrame : public QWidget {
public:
    explicit FocusFrame(QWidget* control) : QWidget(control) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        DrawFocusMark(painter, rect(), parentWidget()->palette());
    }
};

}  // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      lower_(CreateArrow(this, Qt::LeftArrow, QStringLiteral("lower"))),
      raise_(CreateArrow(this, Qt::RightArrow, QStringLiteral("raise"))),
      focusFrame_(new FocusFrame(this)) {
    UpDownAccessible::installFactory();
    lower_->setAccessibleName(QStringLiteral("Lower"));
    raise_->setAccessibleName(QStringLiteral("Raise"));
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lower_);
    layout->addWidget(raise_);

    connect(lower_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(raise_, &QToolButton::clicked, this, [this] { step(+1); });
}

void UpDown::setRange(int minimum, int maximum) {
    if (minimum > maximum) {
        std::swap(minimum, maximum);
    }
    minimum_ = minimum;
    maximum_ = maximum;
    // Narrowing the range can move the position: 80 in 0..100 becomes 50 when the range is set to
    // 0..50, and clicked is not emitted.
    position_ = std::clamp(position_, minimum_, maximum_);
    announcePosition();
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
    announcePosition();
}

void UpDown::setPositionNames(const QStringList& names) {
    positionNames_ = names;
    announcePosition();
}

QString UpDown::positionName() const {
    // Names count from the minimum: with a minimum of -2, position 0 reads the name at index 2.
    // Without an entry there, the number itself is the name.
    const qsizetype index = static_cast<qsizetype>(position_) - minimum_;
    return index >= 0 && index < positionNames_.size() ? positionNames_.at(index)
                                                       : QString::number(position_);
}

void UpDown::announcePosition() {
    // Told as a change of the text screen readers read out, the position's name; a change of
    // the value would be read out as the bare number.
    const QString name = positionName();
    if (name == announcedName_) {
        return;
    }
    QAccessibleTextUpdateEvent event(this, 0, announcedName_, name);
    announcedName_ = name;
    QAccessible::updateAccessibility(&event);
}

QAbstractButton* UpDown::lowerButton() const {
    return lower_;
}

QAbstractButton* UpDown::raiseButton() const {
    return raise_;
}

QSize UpDown::sizeHint() const {
    return {32, 17};
}

bool UpDown::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange) {
        // The arrows cover the whole control, so they carry its hint themselves.
        lower_->setToolTip(toolTip());
        raise_->setToolTip(toolTip());
    }
    switch (event->type()) {
        case QEvent::FocusIn:
            // The frame is not in the layout, so its geometry is set by hand here and again on
            // each resize.
            focusFrame_->setGeometry(rect());
            focusFrame_->raise();
            focusFrame_->show();
            break;
        case QEvent::FocusOut:
            focusFrame_->hide();
            break;
        case QEvent::Resize:
            focusFrame_->setGeometry(rect());
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    // Arrow keys on the keypad carry KeypadModifier and still count; with Shift, Ctrl or Alt held
    // the key is left to QWidget.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            step(-1);
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            step(+1);
            break;
        case Qt::Key_Home:
            moveTo(minimum_);
            break;
        case Qt::Key_End:
            moveTo(maximum_);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Accepted even at a bound, where nothing moves, so the key does not go on to the parent
    // widget.
    event->accept();
}

void UpDown::step(int delta) {
    // The sum is taken in long long because position_ + 1 overflows an int when the position is
    // 2147483647; it is limited before being narrowed back.
    moveTo(static_cast<int>(
        std::clamp<long long>(static_cast<long long>(position_) + delta, minimum_, maximum_)));
}

void UpDown::moveTo(int position) {
    const int next = std::clamp(position, minimum_, maximum_);
    if (next == position_) {
        return;
    }
    // Position and announcement come before the signal, so a slot that reads position() sees the
    // new value.
    position_ = next;
    announcePosition();
    emit clicked(position_);
}
