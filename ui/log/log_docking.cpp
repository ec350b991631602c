/*
 * Docks one frame beside another, adding x and width because QRect::right() is one less.
 */
#include "log_docking.h"

namespace {
constexpr int kGapToMainWindow = 10;
}

QPoint DockedLogPosition(const QRect& mainFrame, const QSize& logFrameSize) {
    return {mainFrame.x() + mainFrame.width() + kGapToMainWindow,
            mainFrame.y() + mainFrame.height() - logFrameSize.height()};
}
