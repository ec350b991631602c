#include "output_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Few writes even for a listing of millions of lines, and few pages: each page is touched for
// the first time at a cost (a page fault) whatever is written to it, and a short run such as
// encoding a file of assembler writes little more than one block.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;

}  // namespace

OutputBuffer::OutputBuffer(std::FILE* file, bool writeEachLine)
    : file_(file), writeEachLine_(writeEachLine) {}

OutputBuffer::~OutputBuffer() {
    Flush();
}

void OutputBuffer::MakeRoom(std::size_t size) {
    Flush();
    if (size > capacity_) {
        capacity_ = std::max(size, kBlockSize);
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
}

void OutputBuffer::Append(std::string_view text) {
    if (text.empty()) {
        return;  // a buffer not made yet has no place to copy nothing to
    }
    std::memcpy(Reserve(text.size()), text.data(), text.size());
    Commit(text.size());
}

void OutputBuffer::CommitLine(std::size_t size) {
    used_ += size;
    if (writeEachLine_) {
        Flush();
    }
}

void OutputBuffer::EndLine() {
    *Reserve(1) = '\n';
    Commit(1);
    if (writeEachLine_) {
        Flush();
    }
}

bool OutputBuffer::Flush() {
    if (failed_) {
        used_ = 0;
        return false;
    }
    errno = 0;
    failed_ = (used_ > 0 && std::fwrite(buffer_.get(), 1, used_, file_) != used_) ||
              std::fflush(file_) != 0;
    used_ = 0;
    if (failed_) {
        error_ = errno != 0 ? errno : EIO;
    }
    return !failed_;
}
