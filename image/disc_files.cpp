/*
 * Opens the files behind a disc image and gives the rest of the program one way to read them by
 * number. The constructor opens the path, lets TellImage judge it from its bytes, and for a CUE
 * sheet has LayTracks place the tracks, which opens the named files through a callback. The three
 * lists image_.Files, files_ and sizes_ share one index, the file number that tracks carry.
 */
#include "disc_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "file_writer.h"

std::optional<std::string> OpenForReading(const std::string& path, FileDescriptor& file,
                                          std::uint64_t& size) {
    const std::string quoted = "'" + path + "'";
    // Without O_NONBLOCK, opening a FIFO with no writer would hang here, before the check for a
    // regular file is reached.
    file = FileDescriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        return "cannot read " + quoted + ": " + std::strerror(errno);
    }
    struct stat info {};
    // Asked of the open descriptor, not the path, so the answer is about the very file that will
    // be read.
    if (fstat(file.get(), &info) != 0) {
        return "cannot read " + quoted + ": " + std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "cannot read " + quoted + ": it is not a regular file";
    }
    if (CutShortChange(file.get())) {
        return "cannot read " + quoted +
               ": a patch of it was cut short, and its bytes may be torn: korvane-cli patch " +
               quoted + " --recover puts its old bytes back";
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return std::nullopt;
}

DiscFiles::DiscFiles(const std::string& path) {
    FileDescriptor first;
    std::uint64_t size = 0;
    if (auto problem = OpenForReading(path, first, size)) {
        problem_ = std::move(*problem);
        return;
    }
    image_ = TellImage(
        path, size, [&first](std::uint64_t offset, std::size_t count, std::string& bytes) {
            bytes.resize(count);
            const std::int64_t got = ReadAllAt(first.get(), bytes.data(), count, offset);
            bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
            return got >= 0;
        });
    if (!image_.Error.empty()) {
        problem_ = image_.Error;
        return;
    }
    files_.resize(image_.Files.size());
    sizes_.resize(image_.Files.size());
    if (image_.Kind != ImageKind::CueSheet) {
        // The image is a single file and already open, so its descriptor is kept as file 0. For a
        // CUE sheet, first is the sheet itself and is not among the files.
        files_[0] = std::move(first);
        sizes_[0] = size;
        return;
    }
    // LayTracks asks by name while the lists go by number, hence the search. Open must come first,
    // as it fills in sizes_[i].
    LayTracks(image_, Reader(), [this](const std::string& name) -> std::optional<std::uint64_t> {
        for (std::size_t i = 0; i < image_.Files.size(); ++i) {
            if (image_.Files[i] == name && Open(i)) {
                return sizes_[i];
            }
        }
        return std::nullopt;
    });
    if (!image_.Error.empty()) {
        // Open's own reason, such as a file that is not regular, says more than the general one
        // LayTracks writes, so it wins.
        problem_ = problem_.empty() ? image_.Error : problem_;
    }
}

bool DiscFiles::Open(std::size_t file) {
    if (files_[file].valid()) {
        return true;
    }
    if (image_.Files[file].empty()) {
        errno = ENOENT;
        return false;
    }
    if (auto problem = OpenForReading(image_.Files[file], files_[file], sizes_[file])) {
        problem_ = std::move(*problem);
        errno = 0;
        return false;
    }
    return true;
}

bool DiscFiles::Read(std::size_t file, std::uint64_t offset, std::size_t count,
                     std::string& bytes) {
    if (file >= files_.size() || !Open(file)) {
        return false;
    }
    bytes.resize(count);
    const std::int64_t got = ReadAllAt(files_[file].get(), bytes.data(), count, offset);
    // A read past the file's end succeeds with fewer bytes than asked, so callers must check the
    // size they got.
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return got >= 0;
}

// The function returned holds this object's address, so it must not be used after the object is
// gone.
ImageBytes DiscFiles::Reader() {
    return [this](std::size_t file, std::uint64_t offset, std::size_t count, std::string& bytes) {
        return Read(file, offset, count, bytes);
    };
}
