#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// Stands in for the C library's fsync and rename calls within a test program: while recording,
// each flush and each rename is noted with the file it concerns, and a test may act at the
// moment a file is flushed (put something else where the file is about to go, for example).
// Outside a recording the calls go straight through.

struct FileCall {
    enum class Kind { Flush, Rename };
    Kind kind;
    dev_t device;
    ino_t inode;
    std::string path;  // the flushed file, or where a rename moves the file to
};

class FileCallRecording {
public:
    // onFlush runs before each flush with the flushed file's path.
    explicit FileCallRecording(std::function<void(const std::string&)> onFlush = {});
    FileCallRecording(const FileCallRecording&) = delete;
    FileCallRecording& operator=(const FileCallRecording&) = delete;
    ~FileCallRecording();

    std::vector<FileCall> calls() const;

    // Every file that was renamed was flushed before the rename.
    bool everyRenamedFileWasFlushedFirst() const;
    int renames() const;
};
