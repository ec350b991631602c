/*
 * Holds the fixed table of named colour schemes and gives it out whole or one entry at a time,
 * searched by its scheme value rather than by its place in the table.
 */
#include "color_schemes.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<SchemeColors, 6> kNamedSchemes = {{
    {ColorScheme::Desert, 0xFFFFFF, 0xFFE1A4, 0xD58F00, 0x9B6900},
    {ColorScheme::Grass, 0xFFFFFF, 0xCBF2B0, 0x6AB53E, 0x376F15},
    {ColorScheme::Silver, 0xFFFFFF, 0xDEE0DA, 0x7D7D7D, 0x626262},
    {ColorScheme::Sky, 0xFFFFFF, 0xC1E0FF, 0x4D96F0, 0x0059B3},
    {ColorScheme::Rose, 0xFFFFFF, 0xFFCCCC, 0xCC5106, 0x9D0000},
    {ColorScheme::Sun, 0xFFFFFF, 0xFFFFBF, 0x959500, 0x646400},
}};

}  // namespace

std::span<const SchemeColors> NamedSchemeColors() {
    return kNamedSchemes;
}

const SchemeColors* FindSchemeColors(ColorScheme scheme) {
    const auto* found =
        std::find_if(kNamedSchemes.begin(), kNamedSchemes.end(),
                     [scheme](const SchemeColors& s) { return s.scheme == scheme; });
    // The pointer leads into the constant table, so it stays valid and the caller must not free
    // it.
    return found == kNamedSchemes.end() ? nullptr : &*found;
}
