#include "design_controls.h"

#include <QGroupBox>
#include <QLabel>
#include <algorithm>

QString ControlName(const char* stem, int group, int page, const char* suffix) {
    return QStringLiteral("%1_%2%3%4")
        .arg(QLatin1String(stem))
        .arg(group + 1)
        .arg(page + 1)
        .arg(QLatin1String(suffix));
}

void AddCaptionLabel(QWidget* edit, const QString& caption, const QRect& geometry, int labelLines) {
    auto* label = new QLabel(caption, edit->parentWidget());
    label->setObjectName(edit->objectName() + QStringLiteral("Label"));
    label->setWordWrap(labelLines > 1);
    label->setBuddy(edit);
    int height = label->fontMetrics().height() * labelLines;
    // A one-line label is as wide as its text. A wrapped one is as wide as its field, or wider
    // up to the edge of its box where the font needs that for the text to keep to its lines,
    // and as tall as those lines are in the font.
    int width = geometry.width();
    if (labelLines == 1) {
        width = label->fontMetrics().horizontalAdvance(caption) + 2;
    } else {
        const int room = edit->parentWidget()->width() - geometry.left() - 2;
        const int oneLine = label->heightForWidth(label->fontMetrics().horizontalAdvance(caption) +
                                                  label->fontMetrics().averageCharWidth());
        const int lines = std::max(height, oneLine * labelLines);
        while (label->heightForWidth(width) > lines && width < room) {
            ++width;
        }
        height = std::max(height, label->heightForWidth(width));
    }
    label->setGeometry(geometry.left(), geometry.top() - 3 - height, width, height);
}

QGroupBox* GroupBox(const QString& caption, QWidget* parent, QStyle* style) {
    auto* box = new QGroupBox(caption, parent);
    box->setStyle(style);
    return box;
}

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}
