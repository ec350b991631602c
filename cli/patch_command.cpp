/*
 * Runs the patch command, from its options to the changed image or the patch files. RunPatch
 * checks the options and assembles the sources before it opens the image, so that their errors end
 * the run early. A flat image goes from PatchRom straight to FinishPatch; a file inside a disc
 * image is looked up through the tracks, patched as if it stood alone, and its change turned by
 * PatchDiscSectors into one of the image file that holds it. FinishPatch writes the result and
 * prints the listing last, once the writing has worked. Wrong usage and failed reads or writes end
 * in ExitUsage, refused sources or changes in ExitRefused.
 */
#include "patch_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "bps_patch.h"
#include "cli_numbers.h"
#include "disc_image.h"
#include "disc_patch.h"
#include "hex_digits.h"
#include "ips_patch.h"
#include "message_text.h"
#include "output_file.h"
#include "rom_checksum.h"
#include "rom_patch.h"
#include "rom_patch_steps.h"
#include "routine_assembler.h"
#include "routine_output.h"
#include "routine_source.h"
#include "temporary_files.h"
#include "usage_text.h"
#include "vcdiff_patch.h"

namespace {

// Kept in 64 bits, so that the sum kLastAddress + 1, the end of the address space, does not wrap
// to 0.
constexpr std::uint64_t kLastAddress = 0xFFFFFFFF;

// true marks an option that takes a value, false a plain switch.
constexpr KnownOption kOptions[] = {
    {"--base", true},         {"--origin", true},    {"--expect", true},   {"--dry-run", false},
    {"--backup", false},      {"--grow", false},     {"--ips", true},      {"--bps", true},
    {"--xdelta", true},       {"--in-place", false}, {"--recover", false}, {"--file", true},
    {"--fix-checksum", true},
};

// The patch files patch writes instead of changing the image.
constexpr std::string_view kOutputOptions[] = {"--ips", "--bps", "--xdelta"};

// A patch file to make. Option is the entry of kOutputOptions that asked for it, and
// WritePatchFiles picks the format by it.
struct PatchOutput {
    std::string_view Option;
    std::string Path;
};

// The image file the patch changes: the one held, its name, and the change made to it.
struct PatchTarget {
    // Not owned: it points into the list of held files in RunPatch, which must stay as it is while
    // the target is used.
    HeldFile* File = nullptr;
    std::string Path;
};

std::string WordText(std::uint16_t word) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Highest digit first: for 0x8D80 the shifts 12, 8, 4 and 0 give "8", "D", "8" and "0",
    // leading zeros included.
    for (int shift = 12; shift >= 0; shift -= 4) {
        text.push_back(kDigits[(word >> shift) & 0xF]);
    }
    return text;
}

// "--expect ADDR=HEXBYTES"; an empty text, or the usage error.
std::string ReadExpectOption(std::string_view text, RoutineExpectation& expected) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return "bad --expect " + QuoteText(text) + ": give ADDR=HEXBYTES, as 0x06004010=8D800009";
    }
    std::uint64_t address = 0;
    if (std::string error =
            ReadCountOption("--expect", text.substr(0, equals), kLastAddress, address);
        !error.empty()) {
        return error;
    }
    auto bytes = ReadHexBytes(text.substr(equals + 1));
    if (!bytes) {
        return "bad --expect " + QuoteText(text) +
               ": the bytes are hex digit pairs, as 0x06004010=8D800009";
    }
    // The bytes may end exactly at the end of the address space: two bytes at 0xFFFFFFFE sum to
    // 0x100000000 and pass, three are refused.
    if (address + bytes->size() > kLastAddress + 1) {
        return "bad --expect " + QuoteText(text) +
               ": the bytes pass the end of the address space (0xFFFFFFFF)";
    }
    // expected is filled only after the checks, so a refused option leaves it as it was.
    expected.Address = static_cast<std::uint32_t>(address);
    expected.Bytes = std::move(*bytes);
    return {};
}

// Opens the ROM file for the patch, with the lock held until it ends; where a patch of it was
// cut short, its old bytes are put back first, and that is said.
std::optional<HeldFile> OpenRom(const std::string& path, const CliStreams& streams) {
    OpenedRom opened = OpenRomForPatch(path);
    if (!opened.Rom) {
        Report(streams, opened.Failure);
        return std::nullopt;
    }
    // A notice comes with a ROM that did open, so it is told and the run goes on.
    if (!opened.Notice.empty()) {
        Report(streams, opened.Notice);
    }
    return std::move(opened.Rom);
}

