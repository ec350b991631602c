#include "file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

namespace {

constexpr std::size_t kCopyChunkBytes = std::size_t{1} << 20;
// The largest piece handed to one call, well under what read and write take at once.
constexpr std::uint64_t kLargestCall = std::uint64_t{1} << 30;

bool CopyThroughBuffer(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
                       std::uint64_t count) {
    std::vector<char> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(count, kCopyChunkBytes)));
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        const std::int64_t got = ReadAllAt(from, buffer.data(), want, fromOffset);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            errno = EIO;  // the file ended before the bytes to copy did
            return false;
        }
        const auto size = static_cast<std::size_t>(got);
        if (!WriteAllAt(to, buffer.data(), size, toOffset)) {
            return false;
        }
        fromOffset += size;
        toOffset += size;
        count -= size;
    }
    return true;
}

}  // namespace

bool FileDescriptor::Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || close(fd) == 0;
}

bool WriteAllAt(int fd, const char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, kLargestCall));
        const ssize_t written = pwrite(fd, data, piece, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

std::int64_t ReadAllAt(int fd, char* data, std::size_t size, std::uint64_t offset) {
    std::size_t filled = 0;
    while (filled < size) {
        const auto piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - filled, kLargestCall));
        const ssize_t got = pread(fd, data + filled, piece, static_cast<off_t>(offset + filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(filled);
}

bool CopyFileBytes(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
                   std::uint64_t count) {
#ifdef __linux__
    while (count > 0) {
        auto in = static_cast<off_t>(fromOffset);
        auto out = static_cast<off_t>(toOffset);
        const ssize_t copied = copy_file_range(
            from, &in, to, &out, static_cast<std::size_t>(std::min(count, kLargestCall)), 0);
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                           errno == EOPNOTSUPP || errno == EBADF)) {
            break;  // not between these files: the buffer copies the rest
        }
        if (copied < 0) {
            return false;
        }
        if (copied == 0) {
            errno = EIO;  // the file ended before the bytes to copy did
            return false;
        }
        fromOffset += static_cast<std::uint64_t>(copied);
        toOffset += static_cast<std::uint64_t>(copied);
        count -= static_cast<std::uint64_t>(copied);
    }
#endif
    return count == 0 || CopyThroughBuffer(from, fromOffset, to, toOffset, count);
}

bool FlushToDisk(int fd) {
    while (fsync(fd) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool ResizeFile(int fd, std::uint64_t size) {
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        errno = EFBIG;
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    const auto oldSize = static_cast<std::uint64_t>(info.st_size);
    if (size > oldSize) {
        const int error =
            posix_fallocate(fd, static_cast<off_t>(oldSize), static_cast<off_t>(size - oldSize));
        if (error == 0) {
            return true;
        }
        if (error != EOPNOTSUPP && error != EINVAL && error != ENOSYS) {
            errno = error;
            return false;
        }
    }
    while (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool MakeFolders(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat info {};
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            errno = S_ISDIR(info.st_mode) ? errno : ENOTDIR;
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
    }
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::int64_t ModifiedNanoseconds(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}
