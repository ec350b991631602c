#include "settings_store.h"

#include <QByteArray>
#include <QVariant>

#include "setting_text.h"

namespace {

constexpr QLatin1StringView kOrganization{"QARN"};

QString KeyOf(const QString& section, const QString& name) {
    return section + u'/' + name;
}

void UseUserSettingsOnly(QSettings& settings) {
    // Only the user's own settings count, never a system-wide file or the machine's hive.
    settings.setFallbacksEnabled(false);
}

}  // namespace

SettingsStore::SettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, kOrganization) {
    UseUserSettingsOnly(settings_);
    // Parse the whole file now: a damaged file is then noted on this object, and the short-lived
    // writers (which share the parsed file) report only what happens to their own write.
    settings_.allKeys();
}

int SettingsStore::ReadSettingInt(const QString& section, const QString& name,
                                  int defaultValue) const noexcept {
    try {
        const QVariant stored = settings_.value(KeyOf(section, name));
        // Anything but plain text (a list, a byte array, a typed @Variant) is unreadable.
        if (stored.typeId() != QMetaType::QString) {
            return defaultValue;
        }
        QString text = stored.toString();
        if (const qsizetype nul = text.indexOf(QChar(u'\0')); nul >= 0) {
            text.truncate(nul);
        }
        const QByteArray bytes = text.toUtf8();
        return ParseSettingInt({bytes.constData(), static_cast<std::size_t>(bytes.size())})
            .value_or(defaultValue);
    } catch (...) {
        return defaultValue;
    }
}

bool SettingsStore::WriteSettingInt(const QString& section, const QString& name,
                                    int value) noexcept {
    try {
        // A QSettings object keeps the first error it meets for good, so each write gets its own
        // object and its status says whether this write reached the disk.
        QSettings writer(QSettings::NativeFormat, QSettings::UserScope, kOrganization);
        UseUserSettingsOnly(writer);
        writer.setValue(KeyOf(section, name), QString::number(value));
        writer.sync();
        return writer.status() == QSettings::NoError;
    } catch (...) {
        // Closing the main window must go on whatever happens here.
        return false;
    }
}
