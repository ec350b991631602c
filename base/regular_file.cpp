#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <random>
#include <tuple>
#include <utility>

namespace {

constexpr std::string_view kTemporaryInfix = ".saving.";
constexpr std::size_t kTemporarySuffixLength = 6;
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

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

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

// The regular file that a write to path reaches, following symbolic links.
struct Target {
    std::string folder;
    std::string name;
    bool exists = false;
    struct stat info {};

    std::string path() const { return folder == "/" ? "/" + name : folder + "/" + name; }
};

std::optional<Target> FindTarget(const std::string& path) {
    Target target;
    if (lstat(path.c_str(), &target.info) != 0) {
        if (errno != ENOENT) {
            return std::nullopt;
        }
        std::tie(target.folder, target.name) = SplitPath(path);
        return MakeFolders(target.folder) ? std::optional(target) : std::nullopt;
    }
    std::string resolved = path;
    if (S_ISLNK(target.info.st_mode)) {
        // A dangling link or a loop has no file to write to; the link is left as it is.
        const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                               &std::free);
        if (!real || stat(real.get(), &target.info) != 0) {
            return std::nullopt;
        }
        resolved = real.get();
    }
    if (!S_ISREG(target.info.st_mode) || access(resolved.c_str(), W_OK) != 0) {
        return std::nullopt;
    }
    target.exists = true;
    std::tie(target.folder, target.name) = SplitPath(resolved);
    return target;
}

struct TemporaryFile {
    int fd = -1;
    int error = 0;  // why it could not be created
    std::string name;
};

TemporaryFile CreateTemporaryFile(int folder, const Target& target) {
    static constexpr std::string_view kCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
    // A new file gets the mode any new file of the user gets; an existing one's mode is
    // copied onto it before it takes the file's place.
    const mode_t mode = target.exists ? 0600 : 0666;
    TemporaryFile temporary;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary.name = target.name;
        temporary.name += kTemporaryInfix;
        for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) {
            temporary.name += kCharacters[pick(entropy)];
        }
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

// Whatever stands at the file's name now may still be replaced: nothing, or a regular file.
bool MayReplace(int folder, const std::string& name) {
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(info.st_mode);
}

bool ReplaceThroughTemporaryFile(int folder, const Target& target, TemporaryFile& temporary,
                                 std::string_view content) {
    FileDescriptor file(temporary.fd);
    CopyOwnerAndMode(file.get(), target);
    const bool written = WriteAllAt(file.get(), content, 0) && fsync(file.get()) == 0;
    if (file.Close() && written && MayReplace(folder, target.name) &&
        renameat(folder, temporary.name.c_str(), folder, target.name.c_str()) == 0) {
        fsync(folder);
        return true;
    }
    unlinkat(folder, temporary.name.c_str(), 0);
    return false;
}

// For a folder where nothing may be created. The new text is written over the old one,
// padded with line breaks to the old length, then the file is cut to the new length: at every
// step the file reads as the old settings or the new ones.
bool RewriteInPlace(const Target& target, std::string_view content) {
    FileDescriptor file(
        open(target.path().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_dev != target.info.st_dev || info.st_ino != target.info.st_ino) {
        return false;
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
    return file.Close() && ok;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    // Only a regular file is opened at all, and never so that the open could wait: a FIFO
    // put in its place between the two checks is refused after a non-blocking open.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > maxBytes) {
        return std::nullopt;
    }
    std::string content(maxBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = read(file.get(), content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > maxBytes) {
        return std::nullopt;
    }
    content.resize(filled);
    return content;
}

std::optional<ReplacedFile> ReplaceRegularFile(const std::string& path, std::string_view content) {
    const std::optional<Target> target = FindTarget(path);
    if (!target) {
        return std::nullopt;
    }
    const FileDescriptor folder(
        open(target->folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!folder.valid()) {
        return std::nullopt;
    }
    TemporaryFile temporary = CreateTemporaryFile(folder.get(), *target);
    bool saved = false;
    if (temporary.fd >= 0) {
        saved = ReplaceThroughTemporaryFile(folder.get(), *target, temporary, content);
    } else if (target->exists && (temporary.error == EACCES || temporary.error == EPERM)) {
        saved = RewriteInPlace(*target, content);
    }
    if (!saved) {
        return std::nullopt;
    }
    return ReplacedFile{target->folder, target->name};
}

bool IsOwnTemporaryName(std::string_view candidate, std::string_view name) {
    if (!candidate.starts_with(name)) {
        return false;
    }
    candidate.remove_prefix(name.size());
    if (!candidate.starts_with(kTemporaryInfix)) {
        return false;
    }
    candidate.remove_prefix(kTemporaryInfix.size());
    if (candidate.size() != kTemporarySuffixLength) {
        return false;
    }
    for (const char c : candidate) {
        if (!IsLetterOrDigit(c)) {
            return false;
        }
    }
    return true;
}
