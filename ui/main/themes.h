#pragma once

#include <array>

#include "gradient_panel.h"

// The six colour themes the window steps through; position i shows scheme i + 1.
inline constexpr std::array ThemeSchemes = {
    ColorScheme::Desert, ColorScheme::Grass, ColorScheme::Silver,
    ColorScheme::Sky,    ColorScheme::Rose,  ColorScheme::Sun,
};

// Their names, in the same order.
inline constexpr std::array<const char*, ThemeSchemes.size()> ThemeNames = {
    "Desert", "Grass", "Silver", "Sky", "Rose", "Sun",
};

inline constexpr int ThemeCount = static_cast<int>(ThemeSchemes.size());

// A stored theme position outside the table falls back to the first theme.
constexpr int ValidThemePosition(int stored) {
    return stored >= 0 && stored < ThemeCount ? stored : 0;
}
