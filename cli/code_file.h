#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The file of code: a regular file, a device, a FIFO, or standard input for "-".
class CodeFile {
public:
    CodeFile(std::string_view name, std::FILE* standardInput);
    ~CodeFile();
    CodeFile(const CodeFile&) = delete;
    CodeFile& operator=(const CodeFile&) = delete;

    std::FILE* File() const { return file_; }
    // Why the file is not open, in a message's words ("cannot read 'x': ..."), where it is not.
    std::string OpenProblem() const;
    const std::string& Name() const { return name_; }
    // The size where the file tells it; 0 where only reading to the end tells.
    std::uint64_t Size() const { return size_; }
    // A character device, such as /dev/zero or a terminal: its end cannot be known.
    bool Device() const { return device_; }

    // Moves to offset; false when the file ends before it (read then tells how far it got).
    bool Skip(std::uint64_t offset, std::uint64_t& read);

    // Reads the rest of the file into bytes, but no more than limit bytes: a file with more
    // gives limit + 1 of them. False when a read fails (errno tells why).
    bool ReadAll(std::vector<unsigned char>& bytes, std::uint64_t limit);

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    bool regular_ = false;
    bool device_ = false;
    int error_ = 0;
    std::string cutShortJournal_;  // where a patch of the file was cut short: its journal
    std::string name_;
    std::uint64_t size_ = 0;
};
