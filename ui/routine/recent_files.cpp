#include "recent_files.h"

#include <algorithm>
#include <string_view>

#include "file_io.h"
#include "file_writer.h"
#include "regular_file.h"
#include "undo_journal.h"

namespace {

constexpr std::string_view kFileName = "/recent-routines";
// Far more than the list takes; a larger file is not ours and is not read.
constexpr std::size_t kLargestFile = 64 * 1024;

}  // namespace

std::string RecentFilesPath() {
    const std::string folder = JournalFolder();
    return folder.empty() ? std::string() : folder + std::string(kFileName);
}

RecentFiles::RecentFiles(std::string path)
    : file_(path.empty() ? RecentFilesPath() : std::move(path)) {
    read();
}

void RecentFiles::read() {
    paths_.clear();
    if (file_.empty()) {
        return;
    }
    const FileRead read = ReadRegularFile(file_, kLargestFile);
    if (read.status != FileReadStatus::Read) {
        return;
    }
    std::string_view text = read.content;
    while (!text.empty() && paths_.size() < kMostFiles) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        if (!line.empty() && std::find(paths_.begin(), paths_.end(), line) == paths_.end()) {
            paths_.emplace_back(line);
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

void RecentFiles::write() const {
    if (file_.empty()) {
        return;
    }
    std::string text;
    for (const std::string& path : paths_) {
        text += path + "\n";
    }
    if (MakeFolders(SplitPath(file_).first)) {
        WriteWholeFile(file_, text);
    }
}

void RecentFiles::add(const std::string& path) {
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) {
        return;
    }
    read();
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kMostFiles) {
        paths_.resize(kMostFiles);
    }
    write();
}

void RecentFiles::remove(const std::string& path) {
    read();
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
    write();
}

void RecentFiles::clear() {
    paths_.clear();
    write();
}
