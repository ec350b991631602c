/*
 * Keeps a journal of the old and new bytes of each range an edit touches, so that an edit cut
 * short can be undone. WriteUndoJournal reads the old bytes from the file itself, so it must run
 * before the edit is applied. PutBackPendingChange finds the journal by the file's device and
 * inode, checks the whole of it and the file's present bytes, and only then copies the old bytes
 * back and removes the journal. JournalWriter and JournalReader share one layout: magic, six
 * numbers, path, entries, and a closing hash, so both sides must change together.
 */
#include "undo_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "file_io.h"
#include "hex_digits.h"
#include "temporary_files.h"

namespace {

constexpr std::string_view kMagic = "KVUNDO01";
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
constexpr int kTemporaryNameAttempts = 16;
// A journal names a path of at most this many bytes, and at most this many ranges: more than
// any change Korvane makes, so that a damaged journal is told before it is believed.
constexpr std::uint64_t kLargestPath = 1 << 16;
constexpr std::uint64_t kMostEntries = std::uint64_t{1} << 24;

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ULL;
constexpr std::uint64_t kHashPrime = 0x100000001b3ULL;

std::uint64_t Hash(std::uint64_t hash, const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        // The cast keeps a byte above 0x7F from being sign-extended into the upper bits. Passing
        // the last result back in makes the hash the same however the bytes are split into chunks.
        hash = (hash ^ static_cast<unsigned char>(data[i])) * kHashPrime;
    }
    return hash;
}

// The journal's bytes as they are written: kept in a buffer of bounded size, hashed on the way.
class JournalWriter {
public:
    explicit JournalWriter(int fd) : fd_(fd) {}

    void Number(std::uint64_t value) {
        std::array<char, 8> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The lowest byte goes first whatever the machine's own order: 0x0102 is stored as 02
            // 01 and six zeros. JournalReader::Number builds it up again from the last byte down.
            bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        Bytes(bytes.data(), bytes.size());
    }

    void Bytes(const char* data, std::size_t size) {
        hash_ = Hash(hash_, data, size);
        buffer_.append(data, size);
        // Smaller pieces stay in the buffer until it reaches 1 MiB or Finish is called, so a
        // journal without Finish lacks its tail as well as its hash.
        if (buffer_.size() >= kChunkBytes) {
            Flush();
        }
    }

    // Copies count bytes of the file at fd from offset into the journal.
    void CopyFrom(int fd, std::uint64_t offset, std::uint64_t count) {
        std::vector<char> chunk(
            static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunkBytes)));
        while (ok_ && count > 0) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count, kChunkBytes));
            const std::int64_t got = ReadAllAt(fd, chunk.data(), want, offset);
            // A short read means the file ends before the range does; errno says nothing of that,
            // so it is reported as EIO. The journal then fails as a whole, since old bytes that
            // are missing could not be put back.
            if (got != static_cast<std::int64_t>(want)) {
                Fail(got < 0 ? errno : EIO);
                return;
            }
            Bytes(chunk.data(), want);
            offset += want;
            count -= want;
        }
    }

    // Ends the journal with the hash of all that came before; false (error()) where a write
    // failed.
    bool Finish() {
        // The hash is passed by value before Bytes adds these eight bytes to it, so the stored
        // number covers what came before and not itself.
        Number(hash_);
        Flush();
        return ok_;
    }
    int error() const { return error_; }

private:
    void Flush() {
        if (ok_ && !WriteAllAt(fd_, buffer_.data(), buffer_.size(), written_)) {
            Fail(errno);
        }
        // After a failure the buffer is still emptied, so that it does not grow while later calls
        // go on, but nothing more is written and Finish returns false.
        written_ += buffer_.size();
        buffer_.clear();
    }
    void Fail(int error) {
        // Only the first error is kept, as it is the cause and later ones may merely follow from
        // it.
        if (ok_) {
            ok_ = false;
            error_ = error;
        }
    }

    int fd_;
    std::string buffer_;
    std::uint64_t written_ = 0;
    std::uint64_t hash_ = kHashStart;
    bool ok_ = true;
    int error_ = 0;
};

