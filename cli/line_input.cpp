#include "line_input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The marks the reader finds, in the order of LineReader::markAt_.
constexpr std::array<char, 3> kMarkCharacters = {'\0', ':', '<'};

}  // namespace

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

LineMarks MarksOf(std::string_view line) {
    // Plain comparisons, which the compiler makes a few wide ones.
    bool nul = false;
    bool colon = false;
    bool angle = false;
    for (const char c : line) {
        nul |= c == '\0';
        colon |= c == ':';
        angle |= c == '<';
    }
    return {nul, colon, angle};
}

std::optional<std::size_t> NulColumn(std::string_view line) {
    if (const void* nul = std::memchr(line.data(), '\0', line.size())) {
        return static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()) + 1;
    }
    return std::nullopt;
}

std::string NulMessage(std::size_t column) {
    return "a NUL byte (\\x00) at column " + std::to_string(column) + ": no line of text holds one";
}

std::string TooLongMessage() {
    return "a line longer than " + std::to_string(MaxInputLine) +
           " bytes: no line of code or of a listing is so long";
}

LineReader::LineReader(std::FILE* in, bool interactive) : in_(in), interactive_(interactive) {}

bool LineReader::ReadMore() {
    if (atEnd_) {
        return false;
    }
    // Keep the unfinished line at the front and make room behind it.
    if (end_ == capacity_ && begin_ == 0) {
        const std::size_t grown = std::max(2 * capacity_, kBlockSize);
        auto larger = std::make_unique_for_overwrite<char[]>(grown + Padding);
        if (end_ > 0) {
            std::memcpy(larger.get(), buffer_.get(), end_);
        }
        buffer_ = std::move(larger);
        capacity_ = grown;
    } else {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        for (std::size_t& at : markAt_) {
            at -= begin_;
        }
        end_ -= begin_;
        begin_ = 0;
    }
    // Marks not found so far are searched for in what comes now.
    const std::size_t searched = end_;
    const auto findInNewText = [&] {
        for (std::size_t index = 0; index < markAt_.size(); ++index) {
            if (markAt_[index] == searched) {
                FindMark(index, searched);
            }
        }
        FindNextMark();
    };
    // The zeros after the text, wherever it ends now.
    const auto pad = [this] { std::memset(buffer_.get() + end_, 0, Padding); };
    errno = 0;
    if (interactive_) {
        // One line as it is typed: a block read would wait for a whole block.
        const int c = std::getc(in_);
        if (c == EOF) {
            atEnd_ = true;
            error_ = std::ferror(in_) != 0 ? (errno != 0 ? errno : EIO) : 0;
            pad();
            return false;
        }
        buffer_[end_++] = static_cast<char>(c);
        pad();
        findInNewText();
        return true;
    }
    const std::size_t read = std::fread(buffer_.get() + end_, 1, capacity_ - end_, in_);
    end_ += read;
    pad();
    findInNewText();
    if (read == 0) {
        atEnd_ = true;
        error_ = std::ferror(in_) != 0 ? (errno != 0 ? errno : EIO) : 0;
    }
    return read > 0;
}

void LineReader::FindMark(std::size_t index, std::size_t from) {
    const void* found = std::memchr(buffer_.get() + from, kMarkCharacters[index], end_ - from);
    markAt_[index] = found != nullptr
                         ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get())
                         : end_;
}

void LineReader::FindNextMark() {
    nextMark_ = std::min({markAt_[0], markAt_[1], markAt_[2]});
}

void LineReader::TakeMarksFound(std::size_t end, std::size_t next) {
    marks_ = {markAt_[0] < end, markAt_[1] < end, markAt_[2] < end};
    for (std::size_t index = 0; index < markAt_.size(); ++index) {
        if (markAt_[index] < next) {
            FindMark(index, next);
        }
    }
    FindNextMark();
}

