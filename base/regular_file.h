#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reading and replacing one small file in a folder that may hold anything: a FIFO, a socket,
// a device, a folder or a dangling link where the file should be. Nothing here waits on a
// lock or opens anything but a regular file, so no call can hang on what the folder holds.
// A symbolic link to a regular file is read and written through and stays a link.

// The whole content of the regular file at path, or nothing when there is no such file, it
// cannot be read, or it is larger than maxBytes.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);

// Where a replaced file stands once symbolic links are followed.
struct ReplacedFile {
    std::string folder;
    std::string name;
};

// Makes path (or the regular file a link at path leads to) hold exactly content. The new
// text is written beside the file and moved over it in one step, so the file is at every
// moment either the old one or the new one, whole; it keeps its mode and, where the process
// may set it, its owner. Where no file may be created beside it (a read-only folder) but the
// file itself is writable, the file is rewritten in place instead. A missing file and its
// missing folders are created. Nothing is written when path is neither a regular file, a link
// to one nor missing, or when the file is not writable. Gives the file's place on success.
std::optional<ReplacedFile> ReplaceRegularFile(const std::string& path, std::string_view content);

// The name of a temporary file made for name: "name.saving." and six letters or digits.
bool IsOwnTemporaryName(std::string_view candidate, std::string_view name);
