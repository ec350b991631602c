#pragma once

#include <QFont>

class QFontMetrics;

// The font of both windows: Tahoma at 8 points (11 pixels), the face the layout was drawn
// for. Where Tahoma is missing, a fallback sans face at a pixel size small enough for every
// instruction caption to stay whole inside its button.
QFont KorvaneWindowFont();

// The room a caption takes inside a button of the instruction lists, padding included.
int CaptionWidthInButton(const QFont& font, const QString& caption);

// The width a one-line label needs to show the whole of its text.
int OneLineTextWidth(const QFontMetrics& metrics, const QString& text);