bool LineReader::FindLineEnd(std::size_t from, std::size_t& end, std::size_t& next) const {
    const char* const buffer = buffer_.get();
    // The first CR, then an LF before it: each search ends at the line's end, whichever of
    // the two ends it.
    const void* found = std::memchr(buffer + from, '\r', end_ - from);
    const std::size_t carriageReturn =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer)
                         : end_;
    const void* lineFeed = std::memchr(buffer + from, '\n', carriageReturn - from);
    const std::size_t limit =
        lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer)
                            : end_;
    if (lineFeed == nullptr && found != nullptr) {
        end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer);
        next = end + 1;
        if (next < end_) {
            next += buffer[next] == '\n' ? 1 : 0;
            return true;
        }
        // The CR ends the buffer: whether an LF follows is not known yet. A terminal gets its
        // line now; the LF, if one comes, is left out then.
        return atEnd_ || interactive_;
    }
    if (lineFeed == nullptr) {
        return false;
    }
    end = limit;
    next = limit + 1;
    return true;
}

bool LineReader::NextAfterReading(std::string_view& line) {
    std::size_t end = 0;
    std::size_t next = 0;
    std::size_t searched = 0;  // how much past begin_ holds no line end
    bool found = false;
    if (passingLongLine_ && !PassLongLine()) {
        return false;
    }
    for (;;) {
        if (afterCarriageReturn_ && begin_ < end_) {
            afterCarriageReturn_ = false;
            begin_ += buffer_[begin_] == '\n' ? 1 : 0;
        }
        if (!afterCarriageReturn_ && begin_ < end_ && FindLineEnd(begin_ + searched, end, next)) {
            if (end - begin_ > MaxInputLine) {
                return TooLongLine(line);
            }
            found = true;
            break;
        }
        // A CR that ends the buffer is searched again once more has come.
        searched = end_ - begin_;
        if (searched > 0 && buffer_[end_ - 1] == '\r') {
            --searched;
        }
        if (searched > MaxInputLine) {
            return TooLongLine(line);
        }
        if (!ReadMore()) {
            break;
        }
    }
    if (!found) {
        if (begin_ == end_ || error_ != 0) {
            return false;
        }
        if (end_ - begin_ > MaxInputLine) {
            return TooLongLine(line);
        }
        // The last line has no line end.
        end = end_;
        next = end_;
    }
    afterCarriageReturn_ = end < end_ && buffer_[end] == '\r' && next == end + 1;
    line = std::string_view(buffer_.get() + begin_, end - begin_);
    TakeMarks(end, next);
    begin_ = next;
    FindNextCarriageReturn();
    if (atStart_) {
        atStart_ = false;
        if (line.starts_with(kByteOrderMark)) {
            line.remove_prefix(kByteOrderMark.size());
        }
    }
    return true;
}

bool LineReader::TooLongLine(std::string_view& line) {
    passingLongLine_ = true;
    atStart_ = false;
    marks_ = {};
    marks_.TooLong = true;
    line = {};
    return true;
}

bool LineReader::PassLongLine() {
    passingLongLine_ = false;
    for (;;) {
        const char* const text = buffer_.get();
        const char* const stop = text + end_;
        const char* const at =
            std::find_if(text + begin_, stop, [](char c) { return c == '\n' || c == '\r'; });
        if (at != stop) {
            const auto end = static_cast<std::size_t>(at - text);
            std::size_t next = end + 1;
            if (*at == '\r' && next < end_ && buffer_[next] == '\n') {
                ++next;
            }
            afterCarriageReturn_ = *at == '\r' && next == end + 1;
            begin_ = next;
            break;
        }
        // None of it is kept: the buffer reads the next block in the same room.
        begin_ = 0;
        end_ = 0;
        markAt_ = {};
        nextMark_ = 0;
        if (!ReadMore()) {
            if (error_ != 0) {
                return false;
            }
            break;
        }
    }
    // The marks found so far may stand in what was passed over.
    for (std::size_t index = 0; index < markAt_.size(); ++index) {
        if (markAt_[index] < begin_) {
            FindMark(index, begin_);
        }
    }
    FindNextMark();
    FindNextCarriageReturn();
    return true;
}
