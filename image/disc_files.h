#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disc_image.h"
#include "file_io.h"

// The files of a disc image opened to be read (by decode and find): each a regular file, opened
// when first read, and refused while a patch of it was cut short (its bytes may be torn until
// the patch is put back).
class DiscFiles {
public:
    // Opens the file at path, tells what it is, and for a CUE sheet reads its tracks. Problem()
    // says why where it cannot be read.
    explicit DiscFiles(const std::string& path);

    const DiscImage& Image() const { return image_; }
    // Why the image cannot be read, in a message's words; empty where it can.
    const std::string& Problem() const { return problem_; }
    std::uint64_t SizeOf(std::size_t file) const { return sizes_[file]; }

    ImageBytes Reader();

private:
    bool Open(std::size_t file);
    bool Read(std::size_t file, std::uint64_t offset, std::size_t count, std::string& bytes);

    DiscImage image_;
    std::string problem_;
    std::vector<FileDescriptor> files_;
    std::vector<std::uint64_t> sizes_;
};

// Why a file cannot be read as decode and find would read it ("cannot read 'x': ..."); nothing
// where it can. Sets size where it can.
std::optional<std::string> OpenForReading(const std::string& path, FileDescriptor& file,
                                          std::uint64_t& size);
