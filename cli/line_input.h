#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli_io.h"

// Whether a stream is a terminal, where a person types the input and reads each answer.
bool IsTerminal(std::FILE* stream);

// The few characters that make a line more than an instruction: whether the line holds each.
struct LineMarks {
    bool Nul = false;    // no line of text holds one
    bool Colon = false;  // a label, or a listing's address column
    bool Angle = false;  // objdump's "<symbol>" mark
    // Longer than MaxInputLine: the line was passed over unread, and its text is empty.
    bool TooLong = false;
};

// The longest input line read; a longer one is refused (TooLongMessage), so that an endless
// line (a device, a file of no line ends) costs no more memory than this.
inline constexpr std::size_t MaxInputLine = std::size_t{1} << 20;

// "a line longer than ...", for a message.
std::string TooLongMessage();

// The marks of a line, one look at each character (the line reader finds them for many lines
// at once).
LineMarks MarksOf(std::string_view line);

// Lines of a stream, without their line ends: LF, CR LF and a CR alone (old Mac files) all end
// a line. A UTF-8 byte-order mark before the first line is left out. A terminal is read line
// by line as it is typed; anything else in large blocks.
class LineReader {
public:
    LineReader(std::FILE* in, bool interactive);

    // The next line, valid until the next call; false at the end of the stream, or when it
    // cannot be read (Error() then says why).
    bool Next(std::string_view& line) {
        // Most lines are whole in the buffer already: found here, without a call.
        const char* const begin = buffer_.get() + begin_;
        // An LF that ends this line stands before the next CR, or right after it: the search
        // stops there, so that a text of CR-only line ends is not searched to its end for each.
        const void* found =
            end_ > begin_ && !afterCarriageReturn_ && !passingLongLine_
                ? std::memchr(begin, '\n', std::min(end_, nextCarriageReturn_ + 2) - begin_)
                : nullptr;
        if (found == nullptr) {
            return NextAfterReading(line);
        }
        const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
        const std::size_t newline = begin_ + length;
        if (length > MaxInputLine) {
            return NextAfterReading(line);
        }
        if (nextCarriageReturn_ >= newline) {
            line = std::string_view(begin, length);  // the common line: no CR in it
            TakeMarks(newline, newline + 1);
            begin_ = newline + 1;
            return true;
        }
        if (nextCarriageReturn_ + 1 != newline) {
            return NextAfterReading(line);  // a CR alone ends this line
        }
        line = std::string_view(begin, length - 1);  // CR LF
        TakeMarks(newline, newline + 1);
        begin_ = newline + 1;
        FindNextCarriageReturn();
        return true;
    }

    // The marks of the line Next gave last.
    const LineMarks& Marks() const { return marks_; }

    // The zero bytes the buffer holds past its text (see Ahead).
    static constexpr std::size_t Padding = 16;

    // The buffered text from the start of the next line on, for a caller that finds the line's
    // end there itself, Padding zero bytes after it: the line is whole in it when a line feed
    // ends it. Empty where the next line is Next's alone to give: the first one (after which
    // a byte-order mark is left out), one after a CR, one not read yet.
    std::string_view Ahead() const {
        if (atStart_ || afterCarriageReturn_ || passingLongLine_) {
            return {};
        }
        return {buffer_.get() + begin_, end_ - begin_};
    }

    // Takes the next lines, whole in Ahead in its first bytes (their line feeds included), as
    // its caller has read them: lines that hold no CR, NUL, ':' or '<', whose marks are all
    // false and which the searches for them skip as they are.
    void Skip(std::size_t bytes) { begin_ += bytes; }

