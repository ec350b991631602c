/*
 * Stores the routine window's frame and maximised flag as five integers in one settings section,
 * and reads them back. Reading takes the whole place or none of it, so a caller gets no
 * half-filled rectangle. Writing sets the flag first and touches the other four values only when
 * there is a frame to store.
 */
#include "routine_window_place.h"

#include <QString>
#include <limits>

#include "settings_store.h"

namespace {

// Below kSmallest, so a width or height that was never stored fails the same test as one too
// small.
constexpr int kMissing = -1;
constexpr int kSmallest = 120;  // no window this narrow or low was the user's

constexpr QLatin1StringView kLeft{"Left"};
constexpr QLatin1StringView kTop{"Top"};
constexpr QLatin1StringView kWidth{"Width"};
constexpr QLatin1StringView kHeight{"Height"};
constexpr QLatin1StringView kMaximized{"Maximized"};

}  // namespace

std::optional<WindowPlace> ReadWindowPlace(const SettingsStore& settings) {
    const QString section(kRoutineWindowSection);
    const auto read = [&](QLatin1StringView name, int fallback) {
        return settings.ReadSettingInt(section, QString(name), fallback);
    };
    // A coordinate may be negative, on a screen left of the main one, so -1 cannot stand for a
    // missing value here.
    constexpr int kNowhere = std::numeric_limits<int>::min();
    const int left = read(kLeft, kNowhere);
    const int top = read(kTop, kNowhere);
    const int width = read(kWidth, kMissing);
    const int height = read(kHeight, kMissing);
    if (left == kNowhere || top == kNowhere || width < kSmallest || height < kSmallest) {
        return std::nullopt;
    }
    return WindowPlace{QRect(left, top, width, height), read(kMaximized, 0) != 0};
}

void WriteWindowPlace(SettingsStore& settings, const WindowPlace& place) {
    const QString section(kRoutineWindowSection);
    settings.WriteSettingInt(section, QString(kMaximized), place.maximized ? 1 : 0);
    if (place.frame.isEmpty()) {
        return;  // maximised: the place it goes back to stays as it was
    }
    settings.WriteSettingInt(section, QString(kLeft), place.frame.left());
    settings.WriteSettingInt(section, QString(kTop), place.frame.top());
    settings.WriteSettingInt(section, QString(kWidth), place.frame.width());
    settings.WriteSettingInt(section, QString(kHeight), place.frame.height());
}