// korvane-cli patch ROM --recover: a patch cut short put back, and nothing else.
int Recover(const ParsedArguments& parsed, const CliStreams& streams) {
    if (parsed.Operands.size() != 1) {
        Report(streams, "--recover takes the ROM file alone" + UsageHint("patch"));
        return ExitUsage;
    }
    const std::string path(parsed.Operands[0]);
    const std::optional<HeldFile> rom = OpenRom(path, streams);
    if (!rom) {
        return ExitUsage;
    }
    // OpenRom has by now put back a patch that was cut short and told of it; what is left to say
    // is that there was none.
    if (rom->Pending().Status == PendingStatus::None) {
        streams.out->Append("no patch of " + QuoteText(path) + " was cut short\n");
    }
    return ExitDone;
}

// The patch files the change makes, each written whole where write says so; false after
// telling why one cannot be made or written.
bool WritePatchFiles(const std::vector<PatchOutput>& outputs, const RomPatch& change,
                     const PatchTarget& target, bool write, const CliStreams& streams,
                     int& status) {
    std::vector<ChangedRun> runs;
    runs.reserve(change.Runs.size());
    for (const PatchRun& run : change.Runs) {
        runs.push_back({run.Offset, run.Bytes, run.Before});
    }
    const FileChange fileChange{runs, change.OldSize, change.NewSize};
    // Patch files are made against the old bytes. They are read through the held file, which still
    // has them, as a run that makes patch files does not write the change into the image.
    const OriginalBytes original = [&target](std::uint64_t offset, std::size_t count,
                                             std::string& bytes) {
        return target.File->Read(offset, count, bytes);
    };
    // Always returns false, so that a failed read is told, given its status and passed on in one
    // return.
    const auto cannotRead = [&](int error) {
        Report(streams, "cannot read " + QuoteText(target.Path) + ": " + ErrorText(error));
        status = ExitUsage;
        return false;
    };
    // The patch files are made in memory before the first is written, so that when one cannot be
    // made, none is written.
    std::vector<std::string> made;
    for (const PatchOutput& output : outputs) {
        if (output.Option == "--ips") {
            // The callback can only answer that it failed; the reason is kept here for the
            // message.
            int readError = 0;
            const IpsPatch ips = MakeIpsPatch(fileChange, [&](std::uint64_t offset, char& byte) {
                std::string bytes;
                // Cleared first, so that a read that comes back short without setting errno is
                // told as EIO and not with the number of some earlier failure.
                errno = 0;
                if (!original(offset, 1, bytes) || bytes.size() != 1) {
                    readError = errno != 0 ? errno : EIO;
                    return false;
                }
                byte = bytes[0];
                return true;
            });
            // Looked at before Unplaced, so that a failed read is told as one and not as a change
            // that IPS cannot hold.
            if (readError != 0) {
                return cannotRead(readError);
            }
            if (ips.Unplaced) {
                Report(streams, "an IPS patch cannot hold the change at offset " +
                                    AddressText(static_cast<std::uint32_t>(*ips.Unplaced)) +
                                    ": its offsets end at 16 MiB (0xFFFFFF)");
                status = ExitRefused;
                return false;
            }
            made.push_back(ips.Bytes);
        } else if (output.Option == "--bps") {
            BpsPatch bps = MakeBpsPatch(fileChange, original);
            if (bps.ReadError != 0) {
                return cannotRead(bps.ReadError);
            }
            made.push_back(std::move(bps.Bytes));
        } else {
            // Stands for --xdelta, the one entry of kOutputOptions left; an option added there
            // needs a branch of its own above. This format is made from the change alone, without
            // reading the image.
            made.push_back(MakeVcdiffPatch(fileChange));
        }
    }
    // made[i] belongs to outputs[i]. A dry run comes this far too, with write false, and the loop
    // ends before its first step.
    for (std::size_t i = 0; i < outputs.size() && write; ++i) {
        if (const auto reason = WriteOutputFile(outputs[i].Path, made[i])) {
            Report(streams, "cannot write " + QuoteText(outputs[i].Path) + ": " + *reason);
            status = ExitUsage;
            return false;
        }
    }
    return true;
}