    // The error number (errno) of a failed read, 0 when none failed.
    int Error() const { return error_; }

private:
    // Next, for what the quick search leaves: a line not yet whole in the buffer, a CR alone,
    // the first line of the stream.
    bool NextAfterReading(std::string_view& line);
    // Gives a line longer than MaxInputLine as soon as it is seen to be one: empty, marked
    // TooLong. The rest of it is passed over when the next line is asked for (PassLongLine),
    // so that an endless line is refused at once, and read on in the same room.
    bool TooLongLine(std::string_view& line);
    // Passes over the rest of that line, a block at a time; false where a read failed.
    bool PassLongLine();
    bool ReadMore();
    // Where the line that starts at begin_ ends, searching from `from` on; false when the
    // buffer does not hold its end yet.
    bool FindLineEnd(std::size_t from, std::size_t& end, std::size_t& next) const;
    // Sets nextCarriageReturn_: one search for many lines, where a file holds no CR at all.
    void FindNextCarriageReturn() {
        const void* found =
            end_ > begin_ ? std::memchr(buffer_.get() + begin_, '\r', end_ - begin_) : nullptr;
        nextCarriageReturn_ =
            found != nullptr
                ? static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get())
                : end_;
    }

    // The marks of the line [begin_, end), which the next line starts after, at next: most
    // lines hold none, told by one comparison.
    void TakeMarks(std::size_t end, std::size_t next) {
        if (nextMark_ >= end) {
            marks_ = {};
            return;
        }
        TakeMarksFound(end, next);
    }
    void TakeMarksFound(std::size_t end, std::size_t next);
    // Searches for the mark at index from `from` on, and for no other.
    void FindMark(std::size_t index, std::size_t from);
    void FindNextMark();

    std::FILE* in_;
    bool interactive_;
    bool atEnd_ = false;
    bool atStart_ = true;
    // The last line ended in a CR: an LF right after it belongs to that line end.
    bool afterCarriageReturn_ = false;
    bool passingLongLine_ = false;  // the line at begin_ is the rest of one too long to read
    int error_ = 0;
    // Uninitialised (see OutputBuffer) but for the Padding zeros after end_.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;  // the text it has room for, the padding left out
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t nextCarriageReturn_ = 0;  // the first CR at or after begin_, or end_
    // Where each mark (NUL, ':', '<') is next, at or after begin_, or end_ when the buffer
    // holds none: one search for all the lines before it. nextMark_ is the first of them.
    std::array<std::size_t, 3> markAt_{};
    std::size_t nextMark_ = 0;
    LineMarks marks_;
};

inline constexpr std::string_view StandardInputArgument = "-";

// Where a line holds a NUL byte (counted from 1), which no line of text holds.
std::optional<std::size_t> NulColumn(std::string_view line);

// "a NUL byte at column 5", for a message.
std::string NulMessage(std::size_t column);

// Feeds each input line to visit(number, text, marks): the arguments in order, "-" standing for
// all lines of standard input; standard input alone when there are no arguments. Numbers count
// every line from 1, blank ones too, so that they are the line numbers of a file given on
// standard input. Stops once a write to standard output has failed. Reports a failed read and
// returns false.
//
// take(number, ahead) is offered the lines of standard input that are whole in the line
// reader's buffer first: it gets the buffered text from the next line's start on
// (LineReader::Ahead), number being that line's, and returns how many lines it has dealt with
// itself from there, and their bytes with their line feeds: lines that hold no CR, NUL, ':' or
// '<'. When it takes none, visit gets the next line.
struct TakenLines {
    std::size_t Lines = 0;
    std::size_t Bytes = 0;
};

template <typename Take, typename Visit>
bool ForEachInputLine(std::span<const std::string_view> arguments, const CliStreams& streams,
                      Take&& take, Visit&& visit) {
    std::size_t number = 0;
    const auto readAll = [&] {
        LineReader reader(streams.in, streams.interactive);
        std::string_view line;
        while (!streams.out->Failed()) {
            if (const TakenLines taken = take(number + 1, reader.Ahead()); taken.Lines != 0) {
                number += taken.Lines;
                reader.Skip(taken.Bytes);
                continue;
            }
            if (!reader.Next(line)) {
                break;
            }
            visit(++number, line, reader.Marks());
        }
        if (reader.Error() != 0) {
            Report(streams, "cannot read " + std::string(StandardInputName) + ": " +
                                ErrorText(reader.Error()));
            return false;
        }
        return true;
    };
    if (arguments.empty()) {
        return readAll();
    }
    for (const std::string_view argument : arguments) {
        if (streams.out->Failed()) {
            break;
        }
        if (argument == StandardInputArgument) {
            if (!readAll()) {
                return false;
            }
        } else {
            visit(++number, argument, MarksOf(argument));
        }
    }
    return true;
}

template <typename Visit>
bool ForEachInputLine(std::span<const std::string_view> arguments, const CliStreams& streams,
                      Visit&& visit) {
    return ForEachInputLine(
        arguments, streams, [](std::size_t, std::string_view) { return TakenLines{}; }, visit);
}
