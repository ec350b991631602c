#include "output_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli_io.h"
#include "temporary_files.h"

FileRead ReadFileToReplace(const std::string& path, FileContent reading) {
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    // One byte more than the limit where the size cannot be told or is too large, to be told
    // too large rather than read.
    return ReadRegularFile(
        path,
        sizeError ? 0
                  : static_cast<std::size_t>(std::min<std::uintmax_t>(size, MaxReplacedFileBytes)),
        reading);
}

std::optional<std::string> ReplaceOutputFile(const std::string& path, const FileRead& before,
                                             std::string_view content) {
    const ReplaceOutcome outcome = ReplaceRegularFile(path, before, content);
    if (outcome.status == ReplaceStatus::Replaced) {
        // What runs cut short before left beside the file.
        RemoveLeftoverTemporaryFiles(outcome.folder, outcome.name);
        return std::nullopt;
    }
    if (outcome.status == ReplaceStatus::Changed) {
        return "it changed while it was written";
    }
    if (outcome.error != 0) {
        return ErrorText(outcome.error);
    }
    if (before.status == FileReadStatus::TooLarge) {
        return "the file there is larger than 1 GiB";
    }
    if (before.status == FileReadStatus::Unreadable) {
        return ErrorText(before.error);
    }
    return "it is not a regular file";
}
