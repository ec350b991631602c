#include "file_writer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "temporary_files.h"

namespace {

constexpr int kTemporaryNameAttempts = 16;
// How often opening starts again where the file at the name was replaced while we waited for
// its lock.
constexpr int kOpenAttempts = 100;

FileIdentity IdentityOf(const FileStamp& stamp) {
    return {stamp.device, stamp.inode};
}

// Waits for the file's lock; where the file system has no locks, goes on without one.
bool Lock(int fd, int kind) {
    while (flock(fd, kind) != 0) {
        if (errno == EINTR) {
            continue;
        }
        return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
    }
    return true;
}

FileOutcome Failure(FileStatus status, int error = 0) {
    FileOutcome outcome;
    outcome.Status = status;
    outcome.Error = error;
    return outcome;
}

struct TemporaryFile {
    FileDescriptor fd;
    std::string name;
    int error = 0;
};

TemporaryFile CreateTemporaryFile(int folder, const std::string& name, mode_t mode) {
    TemporaryFile temporary;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary.name = TemporaryName(name);
        temporary.fd =
            FileDescriptor(openat(folder, temporary.name.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        temporary.error = temporary.fd.valid() ? 0 : errno;
        if (temporary.error != EEXIST) {
            break;
        }
    }
    return temporary;
}

// Gives the new file the old one's owner, where the process may (as root), and its mode: never
// wider than the old file's.
void CopyOwnerAndMode(int fd, const FileStamp& stamp, const struct stat& owner) {
    if (owner.st_uid != geteuid() || owner.st_gid != getegid()) {
        [[maybe_unused]] const int ignored = fchown(fd, owner.st_uid, owner.st_gid);
    }
    fchmod(fd, stamp.mode & 07777);
}

// Moves the temporary file to name where nothing stands there; false with EEXIST where
// something does.
bool MoveWhereNothingIs(int folder, const std::string& temporary, const std::string& name) {
#ifdef __linux__
    if (renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return false;
    }
#endif
    // A link made where nothing is fails where something is: then the name moves off.
    if (linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) {
        return false;
    }
    unlinkat(folder, temporary.c_str(), 0);
    return true;
}

bool IsNullDevice(const struct stat& info) {
    struct stat null {};
    return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           info.st_rdev == null.st_rdev;
}

FileOutcome WriteToNullDevice(const std::string& path, std::string_view content) {
    const FileDescriptor device(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!device.valid() || fstat(device.get(), &info) != 0) {
        return Failure(FileStatus::NotWritten, errno);
    }
    if (!IsNullDevice(info)) {
        return Failure(FileStatus::NotRegular);
    }
    if (!content.empty() && !WriteAllAt(device.get(), content.data(), content.size(), 0)) {
        return Failure(FileStatus::NotWritten, errno);
    }
    return {};
}

// A new file at path, in a folder that exists: fill writes its bytes into a file made beside
// it with mode (less the umask), which is flushed and takes the name only where nothing stands
// there by then (Kept where something does).
FileOutcome PlaceNewFile(const std::string& path, mode_t mode,
                         const std::function<bool(int fd)>& fill) {
    const auto [folderPath, name] = SplitPath(path);
    const FileDescriptor folder(open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return Failure(FileStatus::NotWritten, errno);
    }
    TemporaryFile temporary = CreateTemporaryFile(folder.get(), name, mode);
    if (!temporary.fd.valid()) {
        return Failure(FileStatus::NotWritten, temporary.error);
    }
    const bool written = fill(temporary.fd.get()) && FlushToDisk(temporary.fd.get());
    int error = errno;
    if (temporary.fd.Close() && written) {
        if (MoveWhereNothingIs(folder.get(), temporary.name, name)) {
            FlushToDisk(folder.get());
            return {};
        }
        error = errno;
    }
    unlinkat(folder.get(), temporary.name.c_str(), 0);
    return error == EEXIST ? Failure(FileStatus::Kept) : Failure(FileStatus::NotWritten, error);
}

}  // namespace

FileOutcome WriteNewFile(const std::string& path, std::string_view content) {
    RemoveLeftoverTemporaryFiles(SplitPath(path).first, SplitPath(path).second);
    FileOutcome outcome = PlaceNewFile(path, 0666, [content](int fd) {
        return WriteAllAt(fd, content.data(), content.size(), 0);
    });
    if (outcome.Status == FileStatus::Kept) {
        outcome.Status = FileStatus::Changed;  // what stands there now is not what was read
    }
    return outcome;
}

HeldFile HeldFile::Open(const std::string& path) {
    HeldFile held;
    held.path_ = path;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            held.outcome_ = Failure(
                errno == ENOENT || errno == ENOTDIR ? FileStatus::Missing : FileStatus::Unreadable,
                errno);
            return held;
        }
        // Only a regular file is opened at all, and never so that the open could wait: a FIFO
        // put in its place between the two looks is refused after a non-blocking open.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            held.outcome_ = Failure(FileStatus::NotRegular);
            return held;
        }
        const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                               &std::free);
        if (!real) {
            held.outcome_ = Failure(FileStatus::Unreadable, errno);
            return held;
        }
        std::tie(held.folder_, held.name_) = SplitPath(real.get());
        constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        held.fd_ = FileDescriptor(open(real.get(), O_RDWR | kFlags));
        held.writable_ = held.fd_.valid();
        if (!held.fd_.valid() && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
            held.fd_ = FileDescriptor(open(real.get(), O_RDONLY | kFlags));
        }
        if (!held.fd_.valid() || fstat(held.fd_.get(), &info) != 0) {
            held.outcome_ = Failure(FileStatus::Unreadable, errno);
            return held;
        }
        if (!S_ISREG(info.st_mode)) {
            held.outcome_ = Failure(FileStatus::NotRegular);
            return held;
        }
        if (!Lock(held.fd_.get(), LOCK_EX)) {
            held.outcome_ = Failure(FileStatus::Unreadable, errno);
            return held;
        }
        // While we waited, another run may have put a new file at the name: that one is the
        // file now.
        struct stat atName {};
        if (fstat(held.fd_.get(), &info) != 0 || stat(real.get(), &atName) != 0 ||
            atName.st_dev != info.st_dev || atName.st_ino != info.st_ino || info.st_nlink == 0) {
            held.fd_.Close();
            continue;
        }
        held.pending_ = {};
        if (HasPendingChange(IdentityOf(StampOf(info)))) {
            if (!held.writable_) {
                held.pending_.Status = PendingStatus::Stuck;
                held.pending_.Reason = std::strerror(EACCES);
                held.pending_.JournalPath = JournalPath(IdentityOf(StampOf(info)));
            } else {
                held.pending_ = PutBackPendingChange(held.fd_.get(), IdentityOf(StampOf(info)));
            }
            if (held.pending_.Status == PendingStatus::Stuck) {
                held.outcome_ = Failure(FileStatus::Stuck);
                return held;
            }
            fstat(held.fd_.get(), &info);
        }
        held.stamp_ = StampOf(info);
        RemoveLeftoverTemporaryFiles(held.folder_, held.name_);
        if (const std::string journals = JournalFolder(); !journals.empty()) {
            RemoveLeftoverTemporaryFiles(journals,
                                         SplitPath(JournalPath(IdentityOf(held.stamp_))).second);
        }
        held.outcome_ = {};
        return held;
    }
    held.outcome_ = Failure(FileStatus::Changed);
    return held;
}

