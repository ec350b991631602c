#include "regular_file.h"

#include "temporary_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <utility>

namespace {

constexpr int kTemporaryNameAttempts = 16;
// An old file larger than this is cut at once instead of being padded first.
constexpr std::size_t kPaddingLimit = 64 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || close(fd) == 0;
    }

private:
    int fd_;
};

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Creates the folder and every missing folder above it, readable by the user only.
bool MakeFolders(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat info {};
        if (mkdir(part.c_str(), 0700) != 0 &&
            (errno != EEXIST || stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
    }
}

bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return true;
}

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.mode = info.st_mode;
    stamp.size = info.st_size;
    stamp.modifiedNanoseconds =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return stamp;
}

// What stands at a name, a link not followed; nothing when it cannot be told.
std::optional<FileStamp> StampAt(int folder, const char* name) {
    struct stat info {};
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return StampOf(info);
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return FileStamp{};
    }
    return std::nullopt;
}

// The regular file that a write to path reaches, following symbolic links.
struct Target {
    std::string folder;
    std::string name;
    bool exists = false;
    struct stat info {};
};

std::optional<Target> FindTarget(const std::string& path, const FileRead& read) {
    Target target;
    if (read.status == FileReadStatus::Missing) {
        std::tie(target.folder, target.name) = SplitPath(path);
        return MakeFolders(target.folder) ? std::optional(target) : std::nullopt;
    }
    // A dangling link or a loop has no file to write to; the link is left as it is.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real || stat(real.get(), &target.info) != 0 || !S_ISREG(target.info.st_mode) ||
        access(real.get(), W_OK) != 0) {
        return std::nullopt;
    }
    target.exists = true;
    std::tie(target.folder, target.name) = SplitPath(real.get());
    return target;
}

// Whether path, and the file it leads to, still are what was read.
bool StillAsRead(const std::string& path, int folder, const Target& target, const FileRead& read) {
    return StampAt(AT_FDCWD, path.c_str()) == read.atPath &&
           StampAt(folder, target.name.c_str()) == read.file;
}

struct TemporaryFile {
    int fd = -1;
    int error = 0;  // why it could not be created
    std::string name;
};

TemporaryFile CreateTemporaryFile(int folder, const Target& target) {
    // A new file gets the mode any new file of the user gets; an existing one's mode is
    // copied onto it before it takes the file's place.
    const mode_t mode = target.exists ? 0600 : 0666;
    TemporaryFile temporary;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary.name = TemporaryName(target.name);
        temporary.fd = openat(folder, temporary.name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        temporary.error = temporary.fd < 0 ? errno : 0;
        if (temporary.error != EEXIST) {
            break;
        }
    }
    return temporary;
}

void CopyOwnerAndMode(int fd, const Target& target) {
    if (!target.exists) {
        return;
    }
    if (target.info.st_uid != geteuid() || target.info.st_gid != getegid()) {
        // Only succeeds where the process may give files away (as root); otherwise the new
        // file belongs to whoever saved it, as with any editor that saves this way.
        [[maybe_unused]] const int ignored = fchown(fd, target.info.st_uid, target.info.st_gid);
    }
    fchmod(fd, target.info.st_mode & 07777);
}

ReplaceStatus ReplaceThroughTemporaryFile(const std::string& path, int folder, const Target& target,
                                          const FileRead& read, TemporaryFile& temporary,
                                          std::string_view content) {
    FileDescriptor file(temporary.fd);
    CopyOwnerAndMode(file.get(), target);
    // On disk before it takes the name: a crash just after the move must not leave an empty
    // or partial file where the old one was whole.
    const bool written = WriteAllAt(file.get(), content, 0) && fsync(file.get()) == 0;
    const int error = errno;
    ReplaceStatus status = ReplaceStatus::NotWritten;
    if (file.Close() && written) {
        if (!StillAsRead(path, folder, target, read)) {
            status = ReplaceStatus::Changed;
        } else if (renameat(folder, temporary.name.c_str(), folder, target.name.c_str()) == 0) {
            fsync(folder);
            return ReplaceStatus::Replaced;
        }
    }
    temporary.error = status == ReplaceStatus::Changed ? 0 : (written ? errno : error);
    unlinkat(folder, temporary.name.c_str(), 0);
    return status;
}

// For a folder where nothing may be created. The new text is written over the old one,
// padded with line breaks to the old length, then the file is cut to the new length: at every
// step the file reads as the old settings or the new ones.
ReplaceStatus RewriteInPlace(int folder, const Target& target, const FileRead& read,
                             std::string_view content) {
    FileDescriptor file(openat(folder, target.name.c_str(),
                               O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || fstat(file.get(), &info) != 0) {
        return ReplaceStatus::NotWritten;
    }
    if (StampOf(info) != read.file) {
        return ReplaceStatus::Changed;
    }
    const auto oldSize = static_cast<std::size_t>(info.st_size);
    std::string padded(content);
    if (oldSize > padded.size() && oldSize <= kPaddingLimit) {
        padded.append(oldSize - padded.size(), '\n');
    }
    bool ok = WriteAllAt(file.get(), padded, 0) && fsync(file.get()) == 0;
    if (ok && oldSize > content.size()) {
        ok = ftruncate(file.get(), static_cast<off_t>(content.size())) == 0 &&
             fsync(file.get()) == 0;
    }
    return file.Close() && ok ? ReplaceStatus::Replaced : ReplaceStatus::NotWritten;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, FileContent reading) {
    FileRead read;
    const std::optional<FileStamp> atPath = StampAt(AT_FDCWD, path.c_str());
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
    const std::optional<Target> target = FindTarget(path, read);
    if (!target) {
        outcome.error = errno;
        return outcome;
    }
    outcome.folder = target->folder;
    outcome.name = target->name;
    const FileDescriptor folder(
        open(target->folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!folder.valid()) {
        outcome.error = errno;
        return outcome;
    }
    if (!StillAsRead(path, folder.get(), *target, read)) {
        outcome.status = ReplaceStatus::Changed;
        return outcome;
    }
    TemporaryFile temporary = CreateTemporaryFile(folder.get(), *target);
    if (temporary.fd >= 0) {
        outcome.status =
            ReplaceThroughTemporaryFile(path, folder.get(), *target, read, temporary, content);
        outcome.error = temporary.error;
    } else if (target->exists && (temporary.error == EACCES || temporary.error == EPERM)) {
        outcome.status = RewriteInPlace(folder.get(), *target, read, content);
        outcome.error = outcome.status == ReplaceStatus::NotWritten ? errno : 0;
    } else {
        outcome.error = temporary.error;
    }
    return outcome;
}
