// The settings kept in QARN.conf in the user's config folder.
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <cstring>
#include <string_view>

#include "file_writer.h"
#include "regular_file.h"
#include "settings_store.h"

namespace {

constexpr std::string_view kFileName = "/QARN.conf";
// Far more than the two settings take; a larger file is not one the program wrote, and is
// neither read nor replaced.
constexpr std::size_t kLargestFile = 64 * 1024;

QString ReasonNotRead(const FileRead& read) {
    switch (read.status) {
        case FileReadStatus::NotRegular:
            return QStringLiteral("it is not a regular file");
        case FileReadStatus::TooLarge:
            return QStringLiteral("it is larger than %1 KiB").arg(kLargestFile / 1024);
        case FileReadStatus::Unreadable:
            return QStringLiteral("it cannot be read (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(read.error)));
        default:
            return {};
    }
}

// Only the values of plain names are written; the program sets no others.
std::map<SettingKey, std::string> PlainValues(const std::map<SettingKey, std::string>& written) {
    std::map<SettingKey, std::string> values;
    for (const auto& [key, value] : written) {
        if (IsPlainWord(key.section) && IsPlainWord(key.name)) {
            values.insert({key, value});
        }
    }
    return values;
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
        // A save cut short in a folder where the file was written in place: its old text back.
        PutBackCutShortChange(location_);
        const FileRead read = ReadRegularFile(location_, kLargestFile);
        if (read.status == FileReadStatus::Read) {
            stored_ = ReadSettingsText(read.content);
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
        // The file as it stands now, so that what was changed in it since the start stays too.
        const FileRead read = ReadRegularFile(location_, kLargestFile);
        if (read.status != FileReadStatus::Read && read.status != FileReadStatus::Missing) {
            reportNotSaved(ReasonNotRead(read));
            return false;
        }
        const std::optional<std::string> text =
            EditSettingsText(read.content, PlainValues(written_));
        if (!text) {
            reportNotSaved(QStringLiteral("the values cannot be set without changing other lines"));
            return false;
        }
        if (*text == read.content) {
            return true;  // nothing to change
        }
        const ReplaceOutcome saved = ReplaceRegularFile(location_, read, *text);
        switch (saved.status) {
            case ReplaceStatus::Replaced:
                return true;
            case ReplaceStatus::Changed:
                reportNotSaved(QStringLiteral("something else was put in its place while saving"));
                return false;
            default:
                reportNotSaved(QStringLiteral("it cannot be written (%1)")
                                   .arg(QString::fromLocal8Bit(std::strerror(saved.error))));
                return false;
        }
    } catch (...) {
        // Closing the main window must go on whatever happens here.
        return false;
    }
}

void SettingsStore::reportNotSaved(const QString& reason) noexcept {
    if (reported_) {
        return;
    }
    reported_ = true;
    qWarning("The settings are not saved, and %s is left as it is: %s", location_.c_str(),
             qPrintable(reason));
}
