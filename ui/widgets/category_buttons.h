#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

class QScrollBar;

// A button list with exactly one category: a caption strip on top with the category caption
// in bold, and below it fixed-size buttons in rows of equal-width columns, left to right,
// wrapping downwards, scrolled vertically when they do not fit. One button at a time is
// selected, by the mouse, the arrow keys or the wheel; a click inside the list that does not
// hit a button toggles the category's collapsed flag. Buttons cannot be reordered, copied or
// dragged.
class CategoryButtons : public QWidget {
    Q_OBJECT

public:
    // Room left on each side of a caption inside its button.
    static constexpr int CaptionPadding = 3;

    explicit CategoryButtons(QWidget* parent = nullptr);

    void setCategoryCaption(const QString& caption);
    QString categoryCaption() const { return caption_; }

    // Replaces the buttons; a selection beyond the new count is cleared.
    void setButtonCaptions(const QStringList& captions);
    int buttonCount() const { return static_cast<int>(captions_.size()); }
    QString buttonCaption(int index) const;

    void setButtonWidth(int width);
    int buttonWidth() const { return buttonWidth_; }
    void setButtonHeight(int height);
    int buttonHeight() const { return buttonHeight_; }

    // -1 when nothing is selected.
    int selectedIndex() const { return selected_; }
    // Emits selectedItemChanged only when the selection really changes; an index outside
    // -1..buttonCount()-1 is ignored. The list scrolls to show the selected button.
    void setSelectedIndex(int index);

    // The category background runs from this colour at the top to the window colour at the
    // bottom.
    QColor categoryColor() const { return categoryColor_; }
    void setCategoryColor(const QColor& color);

    bool isCollapsed() const { return collapsed_; }
    // Emits categoryCollapsedChanged after a real change.
    void setCollapsed(bool collapsed);

    // The button under the mouse, -1 when none.
    int hotIndex() const { return hot_; }
    int columnCount() const { return arrange().columns; }
    // The button at a point of this widget, -1 when there is none.
    int buttonAt(QPoint point) const;
    // In this widget's coordinates, after scrolling; empty for a hidden or missing button.
    QRect buttonRect(int index) const;
    QRect captionRect() const;
    QScrollBar* verticalScrollBar() const { return scrollBar_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectedItemChanged(int index);
    void categoryCollapsedChanged(bool collapsed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // How the buttons lie at the widget's current size.
    struct Arrangement {
        int columns = 1;
        bool scrollBar = false;
        int contentWidth = 0;  // the width left of the scroll bar
    };

    Arrangement arrange() const;
    int captionHeight() const;
    int scrollBarExtent() const;
    int columnsFor(int width) const;
    int contentHeight(int columns) const;
    int scrollOffset() const;
    QRect cellRect(int index, int columns) const;  // before scrolling
    void updateLayout();
    void ensureVisible(int index);
    void moveSelection(int step);
    void selectExpanded(int index);
    void setHotIndex(int index);
    void paintCaption(QPainter& painter) const;
    void paintButton(QPainter& painter, int index) const;

    QString caption_;
    QStringList captions_;
    int buttonWidth_ = 100;
    int buttonHeight_ = 24;
    int selected_ = -1;
    int hot_ = -1;
    QColor categoryColor_{0xFF, 0xE1, 0xA4};  // the Desert gradient colour, as designed
    bool collapsed_ = false;
    int wheelRemainder_ = 0;  // angle not yet turned into whole notches
    QScrollBar* scrollBar_ = nullptr;
};
