#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading and replacing one file of the user's in a folder that may hold anything: a FIFO, a
// socket, a device, a folder or a dangling link where the file should be. Nothing here waits on
// a lock or opens anything but a regular file, so no call can hang on what the folder holds.
// A symbolic link to a regular file is read and written through and stays a link.
//
// A file is only ever replaced by a new version of what was read from it: the caller reads it
// whole, makes the new text from it, and hands both back. Whatever is not exactly the file that
// was read (a file that could not be read whole, or anything put at its name since) is left as
// it is.

// Which file stood at a name when it was looked at, and in which state.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // the kind of file and its permissions
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

struct stat;

// The stamp of a file's status.
FileStamp StampOf(const struct stat& info);

enum class FileReadStatus {
    Read,        // the whole content is at hand
    Missing,     // nothing stands at the path
    NotRegular,  // a FIFO, a folder, a device, a dangling link ...: never opened
    Unreadable,  // a regular file that cannot be opened or read
    TooLarge,    // a regular file larger than the caller's limit
};

struct FileRead {
    FileReadStatus status = FileReadStatus::Missing;
    std::string content;  // the whole file, when read
    int error = 0;        // why it could not be read (errno), when it is unreadable
    FileStamp atPath;     // what stands at the path itself (a link, or the file)
    FileStamp file;       // the regular file a link leads to, or the file itself
};

// Whether ReadRegularFile reads the file's bytes, or only opens it as it would to read them (for
// a file that is replaced whole, whose old bytes nobody needs: content is then left empty).
enum class FileContent { Read, LeftOut };

// Reads the whole regular file at path, or a link to one, as long as it holds at most maxBytes.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes,
                         FileContent reading = FileContent::Read);

enum class ReplaceStatus {
    Replaced,
    NotRead,    // what was read is no file that may be replaced (see FileReadStatus)
    Changed,    // something else stands at the name now than when it was read
    NotWritten  // the file, a new file beside it or its journal could not be written (see error)
};

struct ReplaceOutcome {
    ReplaceStatus status = ReplaceStatus::NotWritten;
    int error = 0;
};

// Makes the file that read came from (at path, or where a link at path leads) hold exactly
// content, as the one writer of users' files does (file_writer.h): at every moment the old file
// or the new one, whole; it keeps its mode and, where the process may set it, its owner. Unless
// what stands at the name is still the file that was read, unchanged (or still nothing, where
// nothing was), it is left as it is. A missing file and its missing folders are created.
ReplaceOutcome ReplaceRegularFile(const std::string& path, const FileRead& read,
                                  std::string_view content);
