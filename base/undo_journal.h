#pragma once

#include <cstdint>
#include <string>

#include "file_edit.h"

// The undo journal of a change made to a file in place: the old bytes of every range about to
// change (and of a tail about to be cut off), the file's identity and its old and new sizes,
// kept in the user's state folder ($XDG_STATE_HOME/korvane, or ~/.local/state/korvane) and on
// the disk before the file's first byte changes, removed once the file is flushed. A journal
// found later belongs to a change that was cut short: putting its old bytes back makes the file
// the old one again, whole.

struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The folder the journals are kept in; empty where the user has no home to name one.
std::string JournalFolder();

// Where the journal of a change to the file with this identity stands (in JournalFolder()).
std::string JournalPath(const FileIdentity& file);

struct JournalWrite {
    bool Written = false;
    int Error = 0;  // why it could not be written
    std::string Path;
};

// Writes the journal of edit, about to be made to the file open at fd (which holds oldSize
// bytes and is known to the user as path), and flushes it and its folder to the disk.
JournalWrite WriteUndoJournal(int fd, const FileIdentity& file, const std::string& path,
                              std::uint64_t oldSize, const FileEdit& edit);

// Removes a journal once its change is on the disk; false (errno) where it stays.
bool RemoveUndoJournal(const std::string& journalPath);

enum class PendingStatus {
    None,     // no change to the file was cut short
    PutBack,  // one was, and its old bytes are back in the file, flushed; the journal is gone
    Stuck,    // one was, and its old bytes cannot be put back (Reason says why)
};

struct PendingChange {
    PendingStatus Status = PendingStatus::None;
    std::string Reason;
    std::string JournalPath;
    std::string FilePath;  // the file as the journal names it
};

// Whether the file with this identity has a journal of a change that was cut short (the
// caller holds the file's lock, so that no change is under way), without touching either.
bool HasPendingChange(const FileIdentity& file);

// Puts back the old bytes of a change to the file open for writing at fd that was cut short,
// where its journal is whole and the file holds in each of its ranges only the old or the new
// bytes; otherwise nothing is written.
PendingChange PutBackPendingChange(int fd, const FileIdentity& file);
