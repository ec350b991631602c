#pragma once

#include <QColor>
#include <array>

#include "color_schemes.h"
#include "routine_spans.h"

// The routine window's colours in one of the main window's themes: the theme's own colours for
// the editor's current line and margin, and a colour for each part of a line (see
// RoutineSpanRole) taken from the theme's darkest colour, turned round the colour wheel for the
// parts that must be told apart, and darkened until it reads on the editor's background as
// text should (a contrast of at least 4.5 to 1).

inline constexpr double kMinimumTextContrast = 4.5;
// How far apart (ColorDistance) the background of the cursor's line and of a line with an error
// stand, and the colours of the parts a line mixes.
inline constexpr int kLinesApart = 30;
inline constexpr int kRolesApart = 60;

struct SyntaxColors {
    QColor background;   // of the editor, the listing and the problems
    QColor text;         // what no role colours
    QColor currentLine;  // behind the line that holds the cursor
    QColor margin;       // behind the line numbers
    QColor lineNumber;
    QColor problem;               // the mark of a line with an error, and its text in the listing
    QColor problemLine;           // behind a line with an error
    QColor quiet;                 // the listing's addresses and remarks
    std::array<QColor, 8> roles;  // by RoutineSpanRole

    QColor role(RoutineSpanRole role) const { return roles[static_cast<std::size_t>(role)]; }
};

// The colours of a theme's scheme; Custom and unknown schemes have the first theme's.
SyntaxColors SyntaxColorsFor(ColorScheme scheme);

// How far apart two colours are: the sum of their channels' differences, 0 to 765.
int ColorDistance(const QColor& one, const QColor& other);

// The contrast of two colours as the Web Content Accessibility Guidelines measure it: 1 to 21.
double ContrastRatio(const QColor& one, const QColor& other);