// A journal read back: its numbers and names read in turn, its old and new bytes left where
// they stand and read in chunks when needed.
class JournalReader {
public:
    explicit JournalReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    std::optional<std::uint64_t> Number() {
        std::array<unsigned char, 8> bytes{};
        if (!Take(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = bytes.size(); i-- > 0;) {
            value = value << 8 | bytes[i];
        }
        return value;
    }
    bool Take(char* data, std::size_t size) {
        // at_ never passes size_, so the subtraction cannot wrap, and a huge size from a damaged
        // journal is refused here. Adding size to at_ instead could overflow and slip through.
        if (size > size_ - at_ ||
            ReadAllAt(fd_, data, size, at_) != static_cast<std::int64_t>(size)) {
            return false;
        }
        at_ += size;
        return true;
    }
    // Passes over count bytes; where they start, or nothing past the end.
    std::optional<std::uint64_t> Skip(std::uint64_t count) {
        if (count > size_ - at_) {
            return std::nullopt;
        }
        const std::uint64_t start = at_;
        at_ += count;
        return start;
    }
    std::uint64_t at() const { return at_; }

private:
    int fd_;
    std::uint64_t size_;
    std::uint64_t at_ = 0;
};

struct JournalEntry {
    std::uint64_t Offset = 0;
    std::uint64_t OldLength = 0;
    std::uint64_t NewLength = 0;
    std::uint64_t OldAt = 0;  // where its bytes stand in the journal
    std::uint64_t NewAt = 0;
};

struct JournalContent {
    FileIdentity File;
    std::uint64_t OldSize = 0;
    std::uint64_t NewSize = 0;
    std::string Path;
    std::vector<JournalEntry> Entries;
};

bool HashMatches(int fd, std::uint64_t size) {
    // Without this the size - 8 below would wrap to a huge number for a shorter file. The last
    // eight bytes are the stored hash and are left out of the sum.
    if (size < 8) {
        return false;
    }
    std::vector<char> chunk(kChunkBytes);
    std::uint64_t hash = kHashStart;
    for (std::uint64_t at = 0; at < size - 8;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - 8 - at));
        if (ReadAllAt(fd, chunk.data(), want, at) != static_cast<std::int64_t>(want)) {
            return false;
        }
        hash = Hash(hash, chunk.data(), want);
        at += want;
    }
    JournalReader tail(fd, size);
    tail.Skip(size - 8);
    // Number gives no value when the tail cannot be read, and that compares unequal to any hash.
    return tail.Number() == hash;
}

