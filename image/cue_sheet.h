#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// CUE sheets, as disc dumps describe their tracks: FILE "name" BINARY (the file that holds the
// tracks after it, named relative to the sheet), TRACK nn TYPE, INDEX nn mm:ss:ff (a position
// in that file, 75 frames a second), PREGAP mm:ss:ff (silence that no file holds). REM,
// CATALOG, CDTEXTFILE, TITLE, PERFORMER, SONGWRITER, FLAGS, ISRC and POSTGAP are read past.

enum class TrackType : std::uint8_t {
    Mode1Raw,     // MODE1/2352
    Mode2Raw,     // MODE2/2352
    Mode1Cooked,  // MODE1/2048: the data alone
    Audio,        // AUDIO
    Other,        // a type read but not supported here (MODE2/2336, CDG ...)
};

// The bytes a sector of the type takes in its file (2352 for Other).
std::size_t SectorBytesOf(TrackType type);

struct CueTrack {
    int Number = 0;
    TrackType Type = TrackType::Other;
    std::string TypeText;                 // as written, for messages
    std::size_t File = 0;                 // its FILE, in the order they are named
    std::optional<std::uint32_t> Index0;  // frames from its file's start
    std::uint32_t Index1 = 0;
    std::uint32_t Pregap = 0;  // frames
    std::size_t Line = 0;
};

struct CueSheet {
    std::vector<std::string> Files;  // as written
    std::vector<CueTrack> Tracks;
};

struct CueReading {
    CueSheet Sheet;
    std::string Error;  // why the text is no CUE sheet Korvane reads, with ErrorLine
    std::size_t ErrorLine = 0;
};

CueReading ReadCueSheet(std::string_view text);

// Whether the start of a file reads as a CUE sheet: text whose first command is one a sheet
// begins with (FILE, REM, CATALOG, TITLE, PERFORMER, SONGWRITER, CDTEXTFILE).
bool LooksLikeCueSheet(std::string_view start);
