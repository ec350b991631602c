/*
 * Defines fsync, fdatasync and the rename functions in the test program itself, so that calls
 * bound to these names arrive here first, are noted if a recording is active, and then go on to
 * the next definition. All state sits in one Recorder for the whole process, so recordings cannot
 * be nested or overlap. A FileCallRecording switches it on and off, and its queries read the list
 * of calls in the order they were made.
 */
#include "file_call_recorder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

struct Recorder {
    bool active = false;
    // True while the test's own action runs. Flushes and renames made by the action are then not
    // noted and do not start it again.
    bool inAction = false;
    std::function<void(const std::string&)> onFlush;
    std::vector<FileCall> calls;
};

Recorder& TheRecorder() {
    // Created on first use, so that a flush during static initialisation finds it ready.
    static Recorder recorder;
    return recorder;
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::string PathOfDescriptor(int fd) {
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink() does not end the text with a NUL, so the string is built from the returned
    // length.
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

void NoteFlush(int fd) {
    Recorder& recorder = TheRecorder();
    struct stat info {};
    // Flushes of folders are left out, since only regular files count. A descriptor that fstat()
    // refuses is ignored here and left to the C library's function to report.
    if (!recorder.active || recorder.inAction || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    const std::string path = PathOfDescriptor(fd);
    if (recorder.onFlush) {
        recorder.inAction = true;
        recorder.onFlush(path);
        recorder.inAction = false;
    }
    // Noted before the flush is carried out. Device and inode were read before the action ran, so
    // they name the flushed file even if the action changed what stands at a path.
    recorder.calls.push_back({FileCall::Kind::Flush, info.st_dev, info.st_ino, path});
}

void NoteRename(int folder, const char* from, int toFolder, const char* to) {
    Recorder& recorder = TheRecorder();
    struct stat info {};
    // Looked up before the rename, while the old name still exists. Links are not followed,
    // because a rename moves the link itself.
    if (!recorder.active || recorder.inAction ||
        fstatat(folder, from, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    std::string path = to;
    // A relative target is completed with the folder's path only when a folder descriptor was
    // given; with AT_FDCWD it stays as the caller wrote it.
    if (toFolder != AT_FDCWD && !path.starts_with('/')) {
        path = PathOfDescriptor(toFolder) + "/" + path;
    }
    recorder.calls.push_back({FileCall::Kind::Rename, info.st_dev, info.st_ino, path});
}

}  // namespace

// The C library's own entries, reached past these stand-ins.
extern "C" {

int fsync(int fd) {
    NoteFlush(fd);
    static const auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd) {
    NoteFlush(fd);
    static const auto next = Next<int (*)(int)>("fdatasync");
    return next(fd);
}

int rename(const char* from, const char* to) {
    NoteRename(AT_FDCWD, from, AT_FDCWD, to);
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    NoteRename(fromFolder, from, toFolder, to);
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    NoteRename(fromFolder, from, toFolder, to);
    static const auto next =
        Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return next(fromFolder, from, toFolder, to, flags);
}

}  // extern "C"

FileCallRecording::FileCallRecording(std::function<void(const std::string&)> onFlush) {
    Recorder& recorder = TheRecorder();
    // Calls are cleared at the start and not at the end, so each recording begins with an empty
    // list.
    recorder.calls.clear();
    recorder.onFlush = std::move(onFlush);
    recorder.active = true;
}

FileCallRecording::~FileCallRecording() {
    Recorder& recorder = TheRecorder();
    recorder.active = false;
    recorder.onFlush = {};
}

std::vector<FileCall> FileCallRecording::calls() const {
    return TheRecorder().calls;
}

// Also true when there was no rename, so a test has to check renames() as well.
bool FileCallRecording::everyRenamedFileWasFlushedFirst() const {
    const std::vector<FileCall>& calls = TheRecorder().calls;
    for (auto rename = calls.begin(); rename != calls.end(); ++rename) {
        if (rename->kind != FileCall::Kind::Rename) {
            continue;
        }
        // Searches only the calls before this rename, and compares device and inode instead of
        // paths, because the file was flushed under its old name and the rename is noted with the
        // new one.
        const bool flushed = std::any_of(calls.begin(), rename, [&rename](const FileCall& call) {
            return call.kind == FileCall::Kind::Flush && call.device == rename->device &&
                   call.inode == rename->inode;
        });
        if (!flushed) {
            return false;
        }
    }
    return true;
}

int FileCallRecording::renames() const {
    const std::vector<FileCall>& calls = TheRecorder().calls;
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const FileCall& call) {
        return call.kind == FileCall::Kind::Rename;
    }));
}