std::optional<JournalContent> ReadJournal(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !HashMatches(fd, static_cast<std::uint64_t>(info.st_size))) {
        return std::nullopt;
    }
    // The reader's end is set before the closing hash, so that no entry can take those eight bytes
    // for its own.
    JournalReader reader(fd, static_cast<std::uint64_t>(info.st_size) - 8);
    std::array<char, kMagic.size()> magic{};
    if (!reader.Take(magic.data(), magic.size()) ||
        std::string_view(magic.data(), magic.size()) != kMagic) {
        return std::nullopt;
    }
    JournalContent content;
    const auto device = reader.Number();
    const auto inode = reader.Number();
    const auto oldSize = reader.Number();
    const auto newSize = reader.Number();
    const auto count = reader.Number();
    const auto pathLength = reader.Number();
    // The limits are checked before the path is given its room, so a wild length cannot ask for a
    // huge allocation. The entries are added one at a time for the same reason, not reserved from
    // the count.
    if (!device || !inode || !oldSize || !newSize || !count || !pathLength ||
        *pathLength > kLargestPath || *count > kMostEntries) {
        return std::nullopt;
    }
    content.File = {*device, *inode};
    content.OldSize = *oldSize;
    content.NewSize = *newSize;
    content.Path.resize(static_cast<std::size_t>(*pathLength));
    if (!reader.Take(content.Path.data(), content.Path.size())) {
        return std::nullopt;
    }
    for (std::uint64_t i = 0; i < *count; ++i) {
        JournalEntry entry;
        // Each length is compared with its size before it is subtracted, which keeps the
        // differences from wrapping. An entry without old bytes may start past the old end: with
        // sizes 100 and 110, five new bytes at 105 pass, since 105 is at most 110 - 5.
        const auto offset = reader.Number();
        const auto oldLength = reader.Number();
        const auto newLength = reader.Number();
        // Old bytes stand within the old size, new ones within the new size.
        if (!offset || !oldLength || !newLength || *oldLength > content.OldSize ||
            (*oldLength != 0 && *offset > content.OldSize - *oldLength) ||
            *newLength > content.NewSize || *offset > content.NewSize - *newLength) {
            return std::nullopt;
        }
        entry.Offset = *offset;
        entry.OldLength = *oldLength;
        entry.NewLength = *newLength;
        const auto oldAt = reader.Skip(entry.OldLength);
        const auto newAt = reader.Skip(entry.NewLength);
        if (!oldAt || !newAt) {
            return std::nullopt;
        }
        entry.OldAt = *oldAt;
        entry.NewAt = *newAt;
        content.Entries.push_back(entry);
    }
    // Bytes left over between the last entry and the hash mean that the count and the content
    // disagree, so the journal is refused.
    if (reader.at() != static_cast<std::uint64_t>(info.st_size) - 8) {
        return std::nullopt;
    }
    return content;
}

// Whether each byte of the entry's range that the file holds is its old byte or its new one
// (or, past the old end, a zero the growth put there).
bool HoldsOldOrNew(int file, std::uint64_t fileSize, int journal, const JournalEntry& entry) {
    const std::uint64_t length = std::max(entry.OldLength, entry.NewLength);
    std::vector<char> now(kChunkBytes);
    std::vector<char> old(kChunkBytes);
    std::vector<char> made(kChunkBytes);
    for (std::uint64_t at = 0; at < length && entry.Offset + at < fileSize;) {
        // Take an entry at 90 with 10 old and 20 new bytes, in a file now 105 long: count is the
        // smaller of 20 and 15, so 15, with oldCount 10 and newCount 15. The range beyond the
        // file's end is not looked at, as the growth had not got that far.
        const auto count = static_cast<std::size_t>(
            std::min({length - at, fileSize - entry.Offset - at, std::uint64_t{kChunkBytes}}));
        const auto oldCount = static_cast<std::size_t>(
            std::min<std::uint64_t>(count, entry.OldLength > at ? entry.OldLength - at : 0));
        const auto newCount = static_cast<std::size_t>(
            std::min<std::uint64_t>(count, entry.NewLength > at ? entry.NewLength - at : 0));
        if (ReadAllAt(file, now.data(), count, entry.Offset + at) !=
                static_cast<std::int64_t>(count) ||
            ReadAllAt(journal, old.data(), oldCount, entry.OldAt + at) !=
                static_cast<std::int64_t>(oldCount) ||
            ReadAllAt(journal, made.data(), newCount, entry.NewAt + at) !=
                static_cast<std::int64_t>(newCount)) {
            return false;
        }
        for (std::size_t i = 0; i < count; ++i) {
            // Each byte is judged alone, so a range only partly written passes with any mix of old
            // and new. Past the old bytes a zero counts as old, and past the new ones only the old
            // byte will do.
            const bool isOld = i < oldCount ? now[i] == old[i] : now[i] == '\0';
            const bool isNew = i < newCount && now[i] == made[i];
            if (!isOld && !isNew) {
                return false;
            }
        }
        at += count;
    }
    return true;
}

