#include "routine_window_place.h"

#include <QString>
#include <limits>

#include "settings_store.h"

namespace {

constexpr int kMissing = -1;
constexpr int kSmallest = 120;  // no window this narrow or low was the user's

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");

}  // namespace

std::optional<WindowPlace> ReadWindowPlace(const SettingsStore& settings) {
    const QString section(kRoutineWindowSection);
    const auto read = [&](const QString& name, int fallback) {
        return settings.ReadSettingInt(section, name, fallback);
    };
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
    settings.WriteSettingInt(section, kMaximized, place.maximized ? 1 : 0);
    if (place.frame.isEmpty()) {
        return;  // maximised: the place it goes back to stays as it was
    }
    settings.WriteSettingInt(section, kLeft, place.frame.left());
    settings.WriteSettingInt(section, kTop, place.frame.top());
    settings.WriteSettingInt(section, kWidth, place.frame.width());
    settings.WriteSettingInt(section, kHeight, place.frame.height());
}
