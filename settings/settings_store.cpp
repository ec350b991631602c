/*
 * Serves integer settings from two maps in memory, without touching the disk. A value set in this
 * run hides the one read at the start, before and after a save, since Save leaves written_ filled.
 */
#include "settings_store.h"

#include <QByteArray>
#include <string_view>

#include "setting_text.h"

namespace {

SettingKey KeyOf(const QString& section, const QString& name) {
    return {section.toStdString(), name.toStdString()};
}

}  // namespace

int SettingsStore::ReadSettingInt(const QString& section, const QString& name,
                                  int defaultValue) const noexcept {
    // Building the key allocates and may throw, which would end the program if it left a noexcept
    // function.
    try {
        const SettingKey key = KeyOf(section, name);
        std::string_view text;
        if (const auto written = written_.find(key); written != written_.end()) {
            text = written->second;
        } else if (const auto stored = stored_.find(key);
                   stored != stored_.end() && stored->second) {
            text = *stored->second;
        } else {
            return defaultValue;
        }
        return ParseStoredSettingInt(text).value_or(defaultValue);
    } catch (...) {
        return defaultValue;
    }
}

void SettingsStore::WriteSettingInt(const QString& section, const QString& name,
                                    int value) noexcept {
    try {
        // Setting a value again overwrites it. Decimal digits and a minus sign need no quotes or
        // escapes in the ini text.
        written_[KeyOf(section, name)] = std::to_string(value);
    } catch (...) {
        // Out of memory: the value is not saved, and closing the window goes on.
    }
}
