#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "file_writer.h"
#include "ips_patch.h"
#include "rom_patch.h"

// The steps of putting a routine into a ROM image, as korvane-cli patch takes them and the
// routine window's "Patch ROM image..." and "Write IPS patch..." take them too: the file opened
// and held, its leftovers tidied, the change made and checked, the IPS patch made, the backup
// kept and the change written. Each step that fails says why in a message's words.

// What a backup of the image is named after: "game.bin.orig".
inline constexpr std::string_view RomBackupSuffix = ".orig";

// The largest image a patch grows: 1 GiB.
inline constexpr std::size_t MaxPatchedRomBytes = std::size_t{1} << 30;

// Opens the ROM image for the patch, its lock held until the HeldFile goes: see
// HeldFile::Open.
struct OpenedRom {
    std::optional<HeldFile> Rom;  // none when it cannot be held
    std::string Failure;          // why not, when it cannot
    std::string Notice;           // that a patch of it cut short was put back, when one was
};
OpenedRom OpenRomForPatch(const std::string& path);

// Removes what a backup or an IPS patch cut short left beside them (the IPS path may be empty).
void TidyPatchOutputs(const std::string& romPath, const std::string& ipsPath);

// The change the routine makes to the held image: the routine's .expect checked first, then
// the request's own.
RomPatch PatchHeldRom(const AssembledRoutine& routine, RomPatchRequest request,
                      const HeldFile& rom);

// "cannot read 'game.bin': Input/output error".
std::string RomReadFailure(std::string_view romPath, int error);

// The patch as an IPS patch, reading from the image only the one byte a record may need; the
// message when it cannot be made (the image unread, or a change IPS cannot place).
struct RomIps {
    std::string Bytes;
    std::string Failure;
    bool Refused = false;  // the change cannot be an IPS patch, rather than the file unread
};
RomIps MakeRomIps(const RomPatch& patch, const HeldFile& rom, std::string_view romPath);

// Keeps the image as it is now at romPath + RomBackupSuffix (an existing backup is kept as it
// is); the message when it cannot.
std::optional<std::string> KeepRomBackup(const HeldFile& rom, const std::string& romPath);

// Writes the change into the image, all of it or nothing; the message when it cannot.
std::optional<std::string> WriteRomPatch(HeldFile& rom, const RomPatch& patch,
                                         std::string_view romPath, bool inPlace);
