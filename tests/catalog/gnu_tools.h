#pragma once

// Running GNU binutils for SH (Debian package binutils-sh-elf) from a test: finding a tool,
// a scratch folder for its files, and reading objdump's listing.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gnu_tools {

namespace fs = std::filesystem;

std::optional<fs::path> FindOnPath(std::string_view name);

std::string Quoted(const fs::path& path);

// A scratch folder of one test, removed again with the object.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view label);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Writes the words big-endian, as the SH-2 holds code in memory.
bool WriteBigEndian(const fs::path& file, const std::vector<std::uint16_t>& words);

// Runs a shell command; returns its exit status.
int Run(const std::string& command);

// sh-elf-as, sh-elf-ld and sh-elf-objcopy, where all three are on PATH.
struct GnuLinker {
    fs::path as;
    fs::path ld;
    fs::path objcopy;
};
std::optional<GnuLinker> FindGnuLinker();

// The flat image GNU's tools make of an SH-2 source placed at origin ("0x06004000"): sh-elf-as
// --isa=sh2 --big, sh-elf-ld -Ttext=origin, sh-elf-objcopy -O binary -j .text, their files in
// folder; nothing where a step fails.
std::optional<std::string> GnuFlatImage(const GnuLinker& tools, const fs::path& source,
                                        const std::string& origin, const fs::path& folder);

// One line of objdump's disassembly: the bytes as printed ("71 ff") and the instruction text
// with objdump's "!" comment cut off (kept apart as the remark) and every run of blanks and tabs
// made one blank
// ("add #-1,r1").
struct ListingLine {
    std::string bytes;
    std::string text;
    std::string remark;  // what follows the "!", one blank each run ("12345678"), or empty
};

// Reads `sh-elf-objdump -D` output, keyed by address.
std::map<std::uint32_t, ListingLine> ReadListing(const fs::path& listing);

// Text with every run of blanks and tabs made one blank, and none at either end.
std::string OneBlank(std::string_view text);

}  // namespace gnu_tools