bool HeldFile::Read(std::uint64_t offset, std::size_t count, std::string& bytes) const {
    bytes.resize(count);
    const std::int64_t got = ReadAllAt(fd_.get(), bytes.data(), count, offset);
    if (got < 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<std::size_t>(got));
    return true;
}

bool HeldFile::StillAsOpened(const std::vector<std::string>* before, const FileEdit& edit) const {
    struct stat info {};
    if (fstat(fd_.get(), &info) != 0 || !(StampOf(info) == stamp_)) {
        return false;
    }
    if (before == nullptr) {
        return true;
    }
    std::string now;
    for (std::size_t i = 0; i < edit.Writes.size() && i < before->size(); ++i) {
        if (!Read(edit.Writes[i].Offset, (*before)[i].size(), now) || now != (*before)[i]) {
            return false;
        }
    }
    return true;
}

FileOutcome HeldFile::Apply(const FileEdit& edit, const ApplyOptions& options,
                            const std::vector<std::string>* before) {
    if (!Held()) {
        return outcome_;
    }
    if (!writable_) {
        return Failure(FileStatus::NotWritten, EACCES);
    }
    struct stat info {};
    if (fstat(fd_.get(), &info) != 0) {
        return Failure(FileStatus::NotWritten, errno);
    }
    if (!options.InPlace && info.st_nlink == 1) {
        bool inPlaceInstead = false;
        FileOutcome replaced = Replace(edit, before, inPlaceInstead);
        if (!inPlaceInstead) {
            return replaced;
        }
    }
    return WriteInPlace(edit, before);
}

