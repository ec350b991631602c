/*
 * Draws a captioned category of equal-sized buttons in a grid, one of which can be selected, and
 * folds the grid away under its caption. Geometry is not cached: arrange() works out columns and
 * scroll bar from the current size, and painting, hit testing and scrolling all ask it, so they
 * agree. Whatever changes the size of the content must call updateLayout() to bring the scroll bar
 * into line. Mouse, keys and wheel end in setSelectedIndex(), which scrolls the button into view,
 * tells screen readers and emits the signal. Indexes count from 0, and -1 means no button.
 */
#include "category_buttons.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

#include "bold_text.h"
#include "category_buttons_accessible.h"

namespace {

// The look of every button list of the program.
constexpr QRgb kWindowColor = qRgb(0xFF, 0xFF, 0xFF);         // the list's own background
constexpr QRgb kRegularButtonColor = qRgb(0xFF, 0xFF, 0xFF);  // white
constexpr QRgb kHotButtonColor = qRgb(191, 205, 219);         // the inactive-caption blue
constexpr QRgb kSelectedButtonColor = qRgb(0x75, 0xBA, 0xFF);
constexpr QRgb kButtonBorderColor = qRgb(0xA0, 0xA9, 0xB4);
constexpr QRgb kTextColor = qRgb(0x00, 0x00, 0x00);

constexpr int kMinCaptionHeight = 20;
constexpr int kCaptionPadding = 6;    // added to the bold font's height
// The arrow is centred in this strip, and the caption's text starts where it ends.
constexpr int kCaptionTextLeft = 18;  // room for the expand arrow
constexpr int kWheelNotch = 120;      // angle of one wheel notch, in eighths of a degree

}  // namespace

CategoryButtons::CategoryButtons(QWidget* parent)
    : QWidget(parent), scrollBar_(new QScrollBar(Qt::Vertical, this)) {
    // Installed before anything can ask for this widget's accessible interface.
    CategoryButtonsAccessible::installFactory();
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a mouse button is held, and the hot button
    // would not follow the pointer.
    setMouseTracking(true);
    // Promises Qt that paintEvent() covers every pixel, so it must go on filling the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    scrollBar_->hide();
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this] { update(); });
    updateLayout();
}

void CategoryButtons::setCategoryCaption(const QString& caption) {
    caption_ = caption;
    update();
}

// The selection is kept by index, not by caption. With button 4 selected, a new list of three
// captions clears it to -1 and emits the signal; with button 1 selected it stays at 1 and nothing
// is emitted, though the caption there may differ.
void CategoryButtons::setButtonCaptions(const QStringList& captions) {
    captions_ = captions;
    hot_ = -1;
    updateLayout();
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    if (selected_ >= buttonCount()) {
        selected_ = -1;
        emit selectedItemChanged(selected_);
    }
}

QString CategoryButtons::buttonCaption(int index) const {
    return index >= 0 && index < buttonCount() ? captions_.at(index) : QString();
}

void CategoryButtons::setButtonWidth(int width) {
    // At least 1, because columnsFor() and buttonAt() divide by it; the height is held to the same
    // floor for the same reason.
    buttonWidth_ = std::max(1, width);
    updateLayout();
}

void CategoryButtons::setButtonHeight(int height) {
    buttonHeight_ = std::max(1, height);
    updateLayout();
}

// Takes -1 to clear the selection and ignores an index out of range. The same index again emits
// nothing, so a slot that sets the selection back does not start a loop.
void CategoryButtons::setSelectedIndex(int index) {
    if (index < -1 || index >= buttonCount() || index == selected_) {
        return;
    }
    selected_ = index;
    ensureVisible(selected_);
    update();
    if (selected_ >= 0) {
        // Screen readers follow the selected button as the focus.
        QAccessibleEvent selection(this, QAccessible::Selection);
        selection.setChild(selected_);
        QAccessible::updateAccessibility(&selection);
        if (hasFocus()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(selected_);
            QAccessible::updateAccessibility(&focus);
        }
    }
    // Last, so that a slot finds the new selection already stored and scrolled into view.
    emit selectedItemChanged(selected_);
}

