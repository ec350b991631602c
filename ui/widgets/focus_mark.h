#pragma once

class QPainter;
class QPalette;
class QRect;
class QWidget;

// How every control of the windows shows that it has the focus where the style would show it
// faintly or not at all: a dotted line of the text colour one pixel wide round the focused part
// (the button lists' selected button, a tab's caption, the current line of a list, a memo).

// Draws the mark along the inside of the rectangle.
void DrawFocusMark(QPainter& painter, const QRect& rect, const QPalette& palette);

// Shows the mark along the inside of the control's frame while the control has the focus,
// drawn over whatever the control draws there (a memo's text among it).
void ShowFocusMark(QWidget* control);
