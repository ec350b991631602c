/*
 * Makes names for temporary files that carry their maker's process id, and uses that id later to
 * clear away files whose maker is gone. TemporaryName and TemporaryNameProcess are two sides of
 * one format, so a change to the marker, the suffix length or its characters must suit both.
 * RemoveLeftoverTemporaryFiles parses each name in a folder and unlinks a file only when its type,
 * owner, age and process all agree.
 */
#include "temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <random>

namespace {

constexpr std::string_view kMarker = ".korvane-saving.";
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kSuffixCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::time_t kUntouchedSeconds = 60;

bool IsLetterOrDigit(char c) {
    return kSuffixCharacters.find(c) != std::string_view::npos;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the process is a zombie: ended, and only not yet reaped by its parent (which, where
// the parent ended first, may take a while).
bool IsZombie(pid_t process) {
#ifdef __linux__
    const std::string path = "/proc/" + std::to_string(process) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char status[512];
    const ssize_t got = read(fd, status, sizeof status - 1);
    close(fd);
    if (got <= 0) {
        return false;
    }
    // "pid (name) S ...": the state follows the name's last bracket.
    const std::string_view text(status, static_cast<std::size_t>(got));
    // The name may itself hold brackets and spaces, so the search runs from the end: in "42 (a) b)
    // Z 1" the last bracket is the one after b, and the state stands two characters on.
    const std::size_t bracket = text.rfind(')');
    return bracket != std::string_view::npos && bracket + 2 < text.size() &&
           (text[bracket + 2] == 'Z' || text[bracket + 2] == 'X');
#else
    (void)process;
    return false;
#endif
}

bool HasEnded(pid_t process) {
    if (process == getpid()) {
        return false;
    }
    // Signal 0 sends nothing and only asks whether the process is there. A failure other than
    // ESRCH, such as EPERM for another user's process, means that it exists. An id since given to
    // a new process also counts as running, which keeps the file.
    return (kill(process, 0) != 0 && errno == ESRCH) || IsZombie(process);
}

}  // namespace

std::string TemporaryName(std::string_view name) {
    static std::random_device entropy;
    std::uniform_int_distribution<std::size_t> pick(0, kSuffixCharacters.size() - 1);
    std::string temporary(name);
    temporary += kMarker;
    temporary += std::to_string(getpid());
    temporary += '.';
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        temporary += kSuffixCharacters[pick(entropy)];
    }
    return temporary;
}

pid_t TemporaryNameProcess(std::string_view candidate, std::string_view name) {
    if (!candidate.starts_with(name) || !candidate.substr(name.size()).starts_with(kMarker)) {
        return 0;
    }
    candidate.remove_prefix(name.size() + kMarker.size());
    const std::size_t dot = candidate.find('.');
    // For the name "a.conf" and a rest of "4242.Ab3xYz" the dot is at 4 and the size is 4 + 1 + 6
    // = 11. A leading zero is refused because std::to_string never writes one, and the digit check
    // keeps out a minus sign that from_chars would take.
    if (dot == 0 || dot == std::string_view::npos || candidate.size() != dot + 1 + kSuffixLength ||
        !IsDigit(candidate.front()) || candidate.front() == '0') {
        return 0;
    }
    pid_t process = 0;
    const auto [end, error] = std::from_chars(candidate.data(), candidate.data() + dot, process);
    if (error != std::errc() || end != candidate.data() + dot || process <= 0) {
        return 0;
    }
    for (const char c : candidate.substr(dot + 1)) {
        if (!IsLetterOrDigit(c)) {
            return 0;
        }
    }
    return process;
}

void RemoveLeftoverTemporaryFiles(const std::string& folder, const std::string& name) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    const int folderFd = dirfd(listing);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        const pid_t process = TemporaryNameProcess(entry->d_name, name);
        struct stat info {};
        // The name is parsed first, so other files cost no further call. A link is looked at
        // itself and fails as not regular, and a modification time in the future gives a negative
        // age, which keeps the file.
        if (process == 0 || fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
            now - info.st_mtime < kUntouchedSeconds || !HasEnded(process)) {
            continue;
        }
        unlinkat(folderFd, entry->d_name, 0);
    }
    closedir(listing);
}
