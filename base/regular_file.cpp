/*
 * Reads a regular file together with stamps of what stood at its path, and later replaces it only
 * where those stamps still hold. ReadRegularFile fills a FileRead with the stamp of the path
 * itself and that of the file opened through it. The caller hands the same FileRead to
 * ReplaceRegularFile, which for an existing file compares both with what is there now before it
 * writes. A FileRead whose status is neither Read nor Missing is turned down.
 */
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_io.h"
#include "file_writer.h"

namespace {

// What stands at a name, a link not followed; nothing when it cannot be told.
std::optional<FileStamp> StampAt(const char* path) {
    struct stat info {};
    if (lstat(path, &info) == 0) {
        return StampOf(info);
    }
    // ENOTDIR counts as nothing there, since a path that runs through a plain file names nothing.
    // For other failures errno is left as lstat set it, and the caller must read it before another
    // call changes it.
    if (errno == ENOENT || errno == ENOTDIR) {
        return FileStamp{};
    }
    return std::nullopt;
}

ReplaceStatus StatusOf(const FileOutcome& outcome) {
    switch (outcome.Status) {
        case FileStatus::Done:
            return ReplaceStatus::Replaced;
        case FileStatus::Changed:
            return ReplaceStatus::Changed;
        case FileStatus::Missing:
        case FileStatus::NotRegular:
            return ReplaceStatus::Changed;  // something other than what was read is there
        default:
            return ReplaceStatus::NotWritten;
    }
}

}  // namespace

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.mode = info.st_mode;
    stamp.size = info.st_size;
    stamp.modifiedNanoseconds = ModifiedNanoseconds(info);
    return stamp;
}

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, FileContent reading) {
    FileRead read;
    const std::optional<FileStamp> atPath = StampAt(path.c_str());
    if (!atPath) {
        read.status = FileReadStatus::Unreadable;
        read.error = errno;
        return read;
    }
    if (!atPath->exists) {
        read.status = FileReadStatus::Missing;
        return read;
    }
    read.atPath = *atPath;
    // Only a regular file is opened at all, and never so that the open could wait: a FIFO
    // put in its place between the two checks is refused after a non-blocking open.
    struct stat info {};
    // The status is set ahead of the checks here and below, so that an early return already
    // carries the right one. A dangling link has a stamp from lstat but fails stat, and so comes
    // back as NotRegular.
    read.status = FileReadStatus::NotRegular;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return read;
    }
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid() || fstat(file.get(), &info) != 0) {
        read.status = FileReadStatus::Unreadable;
        read.error = errno;
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        return read;
    }
    read.file = StampOf(info);
    read.status = FileReadStatus::TooLarge;
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        return read;
    }
    if (reading == FileContent::LeftOut) {
        read.status = FileReadStatus::Read;
        return read;
    }
    // One byte more than the limit tells a file that grew after fstat: with maxBytes 10 the buffer
    // holds 11, and an eleventh byte leaves the status at TooLarge. A file that shrank ends the
    // loop with a read of 0 bytes and is cut to what came.
    std::string content(maxBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            read.status = FileReadStatus::Unreadable;
            read.error = errno;
            return read;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > maxBytes) {
        return read;
    }
    content.resize(filled);
    read.content = std::move(content);
    read.status = FileReadStatus::Read;
    return read;
}

ReplaceOutcome ReplaceRegularFile(const std::string& path, const FileRead& read,
                                  std::string_view content) {
    ReplaceOutcome outcome;
    if (read.status != FileReadStatus::Read && read.status != FileReadStatus::Missing) {
        outcome.status = ReplaceStatus::NotRead;
        return outcome;
    }
    if (read.status == FileReadStatus::Missing) {
        const std::string folder = SplitPath(path).first;
        if (!MakeFolders(folder)) {
            outcome.error = errno;
            return outcome;
        }
        const FileOutcome written = WriteNewFile(path, content);
        outcome.status = StatusOf(written);
        outcome.error = written.Error;
        return outcome;
    }
    HeldFile file = HeldFile::Open(path);
    if (!file.Held()) {
        outcome.status = StatusOf(file.Outcome());
        outcome.error = file.Outcome().Error;
        return outcome;
    }
    // The file's stamp shows a new size, time or mode, the path's stamp a link that was replaced.
    // A path that cannot be told gives no value, which differs from any stamp and so counts as
    // Changed.
    if (!(file.Stamp() == read.file) || StampAt(path.c_str()) != read.atPath) {
        outcome.status = ReplaceStatus::Changed;
        return outcome;
    }
    const FileOutcome written = file.Apply(WholeFileEdit(content));
    outcome.status = StatusOf(written);
    outcome.error = written.Error;
    return outcome;
}
