// The settings kept in QARN.conf in the user's config folder.
#include <QFile>
#include <QStandardPaths>
#include <cstdint>
#include <string_view>

#include "leftover_files.h"
#include "regular_file.h"
#include "setting_text.h"
#include "settings_store.h"

namespace {

constexpr std::string_view kFileName = "/QARN.conf";
// Far more than the two settings take; anything larger is not a settings file of ours.
constexpr std::size_t kLargestFile = 64 * 1024;

// What a save writes: the values set, and every stored number that was not set again, so
// that setting one value never loses another. What reads as no number is dropped.
std::map<SettingKey, std::string> ValuesToSave(
    const std::map<SettingKey, std::optional<std::string>>& stored,
    const std::map<SettingKey, std::string>& written) {
    std::map<SettingKey, std::string> values = written;
    for (const auto& [key, text] : stored) {
        if (!text || !IsPlainWord(key.section) || !IsPlainWord(key.name)) {
            continue;
        }
        if (const std::optional<std::int32_t> value = ParseStoredSettingInt(*text)) {
            values.try_emplace(key, std::to_string(*value));
        }
    }
    return values;
}

std::string_view ToStd(QLatin1StringView text) {
    return {text.data(), static_cast<std::size_t>(text.size())};
}

bool HoldsOnlySettings(std::string_view text) {
    for (const auto& [key, value] : ReadSettingsText(text)) {
        if (key.section != ToStd(kSettingsSection) ||
            (key.name != ToStd(kThemeValue) && key.name != ToStd(kTabValue))) {
            return false;
        }
    }
    return true;
}

}  // namespace

SettingsStore::SettingsStore() {
    try {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (folder.isEmpty()) {
            return;
        }
        location_ = QFile::encodeName(folder).toStdString();
        location_ += kFileName;
        if (const std::optional<std::string> text = ReadRegularFile(location_, kLargestFile)) {
            stored_ = ReadSettingsText(*text);
        }
    } catch (...) {
        // Nothing readable: every value reads as its default.
    }
}

bool SettingsStore::Save() noexcept {
    try {
        if (location_.empty()) {
            return false;
        }
        const std::optional<ReplacedFile> saved =
            ReplaceRegularFile(location_, WriteSettingsText(ValuesToSave(stored_, written_)));
        if (!saved) {
            return false;
        }
        RemoveLeftoverFiles(saved->folder, saved->name, HoldsOnlySettings);
        return true;
    } catch (...) {
        // Closing the main window must go on whatever happens here.
        return false;
    }
}
