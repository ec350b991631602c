#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <ctime>
#include <vector>

#include <sys/types.h>

// Files and folders as the settings tests set them up and look at them, and the cases that the
// store's tests and the main window's close tests share.

bool WriteFile(const QString& path, const QByteArray& content);
QByteArray ReadFile(const QString& path);
bool MakeFifo(const QString& path);
bool MakeLink(const QString& target, const QString& path);
void SetModificationTime(const QString& path, std::time_t time);
mode_t ModeOf(const QString& path);

// Each entry of a folder as "name kind" (f file, d folder, l link, p FIFO, s socket, c device).
QStringList KindsIn(const QString& folder);
// The bytes of each regular file in a folder, by name.
QMap<QString, QByteArray> ContentsIn(const QString& folder);

// Drops, for the whole process, the capabilities that let root read and write past files'
// modes; a process that is not root has none to drop.
void GiveUpFileOverrides();

// Counts the warnings the program writes to standard error while it lives.
class WarningCounter {
public:
    WarningCounter();
    WarningCounter(const WarningCounter&) = delete;
    WarningCounter& operator=(const WarningCounter&) = delete;
    ~WarningCounter();
    int count() const;
    QStringList messages() const;
};

// A settings file before a save that sets Theme to 5 and Tab to 6, and the file after it.
struct SavedFileCase {
    const char* name;
    QByteArray before;
    QByteArray after;
};
const std::vector<SavedFileCase>& SavedFileCases();

// A settings file that the store cannot read whole, made in configFolder (a linked file lives
// in otherFolder); what stands there must stay as it is.
struct UnreadableFileCase {
    const char* name;
    const char* setup;
};
const std::vector<UnreadableFileCase>& UnreadableFileCases();
// Makes the case; false when it cannot be made here.
bool MakeUnreadableFile(const char* setup, const QString& configFolder, const QString& otherFolder);
// What the case made read-only again writable, so the folders can be removed.
void UndoUnreadableFile(const QString& configFolder);

// Files beside the settings file that look like a save's leftovers, or not; each is made old
// (untouched for an hour) unless it is fresh.
struct LeftoverCase {
    QString name;
    QByteArray content;
    bool fresh = false;
    bool otherUsers = false;  // belongs to another user (only where the tests run as root)
    bool removed = false;
};
std::vector<LeftoverCase> LeftoverCases();
// Makes the leftover; false when it cannot be made here.
bool MakeLeftover(const QString& folder, const LeftoverCase& leftover);
