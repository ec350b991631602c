/*
 * Loads the sources of a routine into memory, hands them on as views, and prints the errors that
 * come back. ReadRoutineSources fills one entry for each operand, in order, and stops at the first
 * that cannot be read. RoutineTexts then makes views into those entries, so the vector has to stay
 * alive and unchanged while the views are in use.
 */
#include "routine_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "message_text.h"

namespace {

// 256 MiB, for each source by itself; a longer one fails with EFBIG.
constexpr std::size_t kMaxSourceBytes = std::size_t{256} << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole of a stream; false, with the reason in error, when a read fails.
bool ReadAll(std::FILE* file, SourceText& text, int& error) {
    // A regular file says its size (one under /proc says 0): room for all of it at once.
    std::size_t size = 0;
    if (struct stat status{};
        fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        // No more than a hint for the first allocation: a file that grows meanwhile is still read
        // to its end.
        size = static_cast<std::size_t>(status.st_size);
    }
    return text.ReadAll(file, size, kMaxSourceBytes, error);
}

bool ReadSource(std::string_view operand, const CliStreams& streams, RoutineSource& source) {
    int error = 0;
    // The caller's stream is read but not closed here, unlike a file opened below, which
    // FileCloser closes on each return.
    if (operand == "-") {
        source.Name = std::string(StandardInputName);
        if (!ReadAll(streams.in, source.Text, error)) {
            Report(streams, "cannot read " + source.Name + ": " + ErrorText(error));
            return false;
        }
        return true;
    }
    source.Name = std::string(operand);
    // Cleared so that an old value is not reported as the cause; SourceText::ReadAll gives EIO
    // when errno is still 0 after a failed read.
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
    // The vector should come in empty: resize keeps entries that are there, and
    // SourceText::ReadAll appends to the text it holds.
    sources.resize(operands.size());
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (!ReadSource(operands[i], streams, sources[i])) {
            return false;
        }
    }
    return true;
}

std::vector<RoutineSourceText> RoutineTexts(const std::vector<RoutineSource>& sources) {
    std::vector<RoutineSourceText> texts;
    texts.reserve(sources.size());
    for (const RoutineSource& source : sources) {
        // Name is viewed in place, and a short string keeps its characters inside the object, so
        // even moving the entries would leave this view dangling.
        texts.push_back({source.Name, source.Text.View(), true});
    }
    return texts;
}

void ReportRoutineError(const CliStreams& streams, std::string_view file, std::size_t line,
                        std::string_view message) {
    streams.out->Flush();
    // The line is built whole first, so that it goes out in one fwrite.
    std::string text(file);
    text.append(":").append(std::to_string(line)).append(": ").append(message);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), streams.err);
    std::fflush(streams.err);
}

void ReportRoutineErrors(const CliStreams& streams, const AssembledRoutine& routine) {
    for (const RoutineError& error : routine.Errors) {
        ReportRoutineError(streams, error.File, error.Line, error.Message);
    }
    if (routine.ErrorsLeftOut > 0) {
        Report(streams, "... and " + std::to_string(routine.ErrorsLeftOut) + " more error" +
                            (routine.ErrorsLeftOut == 1 ? "" : "s") + ": only the first " +
                            std::to_string(MaxListedErrors) + " are listed");
    }
}
