#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_file.h"
#include "disc_files.h"
#include "disc_stream.h"

// The image decode --binary and find --binary read: a flat file as it is (a regular file, a
// device, a FIFO, standard input), or a disc image (a CUE sheet, a raw track, an ISO image)
// told by its content: with --file the bytes of that file of its file system, else the data
// areas of its data sectors joined (an ISO image without --file is read as the flat file it
// is). Read in order, a piece at a time.
class ImageInput {
public:
    ImageInput(std::string_view name, std::optional<std::string_view> fileName,
               std::FILE* standardInput);

    // Why the image cannot be read, in a message's words, where it cannot.
    const std::string& Problem() const { return problem_; }
    // The image as messages name it: "'game.bin'", "'0.BIN' in 'disc.cue'".
    const std::string& Name() const { return name_; }
    bool Disc() const { return stream_ != nullptr; }
    // The bytes it holds where that is known before reading; 0 where only reading tells.
    std::uint64_t Size() const;
    bool Device() const { return !Disc() && flat_->Device(); }

    // Moves to offset; false when the image ends before it (read tells how far it got) or a
    // read fails (ReadFailure says why).
    bool Skip(std::uint64_t offset, std::uint64_t& read);
    // Up to count bytes into data: how many, fewer only at the end, or nothing where a read
    // fails (ReadFailure says why).
    std::optional<std::size_t> Read(unsigned char* data, std::size_t count);
    // Reads the rest into bytes, but no more than limit bytes: more gives limit + 1 of them.
    bool ReadAll(std::vector<unsigned char>& bytes, std::uint64_t limit);
    const std::string& ReadFailure() const { return failure_; }

    // Where the byte at an offset the image read stands in a disc image: ", image offset
    // 0x..., sector N" (naming the file when the image has several); empty for a flat file.
    std::string PlaceText(std::uint64_t offset) const;
    // Offsets before this will not be placed again.
    void Forget(std::uint64_t before);

private:
    std::unique_ptr<CodeFile> flat_;
    std::unique_ptr<DiscFiles> disc_;
    std::optional<DiscFile> file_;
    std::unique_ptr<DiscStream> stream_;
    std::string problem_;
    std::string name_;
    std::string failure_;
    std::string piece_;
};
