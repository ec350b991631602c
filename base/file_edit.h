#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A change to a file: new bytes at offsets, and the size the file has afterwards. Bytes between
// the old end and a write past it read as zeros.
struct FileWrite {
    std::uint64_t Offset = 0;
    std::string_view Bytes;  // held by the caller while the change is made
};

struct FileEdit {
    std::vector<FileWrite> Writes;  // in the order of their offsets, apart, each within NewSize
    std::uint64_t NewSize = 0;
};

// The whole file made new: content, and nothing after it.
inline FileEdit WholeFileEdit(std::string_view content) {
    return FileEdit{{FileWrite{0, content}}, content.size()};
}
