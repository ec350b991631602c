/*
 * Reads source operands whole into memory, cuts them into numbered lines and prints errors against
 * those lines. ReadRoutineSources fills the texts first; RoutineLines then returns views into
 * them, so the vector of sources must outlive the lines and stay unchanged while they are used.
 * Reading stops at the first operand that fails, after reporting it.
 */
#include "routine_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "message_text.h"

namespace {

constexpr std::size_t kMaxSourceBytes = std::size_t{256} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole of a stream; false, with the reason in error, when a read fails.
bool ReadAll(std::FILE* file, std::string& text, int& error) {
    // A regular file says its size (one under /proc says 0): room for all of it at once.
    if (struct stat status{};
        fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        // The reserve is capped, so a huge file does not claim its full size before the limit
        // below refuses it.
        text.reserve(std::min(static_cast<std::size_t>(status.st_size), kMaxSourceBytes) + 1);
    }
    char block[1 << 16];
    for (;;) {
        const std::size_t count = std::fread(block, 1, sizeof block, file);
        text.append(block, count);
        // Checked after each block, so the text passes the limit by at most one block of 64 KiB
        // before the read fails.
        if (text.size() > kMaxSourceBytes) {
            error = EFBIG;
            return false;
        }
        // fread returns a short count only at the end or on an error; ferror tells which.
        if (count < sizeof block) {
            if (std::ferror(file) != 0) {
                error = errno != 0 ? errno : EIO;
                return false;
            }
            return true;
        }
    }
}

bool ReadSource(std::string_view operand, const CliStreams& streams, RoutineSource& source) {
    int error = 0;
    if (operand == "-") {
        source.Name = std::string(StandardInputName);
        if (!ReadAll(streams.in, source.Text, error)) {
            Report(streams, "cannot read " + source.Name + ": " + ErrorText(error));
            return false;
        }
        return true;
    }
    source.Name = std::string(operand);
    // Cleared so that a reason left by an earlier call is not reported for this file.
    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(source.Name.c_str(), "rb"));
    if (!file) {
        Report(streams, "cannot read " + QuoteText(operand) + ": " + ErrorText(errno));
        return false;
    }
    if (!ReadAll(file.get(), source.Text, error)) {
        Report(streams, "cannot read " + QuoteText(operand) + ": " + ErrorText(error));
        return false;
    }
    return true;
}

}  // namespace

bool ReadRoutineSources(std::span<const std::string_view> operands, const CliStreams& streams,
                        std::vector<RoutineSource>& sources) {
    sources.resize(operands.size());
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (!ReadSource(operands[i], streams, sources[i])) {
            return false;
        }
    }
    return true;
}

std::vector<RoutineSourceLine> RoutineLines(const std::vector<RoutineSource>& sources) {
    std::vector<RoutineSourceLine> lines;
    for (const RoutineSource& source : sources) {
        std::string_view text = source.Text;
        // Done for each source, since any of the joined files may begin with its own mark.
        if (text.starts_with(kByteOrderMark)) {
            text.remove_prefix(kByteOrderMark.size());
        }
        lines.reserve(lines.size() +
                      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
        std::size_t number = 1;
        while (!text.empty()) {
            // LF, CR LF or CR alone: the LF found first (memchr), then a CR before it.
            const std::size_t newline = text.find('\n');
            // With no LF, the search for CR covers the whole rest. In "a\r\nb" the LF is at 2 and
            // the CR at 1, so the line is "a" and the next starts at 3; in "a\rb" it starts at 2.
            const std::size_t end = std::min(newline, text.substr(0, newline).find('\r'));
            lines.push_back({source.Name, number++, text.substr(0, end)});
            // The last line has no line end. A text that does end in one gives no extra empty
            // line.
            if (end == std::string_view::npos) {
                break;
            }
            const std::size_t next = text.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
            text.remove_prefix(next);
        }
    }
    return lines;
}

void ReportRoutineError(const CliStreams& streams, std::string_view file, std::size_t line,
                        std::string_view message) {
    // Flushed first so that the results and the error appear in the order they arose when both go
    // to one terminal.
    streams.out->Flush();
    std::string text(file);
    text.append(":").append(std::to_string(line)).append(": ").append(message);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), streams.err);
    std::fflush(streams.err);
}