void CategoryButtons::setCategoryColor(const QColor& color) {
    categoryColor_ = color;
    update();
}

void CategoryButtons::setCollapsed(bool collapsed) {
    if (collapsed_ == collapsed) {
        return;
    }
    collapsed_ = collapsed;
    // The button under the pointer may vanish or appear, so the highlight waits for the next mouse
    // move.
    hot_ = -1;
    updateLayout();
    emit categoryCollapsedChanged(collapsed_);
}

// The inverse of cellRect(): turns a point of the widget into a button index. With buttons 80 by
// 20, two columns and a caption of 20, the unscrolled point (90, 45) gives y 25, row 1, column 1
// and so index 3.
int CategoryButtons::buttonAt(QPoint point) const {
    const Arrangement arrangement = arrange();
    if (collapsed_ || point.x() < 0 || point.x() >= arrangement.contentWidth) {
        return -1;
    }
    const int y = point.y() + scrollOffset() - captionHeight();
    // Tested before dividing: -5 / 20 is 0 in C++, so the caption strip would otherwise count as
    // the first row.
    if (y < 0) {
        return -1;
    }
    const int column = point.x() / buttonWidth_;
    // The strip right of the last column, left over when the width is no multiple of the button
    // width, belongs to no button; without this test it would hit the next row's first one.
    if (column >= arrangement.columns) {
        return -1;
    }
    const int index = (y / buttonHeight_) * arrangement.columns + column;
    return index < buttonCount() ? index : -1;
}

// In widget coordinates, scrolling included, so the result may lie outside the visible part. A
// hidden or unknown button has an empty rectangle.
QRect CategoryButtons::buttonRect(int index) const {
    if (collapsed_ || index < 0 || index >= buttonCount()) {
        return {};
    }
    return cellRect(index, arrange().columns).translated(0, -scrollOffset());
}

QRect CategoryButtons::captionRect() const {
    return {0, -scrollOffset(), arrange().contentWidth, captionHeight()};
}

QSize CategoryButtons::sizeHint() const {
    return {2 * buttonWidth_, captionHeight() + 3 * buttonHeight_};
}

QSize CategoryButtons::minimumSizeHint() const {
    return {buttonWidth_, captionHeight()};
}

void CategoryButtons::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kWindowColor));

    // The category background, caption strip included, shades from the category colour down
    // to the window colour.
    const Arrangement arrangement = arrange();
    // Starts above the widget when scrolled, so the shading moves with the buttons instead of
    // standing still behind them.
    const QRect category(0, -scrollOffset(), arrangement.contentWidth,
                         contentHeight(arrangement.columns));
    QLinearGradient shading(category.topLeft(), category.bottomLeft());
    shading.setColorAt(0, categoryColor_);
    shading.setColorAt(1, QColor(kWindowColor));
    painter.fillRect(category, shading);

    paintCaption(painter);
    if (!collapsed_) {
        for (int index = 0; index < buttonCount(); ++index) {
            paintButton(painter, index);
        }
    }
}

void CategoryButtons::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayout();
}

void CategoryButtons::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font changes the caption's height and a style the scroll bar's width, and both feed
    // arrange().
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateLayout();
    }
}

void CategoryButtons::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = buttonAt(event->position().toPoint());
    if (index >= 0) {
        setSelectedIndex(index);
    } else {
        // Anything that is not a button toggles the category: the caption, the gaps and the empty
        // space below. While collapsed, buttonAt() returns -1 throughout, so a click anywhere
        // expands it.
        setCollapsed(!collapsed_);
    }
    event->accept();
}

