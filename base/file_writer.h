#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "file_edit.h"
#include "file_io.h"
#include "regular_file.h"
#include "undo_journal.h"

// The one way Korvane changes a file of the user's (an image, a backup, an output, the
// settings), so that a crash at any moment leaves the old file or the new one, whole:
//
// - Where the file can be replaced (a regular file with one name, in a folder we may write),
//   the change is made in a new file beside it: the old bytes copied by the kernel (a clone of
//   the blocks where the file system shares them, so that the cost is the bytes changed), the
//   new ones written into the copy, flushed, and swapped with the old file in one step.
// - Where it cannot (a read-only folder, a file with other hard links, or by the caller's
//   choice), the file is written in place under an undo journal (see undo_journal.h) that is on
//   the disk before the first byte changes. A change cut short is put back by the next open of
//   the file for a change, so that the file is then the old one again, whole.
//
// A file held for a change is locked (an advisory lock on the file itself) from the moment it is
// opened until it is closed, so that two Korvane runs take their turns and the second sees the
// first's bytes. Just before the switch, the file is checked again (its identity, size and
// modification time, and the bytes about to be replaced where the caller read them): a change
// that another program made meanwhile is never overwritten.

enum class FileStatus {
    Done,
    Missing,     // nothing stands at the path
    NotRegular,  // a FIFO, a folder, a device, a dangling link ...: never opened
    Unreadable,  // it cannot be opened or read (Error)
    Stuck,       // a change cut short before cannot be put back (Pending says why)
    Changed,     // something else changed it, or stands at its name, since it was read
    NotWritten,  // it, or a file beside it, or its journal, could not be written (Error)
    Kept,        // a copy that exists already is kept as it is
};

struct FileOutcome {
    FileStatus Status = FileStatus::Done;
    int Error = 0;
    bool JournalFailed = false;  // with NotWritten: the undo journal was what could not be written
};

struct ApplyOptions {
    // Writes in place under the journal where the file could have been replaced too.
    bool InPlace = false;
};

class HeldFile {
public:
    // Opens the regular file at path (or where a link at path leads), waiting for any other
    // Korvane run that changes it, and puts back a change to it that was cut short.
    static HeldFile Open(const std::string& path);

    HeldFile(HeldFile&&) = default;
    HeldFile& operator=(HeldFile&&) = default;

    // Done when the file is held; otherwise why it is not.
    const FileOutcome& Outcome() const { return outcome_; }
    bool Held() const { return outcome_.Status == FileStatus::Done; }
    // The change cut short that opening found: put back, or stuck.
    const PendingChange& Pending() const { return pending_; }

    std::uint64_t Size() const { return static_cast<std::uint64_t>(stamp_.size); }
    const FileStamp& Stamp() const { return stamp_; }
    int Descriptor() const { return fd_.get(); }

    // Up to count bytes at offset (fewer at the end of the file); false (errno) where the read
    // fails.
    bool Read(std::uint64_t offset, std::size_t count, std::string& bytes) const;

    // Makes edit, all of it or nothing. before, where given, holds for each write the bytes the
    // caller read there (those within the old size): the change is refused as Changed where the
    // file no longer holds them.
    FileOutcome Apply(const FileEdit& edit, const ApplyOptions& options = {},
                      const std::vector<std::string>* before = nullptr);

    // A copy of the file as it is now at copyPath, unless something stands there already: a
    // regular file there is Kept as it is, anything else is NotRegular. The copy has the file's
    // mode.
    FileOutcome KeepCopy(const std::string& copyPath) const;

private:
    HeldFile() = default;
    bool StillAsOpened(const std::vector<std::string>* before, const FileEdit& edit) const;
    FileOutcome Replace(const FileEdit& edit, const std::vector<std::string>* before,
                        bool& inPlaceInstead);
    FileOutcome WriteInPlace(const FileEdit& edit, const std::vector<std::string>* before);

    FileOutcome outcome_;
    PendingChange pending_;
    FileDescriptor fd_;
    bool writable_ = false;
    FileStamp stamp_;
    std::string path_;    // as the caller named it
    std::string folder_;  // where the file stands once links are followed
    std::string name_;
};

// Makes the file at path hold exactly content: a new file where nothing stands there (in a
// folder that exists), the regular file there (or where a link leads) changed as HeldFile does,
// or, for the null device, the bytes written and discarded.
FileOutcome WriteWholeFile(const std::string& path, std::string_view content);

// A new file at path, in a folder that exists, made whole beside it and moved there only where
// nothing stands at the name by then (Changed where something does).
FileOutcome WriteNewFile(const std::string& path, std::string_view content);

// Puts back a change to the file at path that was cut short, where no other run holds the file
// now; never waits.
void PutBackCutShortChange(const std::string& path);

// Waits for any Korvane run that is changing the file open at fd, then tells whether a change
// to it was cut short: the journal's path, or nothing.
std::optional<std::string> CutShortChange(int fd);