FileOutcome HeldFile::Replace(const FileEdit& edit, const std::vector<std::string>* before,
                              bool& inPlaceInstead) {
    const FileDescriptor folder(open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) {
        return Failure(FileStatus::NotWritten, errno);
    }
    TemporaryFile temporary = CreateTemporaryFile(folder.get(), name_, 0600);
    if (!temporary.fd.valid()) {
        inPlaceInstead =
            temporary.error == EACCES || temporary.error == EPERM || temporary.error == EROFS;
        return Failure(FileStatus::NotWritten, temporary.error);
    }
    const int fd = temporary.fd.get();
    struct stat owner {};
    fstat(fd_.get(), &owner);
    CopyOwnerAndMode(fd, stamp_, owner);
    // Held too, so that a run that opens the new file as soon as it takes the name waits until
    // this one is done with it.
    Lock(fd, LOCK_EX);
    const bool wholeFile = edit.Writes.size() == 1 && edit.Writes[0].Offset == 0 &&
                           edit.Writes[0].Bytes.size() == edit.NewSize;
    bool ok = wholeFile || CopyFileBytes(fd_.get(), 0, fd, 0, std::min(Size(), edit.NewSize));
    ok = ok && ResizeFile(fd, edit.NewSize);
    for (const FileWrite& write : edit.Writes) {
        ok = ok && WriteAllAt(fd, write.Bytes.data(), write.Bytes.size(), write.Offset);
    }
    ok = ok && FlushToDisk(fd);
    const auto removeTemporary = [&] { unlinkat(folder.get(), temporary.name.c_str(), 0); };
    if (!ok) {
        const int error = errno;
        removeTemporary();
        return Failure(FileStatus::NotWritten, error);
    }
    const char* from = temporary.name.c_str();
    const char* to = name_.c_str();
    bool exchanged = false;
#ifdef __linux__
    // The new file and the old one change places in one step; then the old one, taken out, is
    // checked: where anything changed it meanwhile, they change back.
    exchanged = renameat2(folder.get(), from, folder.get(), to, RENAME_EXCHANGE) == 0;
    if (!exchanged && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        const int error = errno;
        removeTemporary();
        return Failure(FileStatus::NotWritten, error);
    }
#endif
    if (exchanged) {
        struct stat out {};
        if (fstatat(folder.get(), from, &out, AT_SYMLINK_NOFOLLOW) != 0 ||
            out.st_dev != owner.st_dev || out.st_ino != owner.st_ino ||
            !StillAsOpened(before, edit)) {
            if (renameat2(folder.get(), from, folder.get(), to, RENAME_EXCHANGE) == 0) {
                removeTemporary();
            }
            return Failure(FileStatus::Changed);
        }
    } else {
        struct stat atName {};
        if (fstatat(folder.get(), to, &atName, AT_SYMLINK_NOFOLLOW) != 0 ||
            atName.st_dev != owner.st_dev || atName.st_ino != owner.st_ino ||
            !StillAsOpened(before, edit)) {
            removeTemporary();
            return Failure(FileStatus::Changed);
        }
        if (renameat(folder.get(), from, folder.get(), to) != 0) {
            const int error = errno;
            removeTemporary();
            return Failure(FileStatus::NotWritten, error);
        }
    }
    FlushToDisk(folder.get());
    if (exchanged) {
        removeTemporary();  // the old file
    }
    return {};
}