// Writes the change into the image file (after its backup), or the patch files instead, then
// the listing; or the listing alone for a dry run.
int FinishPatch(const RomPatch& change, const PatchTarget& target, const std::string& listing,
                const std::vector<PatchOutput>& outputs, const ParsedArguments& parsed,
                const CliStreams& streams) {
    int status = ExitDone;
    if (!outputs.empty()) {
        // Made before the dry run stops, so that one tells what cannot be made.
        if (!WritePatchFiles(outputs, change, target, !parsed.Has("--dry-run"), streams, status)) {
            return status;
        }
    }
    // With patch files the image stays as it is, as in a dry run, so neither goes on to the backup
    // and the write.
    if (parsed.Has("--dry-run") || !outputs.empty()) {
        streams.out->Append(listing);
        return ExitDone;
    }
    // The backup must come before the write, while the file still holds its old bytes, and a
    // failed backup stops the patch.
    if (parsed.Has("--backup")) {
        if (const auto failure = KeepRomBackup(*target.File, target.Path)) {
            Report(streams, *failure);
            return ExitUsage;
        }
    }
    if (const auto failure =
            WriteRomPatch(*target.File, change, target.Path, parsed.Has("--in-place"))) {
        Report(streams, *failure);
        return ExitUsage;
    }
    streams.out->Append(listing);
    return ExitDone;
}

void ReportProblems(const RomPatch& patch, const CliStreams& streams) {
    for (const PatchProblem& problem : patch.Problems) {
        if (problem.Line == 0) {
            Report(streams, problem.Message);
        } else {
            ReportRoutineError(streams, problem.File, problem.Line, problem.Message);
        }
    }
}

}  // namespace

