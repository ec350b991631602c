#include "line_input.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;

}  // namespace

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

LineReader::LineReader(std::FILE* in, bool interactive) : in_(in), interactive_(interactive) {}

bool LineReader::ReadMore() {
    if (atEnd_) {
        return false;
    }
    // Keep the unfinished line at the front and make room behind it.
    if (end_ == capacity_ && begin_ == 0) {
        const std::size_t grown = std::max(2 * capacity_, kBlockSize);
        auto larger = std::make_unique_for_overwrite<char[]>(grown);
        if (end_ > 0) {
            std::memcpy(larger.get(), buffer_.get(), end_);
        }
        buffer_ = std::move(larger);
        capacity_ = grown;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (interactive_) {
        // One line as it is typed: a block read would wait for a whole block.
        const int c = std::getc(in_);
        if (c == EOF) {
            atEnd_ = true;
            return false;
        }
        buffer_[end_++] = static_cast<char>(c);
        return true;
    }
    const std::size_t read = std::fread(buffer_.get() + end_, 1, capacity_ - end_, in_);
    end_ += read;
    if (read == 0) {
        atEnd_ = true;
    }
    return read > 0;
}

bool LineReader::NextAfterReading(std::string_view& line) {
    // All that is in the buffer has been searched.
    for (;;) {
        const std::size_t searched = end_ - begin_;
        if (!ReadMore()) {
            break;
        }
        if (const void* found = std::memchr(buffer_.get() + searched, '\n', end_ - searched)) {
            const auto newline =
                static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get());
            line =
                WithoutCarriageReturn(std::string_view(buffer_.get() + begin_, newline - begin_));
            begin_ = newline + 1;
            return true;
        }
    }
    if (begin_ == end_) {
        return false;
    }
    // The last line has no line ending.
    line = WithoutCarriageReturn(std::string_view(buffer_.get() + begin_, end_ - begin_));
    begin_ = end_;
    return true;
}
