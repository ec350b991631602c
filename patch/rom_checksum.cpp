#include "rom_checksum.h"

#include <algorithm>
#include <cerrno>

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

}  // namespace

ChecksumFix FixMegaDriveChecksum(RomPatch& patch, const PatchedFile& file, std::string_view name) {
    ChecksumFix fix;
    const std::string quoted = "'" + std::string(name) + "'";
    if (patch.NewSize < MegaDriveSummedFrom) {
        fix.Problem = "--fix-checksum megadrive: " + quoted + " is " +
                      std::to_string(patch.NewSize) +
                      " bytes, too short for a Mega Drive header (the sum starts at 0x200)";
        return fix;
    }
    if (patch.NewSize % 2 != 0) {
        fix.Problem = "--fix-checksum megadrive: " + quoted + " is " +
                      std::to_string(patch.NewSize) +
                      " bytes, which is no whole number of 16-bit words";
        return fix;
    }
    for (const PatchRun& run : patch.Runs) {
        if (run.Offset < MegaDriveChecksumOffset + 2 &&
            run.Offset + run.Bytes.size() > MegaDriveChecksumOffset) {
            fix.Problem =
                "--fix-checksum megadrive sets the bytes at offset 0x18E, which the "
                "patch writes itself";
            return fix;
        }
    }
    std::string old;
    errno = 0;
    if (!file.Read(MegaDriveChecksumOffset, 2, old) || old.size() != 2) {
        fix.ReadError = errno != 0 ? errno : EIO;
        return fix;
    }
    fix.Old = static_cast<std::uint16_t>(static_cast<unsigned char>(old[0]) << 8 |
                                         static_cast<unsigned char>(old[1]));
    // The ROM as the patch leaves it, a piece at a time: the original's bytes, the runs over
    // them, zeros past the old end.
    std::uint32_t sum = 0;
    std::string piece;
    auto run = patch.Runs.begin();
    for (std::uint64_t at = MegaDriveSummedFrom; at < patch.NewSize; at += piece.size()) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, patch.NewSize - at));
        piece.clear();
        if (at < patch.OldSize) {
            const auto within =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, patch.OldSize - at));
            errno = 0;
            if (!file.Read(at, within, piece) || piece.size() != within) {
                fix.ReadError = errno != 0 ? errno : EIO;
                return fix;
            }
        }
        piece.resize(count, '\0');
        while (run != patch.Runs.end() && run->Offset + run->Bytes.size() <= at) {
            ++run;
        }
        for (auto r = run; r != patch.Runs.end() && r->Offset < at + count; ++r) {
            const std::uint64_t first = std::max(at, r->Offset);
            const std::uint64_t end = std::min(at + count, r->Offset + r->Bytes.size());
            std::copy(r->Bytes.begin() + static_cast<std::ptrdiff_t>(first - r->Offset),
                      r->Bytes.begin() + static_cast<std::ptrdiff_t>(end - r->Offset),
                      piece.begin() + static_cast<std::ptrdiff_t>(first - at));
        }
        for (std::size_t i = 0; i + 1 < piece.size(); i += 2) {
            sum += static_cast<std::uint32_t>(static_cast<unsigned char>(piece[i]) << 8 |
                                              static_cast<unsigned char>(piece[i + 1]));
        }
    }
    fix.New = static_cast<std::uint16_t>(sum);
    PatchRun checksum;
    checksum.Offset = MegaDriveChecksumOffset;
    checksum.Bytes = {static_cast<char>(fix.New >> 8), static_cast<char>(fix.New & 0xFF)};
    checksum.Before = old;
    // Into the runs in order, joined to a run that ends where it starts or starts where it ends.
    auto after = std::find_if(patch.Runs.begin(), patch.Runs.end(),
                              [](const PatchRun& r) { return r.Offset > MegaDriveChecksumOffset; });
    after = patch.Runs.insert(after, std::move(checksum));
    if (after + 1 != patch.Runs.end() && (after + 1)->Offset == MegaDriveChecksumOffset + 2) {
        after->Bytes += (after + 1)->Bytes;
        after->Before += (after + 1)->Before;
        patch.Runs.erase(after + 1);
    }
    if (after != patch.Runs.begin()) {
        auto before = after - 1;
        if (before->Offset + before->Bytes.size() == MegaDriveChecksumOffset) {
            before->Bytes += after->Bytes;
            before->Before += after->Before;
            patch.Runs.erase(after);
        }
    }
    return fix;
}
