#include "rom_patch_steps.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "file_io.h"
#include "file_outcome_text.h"
#include "message_text.h"
#include "routine_output.h"
#include "temporary_files.h"

OpenedRom OpenRomForPatch(const std::string& path) {
    OpenedRom opened;
    HeldFile rom = HeldFile::Open(path);
    if (!rom.Held()) {
        if (rom.Outcome().Status == FileStatus::Stuck) {
            const PendingChange& pending = rom.Pending();
            opened.Failure = "cannot patch " + QuoteText(path) +
                             ": a patch of it was cut short, and its old bytes cannot be put "
                             "back (" +
                             pending.Reason + "); they are kept in " +
                             QuoteText(pending.JournalPath);
        } else {
            opened.Failure =
                "cannot read " + QuoteText(path) + ": " + *FileOutcomeText(rom.Outcome());
        }
        return opened;
    }
    if (rom.Pending().Status == PendingStatus::PutBack) {
        opened.Notice =
            "a patch of " + QuoteText(path) + " was cut short: its old bytes are put back";
    }
    opened.Rom = std::move(rom);
    return opened;
}

void TidyPatchOutputs(const std::string& romPath, const std::string& ipsPath) {
    for (const std::string& output : {romPath + std::string(RomBackupSuffix), ipsPath}) {
        if (!output.empty()) {
            const auto [folder, name] = SplitPath(output);
            RemoveLeftoverTemporaryFiles(folder, name);
        }
    }
}

RomPatch PatchHeldRom(const AssembledRoutine& routine, RomPatchRequest request,
                      const HeldFile& rom) {
    request.Expectations.insert(request.Expectations.begin(), routine.Expectations.begin(),
                                routine.Expectations.end());
    const PatchedFile file{rom.Size(),
                           [&rom](std::uint64_t offset, std::size_t count, std::string& bytes) {
                               return rom.Read(offset, count, bytes);
                           }};
    return PatchRom(routine, request, file);
}

std::string RomReadFailure(std::string_view romPath, int error) {
    return "cannot read " + QuoteText(romPath) + ": " + std::strerror(error);
}

RomIps MakeRomIps(const RomPatch& patch, const HeldFile& rom, std::string_view romPath) {
    std::vector<ChangedRun> runs;
    runs.reserve(patch.Runs.size());
    for (const PatchRun& run : patch.Runs) {
        runs.push_back({run.Offset, run.Bytes, run.Before});
    }
    const FileChange change{runs, patch.OldSize, patch.NewSize};
    int readError = 0;
    IpsPatch ips = MakeIpsPatch(change, [&](std::uint64_t offset, char& byte) {
        std::string bytes;
        if (!rom.Read(offset, 1, bytes) || bytes.size() != 1) {
            readError = errno != 0 ? errno : EIO;
            return false;
        }
        byte = bytes[0];
        return true;
    });
    RomIps made;
    if (readError != 0) {
        made.Failure = RomReadFailure(romPath, readError);
    } else if (ips.Unplaced) {
        made.Refused = true;
        made.Failure = "an IPS patch cannot hold the change at offset " +
                       AddressText(static_cast<std::uint32_t>(*ips.Unplaced)) +
                       ": its offsets end at 16 MiB (0xFFFFFF)";
    } else {
        made.Bytes = std::move(ips.Bytes);
    }
    return made;
}

std::optional<std::string> KeepRomBackup(const HeldFile& rom, const std::string& romPath) {
    const std::string backupPath = romPath + std::string(RomBackupSuffix);
    if (const auto reason = FileOutcomeText(rom.KeepCopy(backupPath))) {
        return "cannot keep a backup in " + QuoteText(backupPath) + ": " + *reason;
    }
    return std::nullopt;
}

std::optional<std::string> WriteRomPatch(HeldFile& rom, const RomPatch& patch,
                                         std::string_view romPath, bool inPlace) {
    const std::vector<std::string> replaced = patch.Replaced();
    ApplyOptions options;
    options.InPlace = inPlace;
    if (const auto reason = FileOutcomeText(rom.Apply(patch.Edit(), options, &replaced))) {
        return "cannot write " + QuoteText(romPath) + ": " + *reason;
    }
    return std::nullopt;
}
