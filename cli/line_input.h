#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Whether a stream is a terminal, where a person types the input and reads each answer.
bool IsTerminal(std::FILE* stream);

// Lines of a stream, without their line endings ("\n" or "\r\n"). A terminal is read line by
// line as it is typed; anything else in large blocks.
class LineReader {
public:
    LineReader(std::FILE* in, bool interactive);

    // The next line, valid until the next call; false at the end of the stream.
    bool Next(std::string_view& line) {
        // Most lines are whole in the buffer already: found here, without a call.
        const void* found =
            end_ > begin_ ? std::memchr(buffer_.get() + begin_, '\n', end_ - begin_) : nullptr;
        if (found == nullptr) {
            return NextAfterReading(line);
        }
        const auto newline =
            static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get());
        line = WithoutCarriageReturn(std::string_view(buffer_.get() + begin_, newline - begin_));
        begin_ = newline + 1;
        return true;
    }

private:
    static std::string_view WithoutCarriageReturn(std::string_view line) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return line;
    }

    // Next, once the buffer holds no whole line.
    bool NextAfterReading(std::string_view& line);
    bool ReadMore();

    std::FILE* in_;
    bool interactive_;
    bool atEnd_ = false;
    std::unique_ptr<char[]> buffer_;  // uninitialised, see OutputBuffer
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

inline constexpr std::string_view StandardInputArgument = "-";

// Feeds each input line to visit(number, text): the arguments in order, "-" standing for all
// lines of `in`; `in` alone when there are no arguments. Numbers count every line from 1,
// blank ones too, so that they are the line numbers of a file given on standard input.
template <typename Visit>
void ForEachInputLine(std::span<const std::string_view> arguments, std::FILE* in, bool interactive,
                      Visit&& visit) {
    std::size_t number = 0;
    const auto readAll = [&] {
        LineReader reader(in, interactive);
        std::string_view line;
        while (reader.Next(line)) {
            visit(++number, line);
        }
    };
    if (arguments.empty()) {
        readAll();
        return;
    }
    for (const std::string_view argument : arguments) {
        if (argument == StandardInputArgument) {
            readAll();
        } else {
            visit(++number, argument);
        }
    }
}