PendingChange Stuck(PendingChange change, std::string reason) {
    // The change is taken by value and handed back, so the journal and file paths filled in so far
    // reach the caller along with the reason.
    change.Status = PendingStatus::Stuck;
    change.Reason = std::move(reason);
    return change;
}

std::string ErrorReason(int error) {
    return std::strerror(error);
}

}  // namespace

std::string JournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is passed over, as it would put the journal in a different folder for each
    // working directory, and a later run might not find it.
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/korvane";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::string(home) + "/.local/state/korvane";
}

std::string JournalPath(const FileIdentity& file) {
    // The name comes from device and inode, not from the path, so the journal is still found after
    // the file is renamed or through another hard link. Callers check first that JournalFolder is
    // not empty.
    return JournalFolder() + "/" + LowerHexText(file.Device) + "-" + LowerHexText(file.Inode) +
           ".undo";
}

JournalWrite WriteUndoJournal(int fd, const FileIdentity& file, const std::string& path,
                              std::uint64_t oldSize, const FileEdit& edit) {
    JournalWrite result;
    const std::string folder = JournalFolder();
    if (folder.empty()) {
        result.Error = ENOENT;
        return result;
    }
    result.Path = JournalPath(file);
    const std::string name = SplitPath(result.Path).second;
    if (!MakeFolders(folder)) {
        result.Error = errno;
        return result;
    }
    const FileDescriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid()) {
        result.Error = errno;
        return result;
    }
    RemoveLeftoverTemporaryFiles(folder, name);
    std::string temporary;
    FileDescriptor journal;
    // Only a name already taken is worth another try with new random letters; any other error
    // would come back the same. O_EXCL makes sure the journal is a file created here.
    for (int attempt = 0; attempt < kTemporaryNameAttempts && !journal.valid(); ++attempt) {
        temporary = TemporaryName(name);
        journal =
            FileDescriptor(openat(folderFd.get(), temporary.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!journal.valid() && errno != EEXIST) {
            break;
        }
    }
    if (!journal.valid()) {
        result.Error = errno;
        return result;
    }
    JournalWriter writer(journal.get());
    writer.Bytes(kMagic.data(), kMagic.size());
    writer.Number(file.Device);
    writer.Number(file.Inode);
    writer.Number(oldSize);
    writer.Number(edit.NewSize);
    // The count is written before the entries and must match the calls to entry below, the extra
    // one for a cut tail included, or ReadJournal refuses the journal.
    const bool cutsTail = edit.NewSize < oldSize;
    writer.Number(edit.Writes.size() + (cutsTail ? 1 : 0));
    writer.Number(path.size());
    writer.Bytes(path.data(), path.size());
    const auto entry = [&](std::uint64_t offset, std::uint64_t oldLength, std::string_view bytes) {
        writer.Number(offset);
        writer.Number(oldLength);
        writer.Number(bytes.size());
        writer.CopyFrom(fd, offset, oldLength);
        writer.Bytes(bytes.data(), bytes.size());
    };
    for (const FileWrite& write : edit.Writes) {
        // Only bytes within the old size can be saved: with an old size of 100, a write of 20
        // bytes at 90 keeps 10 old ones, and a write at 100 keeps none.
        const std::uint64_t oldLength =
            write.Offset < oldSize
                ? std::min<std::uint64_t>(write.Bytes.size(), oldSize - write.Offset)
                : 0;
        entry(write.Offset, oldLength, write.Bytes);
    }
    if (cutsTail) {
        // A file cut from 100 to 60 bytes gets an entry at 60 with 40 old bytes and no new ones,
        // so that the tail can be written back.
        entry(edit.NewSize, oldSize - edit.NewSize, {});
    }
    const bool written = writer.Finish() && FlushToDisk(journal.get());
    // errno is taken now because Close may change it. The writer's own error goes first, and errno
    // serves where only the flush failed.
    const int error = written ? 0 : (writer.error() != 0 ? writer.error() : errno);
    // The order matters: the content is on disk before the rename gives it the final name, and the
    // folder is flushed last so that the name itself survives a crash. Until then the caller must
    // not count on the journal.
    if (!journal.Close() || !written ||
        renameat(folderFd.get(), temporary.c_str(), folderFd.get(), name.c_str()) != 0 ||
        !FlushToDisk(folderFd.get())) {
        result.Error = error != 0 ? error : errno;
        unlinkat(folderFd.get(), temporary.c_str(), 0);
        // When the last flush fails the rename has already happened, so the journal stands under
        // its final name and not the temporary one; both are unlinked.
        unlinkat(folderFd.get(), name.c_str(), 0);
        return result;
    }
    result.Written = true;
    return result;
}

