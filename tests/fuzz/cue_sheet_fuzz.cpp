// CUE sheets: any text is read without harm; a sheet read has tracks numbered one after the
// other, each in a file it names, with INDEX 01 at or after INDEX 00; a refused one says why
// and on which line. Laid over files of any size, its tracks stand within them.
#include <cstdint>
#include <string>
#include <string_view>

#include "cue_sheet.h"
#include "disc_image.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static_cast<void>(LooksLikeCueSheet(text));
    const CueReading reading = ReadCueSheet(text);
    if (!reading.Error.empty()) {
        FuzzCheck(reading.ErrorLine >= 1, "a refusal names its line");
        FuzzCheck(reading.Sheet.Tracks.empty(), "a refused sheet holds no tracks");
        return 0;
    }
    const CueSheet& sheet = reading.Sheet;
    FuzzCheck(!sheet.Tracks.empty(), "a sheet read has a track");
    for (std::size_t i = 0; i < sheet.Tracks.size(); ++i) {
        const CueTrack& track = sheet.Tracks[i];
        FuzzCheck(track.File < sheet.Files.size(), "a track is in a file the sheet names");
        FuzzCheck(i == 0 || track.Number == sheet.Tracks[i - 1].Number + 1,
                  "tracks are numbered one after the other");
        FuzzCheck(!track.Index0 || *track.Index0 <= track.Index1, "INDEX 01 follows INDEX 00");
    }
    // Laid over files of a size the input gives, each track lies within its file.
    DiscImage image;
    image.Kind = ImageKind::CueSheet;
    image.Sheet = sheet;
    image.Files.assign(sheet.Files.size(), "f");
    const std::uint64_t fileSize = size * 2352;
    LayTracks(
        image,
        [](std::size_t, std::uint64_t, std::size_t, std::string& bytes) {
            bytes.clear();
            return true;
        },
        [fileSize](const std::string&) { return std::optional<std::uint64_t>(fileSize); });
    for (const DiscTrack& track : image.Tracks) {
        FuzzCheck(track.Sectors == 0 ||
                      track.FileOffset + track.Sectors * track.SectorBytes() <= fileSize,
                  "a track's sectors lie within its file");
    }
    return 0;
}
