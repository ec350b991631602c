#include "output_file.h"

#include <sys/stat.h>

#include "cli_io.h"

std::optional<std::string> FileOutcomeText(const FileOutcome& outcome) {
    switch (outcome.Status) {
        case FileStatus::Done:
        case FileStatus::Kept:
            return std::nullopt;
        case FileStatus::Missing:
            return ErrorText(ENOENT);
        case FileStatus::NotRegular:
            return "it is not a regular file";
        case FileStatus::Changed:
            return "it changed while it was written";
        case FileStatus::Stuck:
            return "a change to it was cut short, and its old bytes cannot be put back";
        case FileStatus::Unreadable:
        case FileStatus::NotWritten:
            break;
    }
    const std::string reason = ErrorText(outcome.Error);
    return outcome.JournalFailed ? "its undo journal cannot be written: " + reason : reason;
}

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view content) {
    return FileOutcomeText(WriteWholeFile(path, content));
}

bool IsOneOfTheInputs(const std::string& path, std::span<const std::string_view> inputs) {
    struct stat output {};
    if (stat(path.c_str(), &output) != 0 || !S_ISREG(output.st_mode)) {
        return false;
    }
    for (const std::string_view input : inputs) {
        struct stat info {};
        if (stat(std::string(input).c_str(), &info) == 0 && info.st_dev == output.st_dev &&
            info.st_ino == output.st_ino) {
            return true;
        }
    }
    return false;
}
