#pragma once

#include <QLatin1StringView>
#include <QRect>
#include <optional>

class SettingsStore;

// Where the routine window stood and how large it was, kept in the settings file beside the
// main window's two settings, in a section of its own:
//
//     [RoutineWindow]
//     Left=120
//     Top=80
//     Width=1100
//     Height=680
//     Maximized=0
//
// in the program's own pixels (those of QT_SCALE_FACTOR), the frame's top left corner.
inline constexpr QLatin1StringView kRoutineWindowSection{"RoutineWindow"};

struct WindowPlace {
    QRect frame;  // the frame's top left corner, and the size of what it holds
    bool maximized = false;
};

// The place stored; none when a value is missing or the size is too small to be one a user
// gave it.
std::optional<WindowPlace> ReadWindowPlace(const SettingsStore& settings);
// Sets the values (only Maximized where the frame is empty); they reach the disk with the
// store's next save.
void WriteWindowPlace(SettingsStore& settings, const WindowPlace& place);
