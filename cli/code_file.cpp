#include "code_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "cli_io.h"
#include "file_writer.h"
#include "line_input.h"
#include "message_text.h"

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

}  // namespace

CodeFile::CodeFile(std::string_view name, std::FILE* standardInput) {
    if (name == StandardInputArgument) {
        file_ = standardInput;
        name_ = std::string(StandardInputName);
    } else {
        file_ = std::fopen(std::string(name).c_str(), "rb");
        owned_ = file_ != nullptr;
        name_ = QuoteText(name);
    }
    error_ = file_ == nullptr ? errno : 0;
    struct stat status {};
    if (file_ != nullptr && fstat(fileno(file_), &status) == 0) {
        regular_ = S_ISREG(status.st_mode);
        if (const auto journal = regular_ ? CutShortChange(fileno(file_)) : std::nullopt) {
            // Its bytes may be torn: they are not read until the patch is put back.
            cutShortJournal_ = *journal;
            if (owned_) {
                std::fclose(file_);
            }
            file_ = nullptr;
            owned_ = false;
            return;
        }
        device_ = S_ISCHR(status.st_mode);
        // Files under /proc and /sys say 0 whatever they hold: read to their end.
        if (regular_ && status.st_size > 0) {
            size_ = static_cast<std::uint64_t>(status.st_size);
        }
    }
}

std::string CodeFile::OpenProblem() const {
    if (!cutShortJournal_.empty()) {
        return "cannot read " + name_ +
               ": a patch of it was cut short, and its bytes may be torn: korvane-cli patch " +
               name_ + " --recover puts its old bytes back";
    }
    return "cannot read " + name_ + ": " + ErrorText(error_);
}

CodeFile::~CodeFile() {
    if (owned_) {
        std::fclose(file_);
    }
}

bool CodeFile::Skip(std::uint64_t offset, std::uint64_t& read) {
    read = 0;
    // A seek past the end can succeed too, and the next read then finds nothing. An offset too
    // large for off_t falls through to reading.
    if (regular_ && offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
        fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0) {
        read = offset;
        return true;
    }
    std::vector<char> skipped(kChunkBytes);
    // Reads and drops the bytes in chunks: an offset of 2500000 takes two of 1048576 and one of
    // 402848. On a short read, read tells how far it got.
    while (read < offset) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(skipped.size(), offset - read));
        const std::size_t got = std::fread(skipped.data(), 1, want, file_);
        read += got;
        if (got < want) {
            return false;
        }
    }
    return true;
}

bool CodeFile::ReadAll(std::vector<unsigned char>& bytes, std::uint64_t limit) {
    while (bytes.size() <= limit) {
        const std::size_t held = bytes.size();
        // Asks for one byte beyond the limit, so the caller can tell a full file from one too
        // long: with a limit of 10 and bytes empty, a longer file leaves 11 bytes.
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, limit + 1 - held));
        bytes.resize(held + want);
        errno = 0;
        const std::size_t got = std::fread(bytes.data() + held, 1, want, file_);
        bytes.resize(held + got);
        if (got < want) {
            // A short read means the end or an error, and ferror tells which; the bytes read so
            // far are kept either way.
            return std::ferror(file_) == 0;
        }
    }
    return true;
}
