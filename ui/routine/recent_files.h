#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The routine files opened or saved last, newest first, kept between runs in the user's state
// folder ($XDG_STATE_HOME/korvane/recent-routines), one path a line. Each change reads the list
// as it stands then, so that two windows' lists join rather than one undoing the other, and is
// written by the writer of users' files. A path that holds a line break is never kept.
class RecentFiles {
public:
    static constexpr std::size_t kMostFiles = 10;

    // The list in the file at path (RecentFilesPath() where none is given).
    explicit RecentFiles(std::string path = {});

    const std::vector<std::string>& paths() const { return paths_; }

    // Puts the path first (taking it from where it stood) and writes the list.
    void add(const std::string& path);
    void remove(const std::string& path);
    void clear();

private:
    void read();
    void write() const;

    std::string file_;
    std::vector<std::string> paths_;
};

// Where the list is kept; empty where the user has no state folder.
std::string RecentFilesPath();