void CategoryButtons::mouseMoveEvent(QMouseEvent* event) {
    setHotIndex(buttonAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void CategoryButtons::leaveEvent(QEvent* event) {
    setHotIndex(-1);
    QWidget::leaveEvent(event);
}

// Left and Right step through the indexes and so run on from row to row; Up and Down move by a
// whole row. moveSelection() clamps the result: with 7 buttons in 3 columns, Down from 5 aims at 8
// and lands on 6.
void CategoryButtons::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            moveSelection(-1);
            break;
        case Qt::Key_Right:
            moveSelection(+1);
            break;
        case Qt::Key_Up:
            moveSelection(-columnCount());
            break;
        case Qt::Key_Down:
            moveSelection(+columnCount());
            break;
        case Qt::Key_Home:
            selectExpanded(0);
            break;
        case Qt::Key_End:
            selectExpanded(buttonCount() - 1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void CategoryButtons::wheelEvent(QWheelEvent* event) {
    const int angle = event->angleDelta().y();
    if (angle == 0) {
        // A purely horizontal turn is left for the parent widget.
        event->ignore();
        return;
    }
    // High-resolution wheels send fractions of a notch; they count once they add up to one.
    wheelRemainder_ += angle;
    // Three events of 50 add up to 150: one notch is taken and 30 stays for later. Division
    // truncates toward zero, so turning the other way leaves -30 in the same manner.
    const int notches = wheelRemainder_ / kWheelNotch;
    wheelRemainder_ -= notches * kWheelNotch;
    if (notches != 0) {
        moveSelection(-notches);  // turning the wheel down moves to the next button
    }
    event->accept();
}

// Measured in bold because paintCaption() draws in bold; the rows start below this height.
int CategoryButtons::captionHeight() const {
    QFont bold = font();
    bold.setBold(true);
    return std::max(kMinCaptionHeight, QFontMetrics(bold).height() + kCaptionPadding);
}

CategoryButtons::Arrangement CategoryButtons::arrange() const {
    // Lay the buttons out over the full width; if they then do not fit, the scroll bar takes
    // its share of the width and they are laid out again.
    Arrangement arrangement;
    arrangement.contentWidth = width();
    arrangement.columns = columnsFor(arrangement.contentWidth);
    arrangement.scrollBar = contentHeight(arrangement.columns) > height();
    if (arrangement.scrollBar) {
        // For 17 buttons of 50 by 20 under a caption of 20, in a widget of 200 by 100: 4 columns
        // need 5 rows and 120 pixels, too many. A bar of 16 leaves 184, which gives 3 columns, 6
        // rows and 140 pixels. One more pass is enough, as fewer columns never make the content
        // shorter.
        arrangement.contentWidth = std::max(0, width() - scrollBarExtent());
        arrangement.columns = columnsFor(arrangement.contentWidth);
    }
    return arrangement;
}

int CategoryButtons::scrollBarExtent() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollBar_);
}

int CategoryButtons::columnsFor(int width) const {
    // A widget narrower than one button still has a column, which also keeps the divisions by the
    // column count valid.
    return std::max(1, width / buttonWidth_);
}

int CategoryButtons::contentHeight(int columns) const {
    // Rounds up, so a part-filled last row counts: 7 buttons in 3 columns make (7 + 2) / 3 = 3
    // rows.
    const int rows = collapsed_ ? 0 : (buttonCount() + columns - 1) / columns;
    return captionHeight() + rows * buttonHeight_;
}

int CategoryButtons::scrollOffset() const {
    return arrange().scrollBar ? scrollBar_->value() : 0;
}

// Measured from the top of the content, before scrolling; buttonRect() subtracts the offset, and
// ensureVisible() compares with the scroll bar's value directly.
QRect CategoryButtons::cellRect(int index, int columns) const {
    const int row = index / columns;
    const int column = index % columns;
    return {column * buttonWidth_, captionHeight() + row * buttonHeight_, buttonWidth_,
            buttonHeight_};
}

void CategoryButtons::updateLayout() {
    const Arrangement arrangement = arrange();
    const int extent = scrollBarExtent();
    scrollBar_->setGeometry(width() - extent, 0, extent, height());
    // The largest value shows the content's last pixel at the widget's lower edge: 140 pixels of
    // content in a height of 100 scroll by 0 to 40. setRange() also pulls a value that is now too
    // large back inside.
    scrollBar_->setRange(0, std::max(0, contentHeight(arrangement.columns) - height()));
    scrollBar_->setPageStep(std::max(1, height()));
    scrollBar_->setSingleStep(buttonHeight_);
    scrollBar_->setVisible(arrangement.scrollBar);
    update();
}

void CategoryButtons::ensureVisible(int index) {
    updateLayout();  // a resize may still be pending while the widget is hidden
    const Arrangement arrangement = arrange();
    if (!arrangement.scrollBar || collapsed_ || index < 0) {
        return;
    }
    const QRect cell = cellRect(index, arrangement.columns);
    if (index < arrangement.columns) {
        scrollBar_->setValue(0);  // the first row shows with the caption strip above it
    } else if (cell.top() < scrollBar_->value()) {
        scrollBar_->setValue(cell.top());
    } else if (cell.bottom() >= scrollBar_->value() + height()) {
        // QRect::bottom() is the last row of pixels inside the cell, hence the + 1: a cell from
        // 120 to 139 in a height of 100 needs the value 40.
        scrollBar_->setValue(cell.bottom() + 1 - height());
    }
}

void CategoryButtons::moveSelection(int step) {
    if (buttonCount() > 0) {
        // With nothing selected, a step in either direction starts at the first button.
        selectExpanded(selected_ < 0 ? 0 : std::clamp(selected_ + step, 0, buttonCount() - 1));
    }
}

// Programs may still change the selection of a collapsed category through setSelectedIndex(); only
// keys and wheel are held back here.
void CategoryButtons::selectExpanded(int index) {
    // The buttons of a collapsed category are hidden, and so cannot be picked.
    if (!collapsed_) {
        setSelectedIndex(index);
    }
}

void CategoryButtons::setHotIndex(int index) {
    // Mouse moves arrive in quick succession, and most stay on one button; only a change is worth
    // a repaint.
    if (hot_ == index) {
        return;
    }
    hot_ = index;
    update();
}

void CategoryButtons::paintCaption(QPainter& painter) const {
    const QRect strip = captionRect();

    // A small arrow before the caption: pointing down while the buttons show, right when
    // the category is collapsed.
    const QPoint centre(strip.left() + kCaptionTextLeft / 2, strip.center().y());
    const QPolygon arrow =
        collapsed_
            ? QPolygon({centre + QPoint(-2, -4), centre + QPoint(2, 0), centre + QPoint(-2, 4)})
            : QPolygon({centre + QPoint(-4, -2), centre + QPoint(4, -2), centre + QPoint(0, 2)});
    // The smoothing is for the arrow's slanted edges only; restoring keeps it away from the
    // buttons' straight borders.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kTextColor));
    painter.drawPolygon(arrow);
    painter.restore();

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(QColor(kTextColor));
    // The class's CaptionPadding is the space beside the text, not this file's kCaptionPadding,
    // which adds to the strip's height.
    DrawBoldText(painter, strip.adjusted(kCaptionTextLeft, 0, -CategoryButtons::CaptionPadding, 0),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
    // paintButton() sets no font of its own, so bold left here would spread to the button
    // captions.
    painter.setFont(font());
}

void CategoryButtons::paintButton(QPainter& painter, int index) const {
    const QRect cell = buttonRect(index);
    const QRect face = cell.adjusted(1, 1, -1, -1);
    QRgb fill = kRegularButtonColor;
    // Selection comes before the pointer, so a selected button keeps its colour under the mouse.
    if (index == selected_) {
        fill = kSelectedButtonColor;
    } else if (index == hot_) {
        fill = kHotButtonColor;
    }
    painter.setPen(QColor(kButtonBorderColor));
    painter.setBrush(QColor(fill));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the size is
    // cut by one to keep the border inside the face.
    painter.drawRect(face.adjusted(0, 0, -1, -1));

    painter.save();
    // Cuts a long caption off inside the border; restored before the focus mark is drawn.
    painter.setClipRect(face.adjusted(1, 1, -1, -1));
    painter.setPen(QColor(kTextColor));
    painter.drawText(
        cell.adjusted(CategoryButtons::CaptionPadding, 0, -CategoryButtons::CaptionPadding, 0),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, captions_.at(index));
    painter.restore();

    if (index == selected_ && hasFocus()) {
        QPen dotted{QColor(kTextColor)};
        dotted.setStyle(Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(face.adjusted(2, 2, -3, -3));
    }
}
