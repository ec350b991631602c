#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the log window's outer frame goes so that it stands docked beside the main window:
// 10 pixels right of the main window's frame, both bottom edges on one line. Screen
// coordinates of the outer frames; never clamped to the screen.
QPoint DockedLogPosition(const QRect& mainFrame, const QSize& logFrameSize);