bool RemoveUndoJournal(const std::string& journalPath) {
    // A journal already gone counts as removed. The folder is flushed even so, since a journal
    // that came back after a crash would call for an undo of a finished change.
    if (unlink(journalPath.c_str()) != 0 && errno != ENOENT) {
        return false;
    }
    const FileDescriptor folder(
        open(SplitPath(journalPath).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.valid() && FlushToDisk(folder.get());
}

bool HasPendingChange(const FileIdentity& file) {
    if (JournalFolder().empty()) {
        return false;
    }
    struct stat info {};
    // Only the presence of something at the name is tested; whether it is a sound journal is found
    // out in PutBackPendingChange.
    return lstat(JournalPath(file).c_str(), &info) == 0;
}

PendingChange PutBackPendingChange(int fd, const FileIdentity& file) {
    PendingChange change;
    if (JournalFolder().empty()) {
        return change;
    }
    change.JournalPath = JournalPath(file);
    const FileDescriptor journal(
        open(change.JournalPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!journal.valid()) {
        if (errno == ENOENT) {
            return change;
        }
        return Stuck(change, "its journal cannot be read (" + ErrorReason(errno) + ")");
    }
    const std::optional<JournalContent> content = ReadJournal(journal.get());
    if (!content) {
        return Stuck(change, "its journal is damaged");
    }
    change.FilePath = content->Path;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return Stuck(change, ErrorReason(errno));
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // An edit cut short leaves a size between the two, ends included: for 100 growing to 140 a
    // size of 120 is accepted and 99 is not.
    if (!(content->File == file) || size < std::min(content->OldSize, content->NewSize) ||
        size > std::max(content->OldSize, content->NewSize)) {
        return Stuck(change, "the file has changed since");
    }
    // All entries are checked before the first byte is written, so a file that someone else has
    // changed is left wholly as it is.
    for (const JournalEntry& entry : content->Entries) {
        if (!HoldsOldOrNew(fd, size, journal.get(), entry)) {
            return Stuck(change, "the file has changed since");
        }
    }
    for (const JournalEntry& entry : content->Entries) {
        // Copying old bytes over old bytes does no harm, so a run that is interrupted here can be
        // repeated from the start with the same journal.
        if (!CopyFileBytes(journal.get(), entry.OldAt, fd, entry.Offset, entry.OldLength)) {
            return Stuck(change, ErrorReason(errno));
        }
    }
    // The size is the one from before the copying. A file that had grown is cut back here; one
    // that had been cut was already lengthened by its tail entry.
    if (size != content->OldSize && !ResizeFile(fd, content->OldSize)) {
        return Stuck(change, ErrorReason(errno));
    }
    if (!FlushToDisk(fd)) {
        return Stuck(change, ErrorReason(errno));
    }
    // The journal goes only after the old bytes are flushed, as it is the only copy of them until
    // then.
    if (!RemoveUndoJournal(change.JournalPath)) {
        return Stuck(change, "its journal cannot be removed (" + ErrorReason(errno) + ")");
    }
    change.Status = PendingStatus::PutBack;
    return change;
}
