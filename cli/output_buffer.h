#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

// Standard output collected in memory and written in large blocks: a listing of a ROM image
// is millions of short lines. When a person types the input, each line is written at once.
class OutputBuffer {
public:
    OutputBuffer(std::FILE* file, bool writeEachLine);
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Room for size characters at the end; Commit then says how many were written there.
    // Inline: it runs for every line, and nearly always finds the room.
    char* Reserve(std::size_t size) {
        if (used_ + size > capacity_) {
            MakeRoom(size);
        }
        return buffer_.get() + used_;
    }
    void Commit(std::size_t size) { used_ += size; }

    void Append(std::string_view text);
    void EndLine();
    // Commit for a whole line that ends in its own "\n".
    void CommitLine(std::size_t size);

    // Writes out what is collected; false once any write has failed. After a failure nothing
    // more is written, and what is collected is dropped.
    bool Flush();
    bool Failed() const { return failed_; }
    // The error number of the failed write (errno), 0 while none has failed.
    int Error() const { return error_; }

private:
    // Writes out what is collected, and makes the buffer larger if size still does not fit.
    void MakeRoom(std::size_t size);

    std::FILE* file_;
    bool writeEachLine_;
    bool failed_ = false;
    int error_ = 0;
    // Left uninitialised, so that only the pages written are ever touched: a short run stays
    // short.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};
