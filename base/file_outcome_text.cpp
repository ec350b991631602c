#include "file_outcome_text.h"

#include <cerrno>
#include <cstring>

std::optional<std::string> FileOutcomeText(const FileOutcome& outcome) {
    switch (outcome.Status) {
        case FileStatus::Done:
        case FileStatus::Kept:
            return std::nullopt;
        case FileStatus::Missing:
            return std::strerror(ENOENT);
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
    const std::string reason = std::strerror(outcome.Error);
    return outcome.JournalFailed ? "its undo journal cannot be written: " + reason : reason;
}
