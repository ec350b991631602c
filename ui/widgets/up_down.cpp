#include "up_down.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {

QToolButton* CreateArrow(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

}  // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      lower_(CreateArrow(this, Qt::LeftArrow, QStringLiteral("lower"))),
      raise_(CreateArrow(this, Qt::RightArrow, QStringLiteral("raise"))) {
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
    position_ = std::clamp(position_, minimum_, maximum_);
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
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
    return QWidget::event(event);
}

void UpDown::step(int delta) {
    const int next = std::clamp(position_ + delta, minimum_, maximum_);
    if (next == position_) {
        return;
    }
    position_ = next;
    emit clicked(position_);
}
