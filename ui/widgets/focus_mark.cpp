/*
 * Draws a dotted focus rectangle, either directly through a painter or by a transparent child
 * widget laid over a control. The overlay filters its control's events and, on those that matter,
 * refits, shows or hides, and raises itself. Both ways end in DrawFocusMark, so the marks look
 * alike.
 */
#include "focus_mark.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QRect>
#include <QWidget>

namespace {

// Drawn over the control, which it watches for the focus; clicks go through it.
class FocusMarkOverlay : public QWidget {
public:
    explicit FocusMarkOverlay(QWidget* control) : QWidget(control), control_(control) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == control_) {
            switch (event->type()) {
                case QEvent::FocusIn:
                case QEvent::FocusOut:
                case QEvent::Resize:
                // A child added later would lie above the overlay, so follow() raises it again.
                case QEvent::ChildAdded:
                    follow();
                    break;
                default:
                    break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        DrawFocusMark(painter, rect(), control_->palette());
    }

private:
    void follow() {
        // Inside a frame's line, where the control draws its contents.
        const auto* frame = qobject_cast<const QFrame*>(control_);
        const int inset = frame != nullptr ? frame->frameWidth() : 0;
        // With a frame width of 2, a 100 by 50 control gets an overlay of 96 by 46 at (2, 2).
        setGeometry(control_->rect().adjusted(inset, inset, -inset, -inset));
        setVisible(control_->hasFocus());
        raise();
    }

    QWidget* control_;
};

}  // namespace

void DrawFocusMark(QPainter& painter, const QRect& rect, const QPalette& palette) {
    painter.save();
    QPen dotted(palette.color(QPalette::WindowText));
    dotted.setStyle(Qt::DotLine);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's size each way: for width 10,
    // drawing with 9 fills columns 0 to 9 and keeps the right edge inside.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void ShowFocusMark(QWidget* control) {
    // The control owns the overlay as its parent and deletes it, so no pointer is kept.
    new FocusMarkOverlay(control);
}
