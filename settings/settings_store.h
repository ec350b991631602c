#pragma once

#include <QLatin1StringView>
#include <QString>
#include <map>
#include <optional>
#include <string>

#include "settings_file_text.h"

// The section and value names of the two settings the program keeps between runs.
inline constexpr QLatin1StringView kSettingsSection{"Settings"};
inline constexpr QLatin1StringView kThemeValue{"Theme"};
inline constexpr QLatin1StringView kTabValue{"Tab"};

// The per-user store of integer settings: the registry key HKCU\Software\QARN on Windows, the
// ini file QARN.conf in the user's config folder elsewhere. Values are kept as decimal text.
// The store checks no ranges: a value reads back exactly as written, or as the caller's
// default.
//
// Whatever the config folder holds, neither opening nor saving can hang or harm: nothing waits
// on a lock, only a regular file (or one a symbolic link leads to) is ever opened, and a save
// writes all values together in one step. A save changes the values set and keeps every other
// byte of the file; a file that it cannot read whole is left as it is, and so is anything put
// in the file's place while it saves.
class SettingsStore {
public:
    // Opens the user's store and reads what it holds, once.
    SettingsStore();

    // The stored value, or defaultValue when it is missing, is not text, or its text is not a
    // whole number that fits in 32 bits.
    int ReadSettingInt(const QString& section, const QString& name,
                       int defaultValue) const noexcept;

    // Sets a value. It reaches the disk with the next Save, together with every other value
    // set so far.
    void WriteSettingInt(const QString& section, const QString& name, int value) noexcept;

    // Writes every value set so far in one step: afterwards the store holds all of them or,
    // when the write fails, what it held before. True once they are on disk. A failure is
    // reported through the result and, the first time, on standard error, so a caller on its way
    // out can ignore it.
    bool Save() noexcept;

private:
    void reportNotSaved(const QString& reason) noexcept;

    std::string location_;  // the settings file; unused where the registry holds the settings
    std::map<SettingKey, std::optional<std::string>> stored_;
    std::map<SettingKey, std::string> written_;
    bool reported_ = false;
};
