#pragma once

#include <QLatin1StringView>
#include <QSettings>
#include <QString>

// The section and value names of the two settings the program keeps between runs.
inline constexpr QLatin1StringView kSettingsSection{"Settings"};
inline constexpr QLatin1StringView kThemeValue{"Theme"};
inline constexpr QLatin1StringView kTabValue{"Tab"};

// The per-user store of integer settings: the registry key HKCU\Software\QARN on Windows, the
// file QARN.conf in the user's config folder elsewhere. Values are kept as decimal text. The
// store checks no ranges: a value reads back exactly as written, or as the caller's default.
class SettingsStore {
public:
    SettingsStore();

    // The stored value, or defaultValue when it is missing, is not text, or its text is not a
    // whole number that fits in 32 bits.
    int ReadSettingInt(const QString& section, const QString& name,
                       int defaultValue) const noexcept;

    // Stores the value as decimal text and flushes it; true once it is on disk. A failure is
    // only reported through the result, so a caller on its way out can ignore it.
    bool WriteSettingInt(const QString& section, const QString& name, int value) noexcept;

private:
    QSettings settings_;
};
