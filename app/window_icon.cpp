/*
 * Wraps the compiled-in RGB bytes as an image and turns them into an icon.
 */
#include "window_icon.h"

#include <QImage>
#include <QPixmap>

#include "korvane_icon_pixels.h"

QIcon KorvaneWindowIcon() {
    // The stride is explicit because QImage otherwise expects rows aligned to four bytes.
    const QImage pixels(kIconPixels, kIconWidth, kIconHeight, kIconWidth * 3,
                        QImage::Format_RGB888);
    return QIcon(QPixmap::fromImage(pixels.convertToFormat(QImage::Format_RGB32)));
}
