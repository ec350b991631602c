/*
 * Reads one input either as a flat file (flat_) or through a disc image (disc_ and stream_), and
 * hides which from its caller. The constructor makes that choice once, and every later call
 * branches on whether stream_ is set. It can return early with problem_ filled and neither source
 * made, so Problem() has to be checked before Size, Skip or Read, which would otherwise use a null
 * flat_. Read failures after that go to failure_. disc_ is kept as long as stream_, which is built
 * from its image and reader.
 */
#include "image_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "cli_io.h"
#include "line_input.h"
#include "message_text.h"

namespace {

// ReadAll grows its vector by at most this much a step, so a small input under a large limit does
// not cost the whole limit in memory.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

bool IsRegularFile(std::string_view name) {
    // stat follows symbolic links, so a link to a regular file counts as one. A name that cannot
    // be looked up gives false and is left to CodeFile, whose OpenProblem is then reported.
    struct stat info {};
    return stat(std::string(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Hex(std::uint64_t value) {
    char digits[16];
    std::size_t count = 0;
    do {
        // Digits come out lowest first and are turned round below: 0x1a0 is stored as '0', 'a',
        // '1'. The loop runs once even for 0, which gives "0x0", and 16 digits hold any 64-bit
        // value.
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text = "0x";
    while (count > 0) {
        text.push_back(digits[--count]);
    }
    return text;
}

}  // namespace

ImageInput::ImageInput(std::string_view name, std::optional<std::string_view> fileName,
                       std::FILE* standardInput) {
    if (name != StandardInputArgument && IsRegularFile(name)) {
        disc_ = std::make_unique<DiscFiles>(std::string(name));
        if (!disc_->Problem().empty()) {
            problem_ = disc_->Problem();
            return;
        }
        const DiscImage& image = disc_->Image();
        if (fileName && !image.Disc()) {
            problem_ = "--file names a file inside a disc image, but " + QuoteText(name) +
                       " is none: neither a CUE sheet, a raw track of 2352-byte sectors nor an "
                       "ISO image";
            return;
        }
        if (fileName) {
            DiscFileLookup lookup = FindDiscFile(image, disc_->Reader(), *fileName);
            if (!lookup.File) {
                // The reader's problem was empty above, so one found here arose during the lookup
                // and explains more than the lookup's own error.
                problem_ = "cannot read " + QuoteText(*fileName) + " in " + QuoteText(name) + ": " +
                           (!disc_->Problem().empty() ? disc_->Problem() : lookup.Error);
                return;
            }
            file_ = lookup.File;
            name_ = QuoteText(file_->File.Path) + " in " + QuoteText(name);
            stream_ = std::make_unique<DiscStream>(image, *file_, disc_->Reader());
            return;
        }
        if (image.Kind == ImageKind::RawTrack || image.Kind == ImageKind::CueSheet) {
            if (image.FirstDataTrack() == nullptr) {
                // This lookup is made for its error text alone.
                problem_ = "cannot read " + QuoteText(name) + ": " +
                           FindDiscFile(image, disc_->Reader(), "").Error;
                return;
            }
            name_ = "the data sectors of " + QuoteText(name);
            stream_ = std::make_unique<DiscStream>(image, disc_->Reader());
            return;
        }
        // With stream_ still null, control falls through to the flat file below, which opens the
        // same name again.
        disc_.reset();  // a flat file, or an ISO image read as one
    } else if (fileName) {
        problem_ =
            "--file names a file inside a disc image, but " +
            (name == StandardInputArgument ? std::string(StandardInputName) : QuoteText(name)) +
            " is no regular file";
        return;
    }
    flat_ = std::make_unique<CodeFile>(name, standardInput);
    name_ = flat_->Name();
    if (flat_->File() == nullptr) {
        problem_ = flat_->OpenProblem();
    }
}

std::uint64_t ImageInput::Size() const {
    if (stream_ != nullptr) {
        return stream_->Size().value_or(0);
    }
    return flat_->Size();
}

bool ImageInput::Skip(std::uint64_t offset, std::uint64_t& read) {
    if (stream_ == nullptr) {
        const bool skipped = flat_->Skip(offset, read);
        if (!skipped && std::ferror(flat_->File()) != 0) {
            failure_ = "cannot read " + name_ + ": " + ErrorText(errno);
        }
        return skipped;
    }
    // The distance moved is taken from the stream's position, since its Skip can succeed and still
    // fall short: asked for 100 with 60 left, read becomes 60 and the result is false, with no
    // failure recorded.
    const std::uint64_t start = stream_->Position();
    if (!stream_->Skip(offset, failure_)) {
        return false;
    }
    read = stream_->Position() - start;
    return read == offset;
}

std::optional<std::size_t> ImageInput::Read(unsigned char* data, std::size_t count) {
    if (stream_ == nullptr) {
        // fread comes up short both at the end and on an error; ferror tells them apart. Clearing
        // errno first keeps an older error out of the message, and EIO stands in where none was
        // set.
        errno = 0;
        const std::size_t got = std::fread(data, 1, count, flat_->File());
        if (got < count && std::ferror(flat_->File()) != 0) {
            failure_ = "cannot read " + name_ + ": " + ErrorText(errno != 0 ? errno : EIO);
            return std::nullopt;
        }
        return got;
    }
    piece_.clear();
    if (!stream_->Read(count, piece_, failure_)) {
        return std::nullopt;
    }
    std::memcpy(data, piece_.data(), piece_.size());
    return piece_.size();
}

bool ImageInput::ReadAll(std::vector<unsigned char>& bytes, std::uint64_t limit) {
    while (bytes.size() <= limit) {
        const std::size_t held = bytes.size();
        // Asking for one byte past the limit shows that the input is too long: with a limit of 10
        // and an empty vector, 11 bytes are wanted, and getting all 11 ends the loop. Bytes
        // already in the vector count towards the limit.
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, limit + 1 - held));
        bytes.resize(held + want);
        const auto got = Read(bytes.data() + held, want);
        // Cuts off the filler that resize added, on a failed read too, so the vector ends with the
        // last byte read.
        bytes.resize(held + got.value_or(0));
        if (!got) {
            return false;
        }
        if (*got < want) {
            return true;
        }
    }
    return true;
}

std::string ImageInput::PlaceText(std::uint64_t offset) const {
    if (stream_ == nullptr) {
        return {};
    }
    const auto place = stream_->PlaceOf(offset);
    if (!place) {
        return {};
    }
    std::string text = ", image offset " + Hex(place->Offset);
    if (disc_->Image().Files.size() > 1) {
        text += " of " + QuoteText(disc_->Image().Files[place->File]);
    }
    return text + " (sector " + std::to_string(place->Lba) + ")";
}

void ImageInput::Forget(std::uint64_t before) {
    if (stream_ != nullptr) {
        stream_->Forget(before);
    }
}
