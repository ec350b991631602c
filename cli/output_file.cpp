/*
 * Passes whole-file writes on to WriteWholeFile and returns its outcome as text, and compares
 * device and inode numbers to find an output that is also an input.
 */
#include "output_file.h"

#include <sys/stat.h>

std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view content) {
    return FileOutcomeText(WriteWholeFile(path, content));
}

bool IsOneOfTheInputs(const std::string& path, std::span<const std::string_view> inputs) {
    struct stat output {};
    // A path with no file yet, or one such as the null device, matches no input.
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
