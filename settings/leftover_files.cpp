/*
 * Walks a folder once and deletes the temporary files that interrupted saves left beside the
 * settings file. An entry has to pass a name test, then a check of its type, owner and age, and,
 * for the older form of name, a test of its content. One that fails is skipped and the walk goes
 * on.
 */
#include "leftover_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include "regular_file.h"

namespace {

constexpr std::time_t kUntouchedSeconds = 60;
constexpr std::size_t kEarlierSuffixLength = 6;
constexpr std::size_t kLargestSettingsFile = 4096;

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsLetter(char c) {
    return IsUpper(c) || (c >= 'a' && c <= 'z');
}

// "name." and six letters with at least one upper-case one: how the earlier versions named
// their temporary files. The upper-case letter keeps names such as "name.backup" out.
bool IsEarlierTemporaryName(std::string_view candidate, std::string_view name) {
    // The length is compared first, so the index name.size() lies within candidate. For "a.conf",
    // with 6 characters, only names of 6 + 1 + 6 = 13 go on.
    if (candidate.size() != name.size() + 1 + kEarlierSuffixLength ||
        !candidate.starts_with(name) || candidate[name.size()] != '.') {
        return false;
    }
    candidate.remove_prefix(name.size() + 1);
    bool upper = false;
    for (const char c : candidate) {
        if (!IsLetter(c)) {
            return false;
        }
        upper = upper || IsUpper(c);
    }
    return upper;
}

}  // namespace

void RemoveLeftoverFiles(const std::string& folder, const std::string& name,
                         const std::function<bool(std::string_view)>& isSettingsText) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    const int folderFd = dirfd(listing);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        const std::string_view candidate = entry->d_name;
        const bool own = IsOwnTemporaryName(candidate, name);
        if (!own && !IsEarlierTemporaryName(candidate, name)) {
            continue;
        }
        struct stat info {};
        // A link is judged as the link it is, so S_ISREG turns it down. A modification time in the
        // future gives a negative age, which keeps the file too.
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
            now - info.st_mtime < kUntouchedSeconds) {
            continue;
        }
        if (!own) {
            const std::optional<std::string> content =
                ReadRegularFile(folder + "/" + entry->d_name, kLargestSettingsFile);
            if (!content || !isSettingsText(*content)) {
                continue;
            }
        }
        unlinkat(folderFd, entry->d_name, 0);
    }
    // Closes folderFd as well, which belongs to listing.
    closedir(listing);
}