int RunPatch(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (const auto status = AnswerCommonOptions(parsed, "patch", PatchHelpText(), streams)) {
        return *status;
    }
    const auto usage = [&](const std::string& message) {
        Report(streams, message + UsageHint("patch"));
        return ExitUsage;
    };
    // Answered before the operand count and --base are checked, as a recovery needs neither a
    // source nor an address.
    if (parsed.Has("--recover")) {
        return Recover(parsed, streams);
    }
    if (parsed.Operands.size() < 2) {
        return usage(parsed.Operands.empty() ? "give the ROM file and the source"
                                             : "give the source after the ROM file");
    }
    const auto baseText = parsed.Value("--base");
    if (!baseText) {
        return usage("give --base, the address of the ROM file's first byte");
    }
    std::uint32_t base = 0;
    if (std::string error = ReadAddressOption("--base", *baseText, base); !error.empty()) {
        return usage(error);
    }
    // The assembler needs an address to start from, so the base stands in for a missing --origin;
    // bytes that would land there for that reason alone are refused after assembling.
    std::uint32_t origin = base;
    const auto originText = parsed.Value("--origin");
    if (originText) {
        if (std::string error = ReadAddressOption("--origin", *originText, origin);
            !error.empty()) {
            return usage(error);
        }
    }
    RomPatchRequest request;
    // --expect may be given more than once, so the options are walked in order and each one found
    // adds an expectation.
    for (const auto& [name, value] : parsed.Options) {
        if (name == "--expect") {
            RoutineExpectation expected;
            if (std::string error = ReadExpectOption(value, expected); !error.empty()) {
                return usage(error);
            }
            request.Expectations.push_back(std::move(expected));
        }
    }
    const bool backup = parsed.Has("--backup");
    request.Grow = parsed.Has("--grow");
    const auto inside = parsed.Value("--file");
    if (inside && inside->empty()) {
        return usage("--file needs the name of a file in the disc image");
    }
    if (inside && request.Grow) {
        return usage("--grow extends a ROM file, but a file inside a disc image cannot grow");
    }
    const auto checksum = parsed.Value("--fix-checksum");
    if (checksum && *checksum != "megadrive") {
        return usage(
            "--fix-checksum takes megadrive (the checksum of a Mega Drive or 32X "
            "ROM's header), not " +
            QuoteText(*checksum));
    }
    if (checksum && inside) {
        return usage(
            "--fix-checksum megadrive is for a Mega Drive or 32X ROM, not a file inside "
            "a disc image");
    }
    const std::string romPath(parsed.Operands[0]);
    if (romPath == "-") {
        return usage("the ROM file is a file, not standard input");
    }
    // The first operand is the ROM, the rest are sources.
    const std::span<const std::string_view> sourceNames = std::span(parsed.Operands).subspan(1);
    std::vector<PatchOutput> outputs;
    // Walks the fixed list and not the command line, so that the patch files are made and written
    // in the same order however the options were given.
    for (const std::string_view option : kOutputOptions) {
        const auto text = parsed.Value(option);
        if (!text) {
            continue;
        }
        if (text->empty()) {
            return usage(std::string(option) + " needs a file name");
        }
        if (backup) {
            return usage("--backup keeps the ROM file's original, which " + std::string(option) +
                         " leaves as it is");
        }
        const std::string path(*text);
        // Writing the output would replace what the patch is made from. The comparison is by file
        // and not by name, so a link to the ROM is caught too.
        if (IsOneOfTheInputs(path, std::span(parsed.Operands).first(1))) {
            return usage(std::string(option) + " " + QuoteText(*text) + " is the ROM file itself");
        }
        if (IsOneOfTheInputs(path, sourceNames)) {
            return usage(std::string(option) + " " + QuoteText(*text) + " is one of the sources");
        }
        for (const PatchOutput& other : outputs) {
            // Both tests are needed: the first finds two names of one file that exists, the second
            // finds the same name given twice for a file that does not exist yet.
            const std::string_view names[] = {other.Path};
            if (IsOneOfTheInputs(path, names) || path == other.Path) {
                return usage(std::string(option) + " " + QuoteText(*text) + " is " +
                             std::string(other.Option) + "'s file too");
            }
        }
        outputs.push_back({option, path});
    }

    std::vector<RoutineSource> sources;
    if (!ReadRoutineSources(sourceNames, streams, sources)) {
        return ExitUsage;
    }
    // Done before the ROM is opened, so that errors in the sources end the run without locking the
    // ROM or putting anything back in it.
    AssembledRoutine routine = AssembleRoutine(RoutineTexts(sources), origin);
    if (routine.Errors.empty() && !originText && !routine.Pieces.empty() &&
        routine.Pieces[0].Line == 0) {
        // Without --origin the bytes before the first .at have no address of their own: they
        // are not put at the start of the file.
        for (const RoutineListingLine& line : routine.Listing) {
            // A line whose End equals its Begin writes nothing and needs no address. The first
            // line that writes bytes is reported and the search stops, as the lines after it would
            // repeat the same error.
            if (line.End > line.Begin) {
                routine.Errors.push_back({line.File, line.Line,
                                          "this line stands at no address: give --origin, or "
                                          ".at ADDRESS before it"});
                break;
            }
        }
    }
    if (!routine.Errors.empty()) {
        ReportRoutineErrors(streams, routine);
        return ExitRefused;
    }
    if (routine.Pieces.empty()) {
        Report(streams, "the source writes no bytes: there is nothing to patch");
        return ExitRefused;
    }

    std::optional<HeldFile> rom = OpenRom(romPath, streams);
    if (!rom) {
        return ExitUsage;
    }
    const auto cannotRead = [&](const std::string& path, int error) {
        Report(streams, "cannot read " + QuoteText(path) + ": " + ErrorText(error));
        return ExitUsage;
    };
    request.Base = base;
    request.MaxBytes = MaxPatchedRomBytes;
    // Expectations written in the sources go in front of those from --expect.
    request.Expectations.insert(request.Expectations.begin(), routine.Expectations.begin(),
                                routine.Expectations.end());

    DiscImage image = TellImage(
        romPath, rom->Size(), [&rom](std::uint64_t offset, std::size_t count, std::string& bytes) {
            return rom->Read(offset, count, bytes);
        });
    if (!image.Error.empty()) {
        Report(streams, image.Error);
        return ExitUsage;
    }
    if (inside && !image.Disc()) {
        return usage("--file names a file inside a disc image, but " + QuoteText(romPath) +
                     " is none: neither a CUE sheet, a raw track of 2352-byte sectors nor an ISO "
                     "image");
    }
    // An ISO image passes without --file, as it can be patched by plain file offsets. In a raw
    // track other bytes stand between the sectors' data, and a CUE sheet is text that names the
    // image files, so neither can be patched by an offset into the file given.
    if (!inside && (image.Kind == ImageKind::RawTrack || image.Kind == ImageKind::CueSheet)) {
        return usage(QuoteText(romPath) +
                     " is a disc image: give --file NAME, the file in it that the patch is for");
    }
    // The image files that hold data tracks, held for the patch: the one that changes is among
    // them.
    std::vector<std::optional<HeldFile>> held(image.Files.size());
    // held has one place for each entry of image.Files, under the same index. Files without a data
    // track, such as audio, keep an empty place and are neither opened nor locked.
    if (image.Kind == ImageKind::CueSheet) {
        for (const CueTrack& track : image.Sheet.Tracks) {
            const bool data = track.Type == TrackType::Mode1Raw ||
                              track.Type == TrackType::Mode2Raw ||
                              track.Type == TrackType::Mode1Cooked;
            // Several data tracks may lie in one file; it is opened for the first of them and
            // shared by the others.
            if (data && !held[track.File]) {
                held[track.File] = OpenRom(image.Files[track.File], streams);
                if (!held[track.File]) {
                    return ExitUsage;
                }
            }
        }
    } else {
        // Here the file named on the command line is the image itself. rom is moved from, so the
        // code below has to go through held.
        held[0] = std::move(rom);
    }
    // What a backup or a patch file cut short left, tidied on every run.
    const auto tidy = [&](const std::string& imagePath) {
        // The backup's name is in the list even without --backup, since an earlier run may have
        // been the one that was cut short.
        std::vector<std::string> leftovers{imagePath + std::string(RomBackupSuffix)};
        for (const PatchOutput& output : outputs) {
            leftovers.push_back(output.Path);
        }
        for (const std::string& output : leftovers) {
            // Leftovers are looked for in the folder of the file they were meant to become, under
            // its name.
            const auto [folder, name] = SplitPath(output);
            RemoveLeftoverTemporaryFiles(folder, name);
        }
    };

    if (!inside) {
        // A flat ROM image, or an ISO image patched as the flat file it is.
        PatchTarget target{&*held[0], romPath};
        tidy(romPath);
        request.Name = romPath;
        const PatchedFile file{
            target.File->Size(),
            [&target](std::uint64_t offset, std::size_t count, std::string& bytes) {
                return target.File->Read(offset, count, bytes);
            }};
        RomPatch patch = PatchRom(routine, request, file);
        // Checked before Problems, so that a failed read is not told as a refused change.
        if (patch.ReadError != 0) {
            return cannotRead(romPath, patch.ReadError);
        }
        if (!patch.Problems.empty()) {
            ReportProblems(patch, streams);
            return ExitRefused;
        }
        // Made before the checksum is worked out, so that the header's word gets a line of its own
        // at the end and does not mix with the lines of the source.
        std::string listing = PatchListingText(routine, base, patch);
        if (checksum) {
            // Has to follow PatchRom, as the sum is taken over the words as patched, and come
            // before FinishPatch, which writes the change.
            const ChecksumFix fix = FixMegaDriveChecksum(patch, file, romPath);
            if (fix.ReadError != 0) {
                return cannotRead(romPath, fix.ReadError);
            }
            if (!fix.Problem.empty()) {
                Report(streams, fix.Problem);
                return ExitRefused;
            }
            // substr(2) takes off the "0x", so that the line starts with bare digits and a colon
            // as other listing lines do, "06004012:".
            listing +=
                AddressText(base + static_cast<std::uint32_t>(MegaDriveChecksumOffset)).substr(2) +
                ":\t" + WordText(fix.Old) + "\t" + WordText(fix.New) +
                "\t(the header's checksum of the words from 0x200 on)\n";
        }
        return FinishPatch(patch, target, listing, outputs, parsed, streams);
    }

    // Reads by index into image.Files. For a file that is not held errno is set as well, so that
    // the failure has a number to tell.
    const ImageBytes readImage = [&held](std::size_t file, std::uint64_t offset, std::size_t count,
                                         std::string& bytes) {
        if (file >= held.size() || !held[file]) {
            errno = EBADF;
            return false;
        }
        return held[file]->Read(offset, count, bytes);
    };
    if (image.Kind == ImageKind::CueSheet) {
        // Placing the tracks takes the sizes of the files the sheet names. A held file gives its
        // size itself; for one that is not held stat is enough, and a file that cannot be found
        // gives no size.
        LayTracks(image, readImage, [&](const std::string& path) -> std::optional<std::uint64_t> {
            for (std::size_t i = 0; i < image.Files.size(); ++i) {
                if (image.Files[i] == path && held[i]) {
                    return held[i]->Size();
                }
            }
            struct stat info {};
            if (stat(path.c_str(), &info) != 0) {
                return std::nullopt;
            }
            return static_cast<std::uint64_t>(info.st_size);
        });
        if (!image.Error.empty()) {
            Report(streams, image.Error);
            return ExitUsage;
        }
    }
    const DiscFileLookup lookup = FindDiscFile(image, readImage, *inside);
    if (!lookup.File) {
        Report(streams, "cannot patch " + QuoteText(*inside) + " in " + QuoteText(romPath) + ": " +
                            lookup.Error);
        return ExitUsage;
    }
    const DiscFile& discFile = *lookup.File;
    // With a CUE sheet the file to change is not the sheet the user named but the image file in
    // which the found track lies. Messages, backup and writing all use that one from here on.
    const std::size_t holder = discFile.Track->File;
    PatchTarget target{&*held[holder], image.Files[holder]};
    // The earlier comparison knew only the name on the command line; which image file stands
    // behind a sheet is known only now.
    for (const PatchOutput& output : outputs) {
        const std::string_view names[] = {target.Path};
        if (IsOneOfTheInputs(output.Path, names)) {
            return usage(std::string(output.Option) + " " + QuoteText(output.Path) +
                         " is the image file itself");
        }
    }
    tidy(target.Path);
    const HoldingFileBytes readHolder = [&target](std::uint64_t offset, std::size_t count,
                                                  std::string& bytes) {
        return target.File->Read(offset, count, bytes);
    };
    // PatchRom learns only that a read failed; the reader leaves here what is wrong with the
    // sector.
    std::string sectorProblem;
    const PatchedFile file{discFile.Size(),
                           [&](std::uint64_t offset, std::size_t count, std::string& bytes) {
                               return ReadDiscFileBytes(discFile, target.Path, readHolder, offset,
                                                        count, bytes, sectorProblem);
                           }};
    request.Name = discFile.File.Path;
    // A file in a disc image keeps its size, which the equal old and new sizes further down rely
    // on.
    request.CanGrow = false;
    const RomPatch patch = PatchRom(routine, request, file);
    // Tested before ReadError because its text says more than an error number would.
    if (!sectorProblem.empty()) {
        Report(streams, sectorProblem);
        return ExitUsage;
    }
    if (patch.ReadError != 0) {
        return cannotRead(target.Path, patch.ReadError);
    }
    if (!patch.Problems.empty()) {
        ReportProblems(patch, streams);
        return ExitRefused;
    }
    // patch counts offsets within the file on the disc, while the write needs offsets within the
    // image file. The two differ by more than a fixed distance on a raw track, where 2048 bytes of
    // data take up a sector of 2352.
    const DiscPatch sectors = PatchDiscSectors(patch, discFile, target.Path, readHolder);
    if (!sectors.Error.empty()) {
        Report(streams, sectors.Error);
        return ExitUsage;
    }
    // The change to the image file, in the form FinishPatch takes for a flat ROM as well, so that
    // backup, patch files and writing work alike for both.
    RomPatch change;
    change.Runs = sectors.Runs;
    change.OldSize = target.File->Size();
    change.NewSize = change.OldSize;
    // Built from patch and not from change, so that the lines follow the source and give offsets
    // in the disc's file, with the sector of each beside it.
    const std::string listing =
        PatchListingText(routine, base, patch, [&discFile](std::uint64_t offset) {
            return "offset 0x" + LowerHexText(offset) + ", sector " +
                   std::to_string(discFile.LbaOf(offset));
        });
    return FinishPatch(change, target, listing, outputs, parsed, streams);
}
