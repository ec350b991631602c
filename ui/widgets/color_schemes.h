#pragma once

#include <QColor>
#include <cstdint>
#include <span>

// The background panel's colour schemes. Ordinals 0 to 6 in this order; Custom keeps whatever
// colours the panel has.
enum class ColorScheme { Custom, Desert, Grass, Silver, Sky, Rose, Sun };

// The four colours of a named scheme, each written 0xRRGGBB.
struct SchemeColors {
    ColorScheme scheme = ColorScheme::Custom;
    std::uint32_t face = 0;   // start of the gradient
    std::uint32_t grad = 0;   // end of the gradient
    std::uint32_t light = 0;  // left and top edges of the bevel
    std::uint32_t dark = 0;   // right and bottom edges of the bevel
};

// The six named schemes, Desert to Sun.
std::span<const SchemeColors> NamedSchemeColors();

// The colours of a named scheme; nullptr for Custom and for values outside the enumeration.
const SchemeColors* FindSchemeColors(ColorScheme scheme);

inline QColor ColorFromRgb(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}