FileOutcome HeldFile::WriteInPlace(const FileEdit& edit, const std::vector<std::string>* before) {
    const FileIdentity identity = IdentityOf(stamp_);
    const JournalWrite journal =
        WriteUndoJournal(fd_.get(), identity, folder_ + "/" + name_, Size(), edit);
    if (!journal.Written) {
        FileOutcome outcome = Failure(FileStatus::NotWritten, journal.Error);
        outcome.JournalFailed = true;
        return outcome;
    }
    if (!StillAsOpened(before, edit)) {
        RemoveUndoJournal(journal.Path);
        return Failure(FileStatus::Changed);
    }
    const int fd = fd_.get();
    bool ok = edit.NewSize <= Size() || ResizeFile(fd, edit.NewSize);
    for (const FileWrite& write : edit.Writes) {
        ok = ok && WriteAllAt(fd, write.Bytes.data(), write.Bytes.size(), write.Offset);
    }
    ok = ok && (edit.NewSize >= Size() || ResizeFile(fd, edit.NewSize));
    ok = ok && FlushToDisk(fd);
    if (!ok) {
        const int error = errno;
        // Back to the old bytes at once; where even that fails, the journal stays for the
        // next run.
        PutBackPendingChange(fd, identity);
        return Failure(FileStatus::NotWritten, error);
    }
    RemoveUndoJournal(journal.Path);
    struct stat info {};
    if (fstat(fd, &info) == 0) {
        stamp_ = StampOf(info);
    }
    return {};
}

FileOutcome HeldFile::KeepCopy(const std::string& copyPath) const {
    const auto [folderPath, name] = SplitPath(copyPath);
    RemoveLeftoverTemporaryFiles(folderPath, name);
    struct stat info {};
    if (lstat(copyPath.c_str(), &info) == 0) {
        return Failure(stat(copyPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                           ? FileStatus::Kept
                           : FileStatus::NotRegular);
    }
    if (errno != ENOENT) {
        return Failure(FileStatus::NotWritten, errno);
    }
    // The image's mode, not what a new file gets: a private image has a private copy.
    FileOutcome outcome = PlaceNewFile(copyPath, 0600, [this](int fd) {
        return fchmod(fd, stamp_.mode & 0777) == 0 && CopyFileBytes(fd_.get(), 0, fd, 0, Size());
    });
    return outcome;
}

FileOutcome WriteWholeFile(const std::string& path, std::string_view content) {
    RemoveLeftoverTemporaryFiles(SplitPath(path).first, SplitPath(path).second);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return Failure(FileStatus::NotWritten, errno);
        }
        return WriteNewFile(path, content);
    }
    if (stat(path.c_str(), &info) == 0 && IsNullDevice(info)) {
        return WriteToNullDevice(path, content);
    }
    HeldFile file = HeldFile::Open(path);
    if (!file.Held()) {
        return file.Outcome();
    }
    return file.Apply(WholeFileEdit(content));
}

void PutBackCutShortChange(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !HasPendingChange(
            {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)})) {
        return;
    }
    const FileDescriptor file(open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return;
    }
    PutBackPendingChange(file.get(), {static_cast<std::uint64_t>(info.st_dev),
                                      static_cast<std::uint64_t>(info.st_ino)});
}

std::optional<std::string> CutShortChange(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    Lock(fd, LOCK_SH);
    const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev),
                                static_cast<std::uint64_t>(info.st_ino)};
    if (!HasPendingChange(identity)) {
        return std::nullopt;
    }
    return JournalPath(identity);
}
