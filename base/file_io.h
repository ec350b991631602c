#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// The system calls that the readers and writers of users' files share, each retried where a
// signal cuts it short and carried on where it did only part of the work.

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // False where closing reports an error (a write the system could not finish).
    bool Close();

private:
    int fd_ = -1;
};

// Writes all of size bytes at offset; false (errno says why) where the system takes no more.
bool WriteAllAt(int fd, const char* data, std::size_t size, std::uint64_t offset);

// Reads up to size bytes at offset into data; how many were read, fewer at the file's end, or
// -1 where a read fails (errno says why).
std::int64_t ReadAllAt(int fd, char* data, std::size_t size, std::uint64_t offset);

// Copies count bytes of from, at fromOffset, into to at toOffset: by the kernel where it can
// (a clone of the blocks on file systems that share them), else through a buffer of bounded
// size. False (errno says why) where a read or a write fails or from ends first.
bool CopyFileBytes(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
                   std::uint64_t count);

// Flushes a file's data and size, or a folder's names, to the disk.
bool FlushToDisk(int fd);

// Makes the file size bytes long, the bytes up to that size taken on the disk now where the
// file system can (so that a full disk is told before anything is written), zeros past the old
// end.
bool ResizeFile(int fd, std::uint64_t size);

// Creates the folder and every missing folder above it, for the user only; false (errno says
// why, ENOTDIR where something else stands in the way) where it cannot.
bool MakeFolders(const std::string& folder);

// The folder and the name of a path: "a/b" gives "a" and "b", "b" gives "." and "b".
std::pair<std::string, std::string> SplitPath(const std::string& path);

// The modification time of a file's status, in nanoseconds.
std::int64_t ModifiedNanoseconds(const struct stat& info);
