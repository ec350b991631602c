// The settings kept in the registry under HKEY_CURRENT_USER\Software\QARN. The registry has
// no files, locks or links to trip over, so Qt's own registry access serves as it is.
#include <QSettings>
#include <QVariant>

#include "settings_store.h"

namespace {

constexpr QLatin1StringView kOrganization{"QARN"};

void UseUserSettingsOnly(QSettings& settings) {
    // Only the user's own settings count, never the machine's hive.
    settings.setFallbacksEnabled(false);
}

}  // namespace

SettingsStore::SettingsStore() {
    try {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganization);
        UseUserSettingsOnly(settings);
        for (const QString& key : settings.allKeys()) {
            const qsizetype slash = key.lastIndexOf(u'/');
            const QVariant value = settings.value(key);
            // Anything but text (a number, binary data) reads as no value.
            stored_[{key.left(slash < 0 ? 0 : slash).toStdString(),
                     key.mid(slash + 1).toStdString()}] =
                value.typeId() == QMetaType::QString ? std::optional(value.toString().toStdString())
                                                     : std::nullopt;
        }
    } catch (...) {
        // Nothing readable: every value reads as its default.
    }
}

bool SettingsStore::Save() noexcept {
    try {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganization);
        UseUserSettingsOnly(settings);
        for (const auto& [key, text] : written_) {
            settings.setValue(
                QString::fromStdString(key.section) + u'/' + QString::fromStdString(key.name),
                QString::fromStdString(text));
        }
        settings.sync();
        return settings.status() == QSettings::NoError;
    } catch (...) {
        return false;
    }
}
