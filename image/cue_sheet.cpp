/*
 * Turns the text of a CUE sheet into files and tracks, or into one error with the line it
 * concerns. The text is read once, line by line: a line is split into words, the first picks the
 * command, and FILE, TRACK, INDEX and PREGAP build on what the lines before them left. A track
 * must have its INDEX 01 before the next FILE or TRACK, or the end. Positions that pass are in
 * order within a file, and LayTracks, which subtracts them unsigned, needs that. A quick test of a
 * file's first bytes tells beforehand whether it is worth reading as a sheet.
 */
#include "cue_sheet.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr std::uint32_t kFramesPerSecond = 75;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Commands and types are compared in capitals, so "file" reads as FILE. The cast matters for bytes
// above 127: toupper is undefined for a negative char.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// The words of a line, a quoted one whole (without its quotes); false where a quote is left
// open.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && IsBlank(line[at])) {
            ++at;
        }
        if (at == line.size()) {
            break;
        }
        // A quote opens a quoted word only where a word starts; inside one, as in ab"c, it is a
        // plain character. Two quotes with nothing between give an empty word, which FILE refuses
        // as a name.
        if (line[at] == '"') {
            const std::size_t end = line.find('"', at + 1);
            if (end == std::string_view::npos) {
                return false;
            }
            words.emplace_back(line.substr(at + 1, end - at - 1));
            // No blank is needed after the closing quote: "a"b gives the two words a and b.
            at = end + 1;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !IsBlank(line[end])) {
            ++end;
        }
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return true;
}

// mm:ss:ff as frames; nothing where it does not read so.
std::optional<std::uint32_t> ReadTime(std::string_view text) {
    std::array<std::uint32_t, 3> parts{};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ':') {
            // A colon needs a digit before it, and a third colon is refused here, before parts
            // could be written past its end.
            if (digits == 0 || ++part == parts.size()) {
                return std::nullopt;
            }
            digits = 0;
            continue;
        }
        // Three digits a field at most keep the sum small: the longest time, 999:59:74, is
        // 4,499,999 frames, well inside 32 bits.
        if (std::isdigit(static_cast<unsigned char>(c)) == 0 || ++digits > 3) {
            return std::nullopt;
        }
        parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (part != 2 || digits == 0 || parts[1] > 59 || parts[2] >= kFramesPerSecond) {
        return std::nullopt;
    }
    // 01:02:03 gives (1 * 60 + 2) * 75 + 3 = 4653 frames.
    return (parts[0] * 60 + parts[1]) * kFramesPerSecond + parts[2];
}

// One digit or two, so "1" and "01" both give 1; signs and empty text give nothing. The range is
// left to the caller, as 0 is a good index but no track number.
std::optional<int> ReadTwoDigits(std::string_view text) {
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
    }
    return value;
}

struct TrackTypeName {
    std::string_view Name;
    TrackType Type;
};

// A type listed as Other still reads as a track, so the tracks after it keep their numbers and
// places; a type not listed fails the whole sheet.
constexpr TrackTypeName kTrackTypes[] = {
    {"MODE1/2352", TrackType::Mode1Raw},    {"MODE2/2352", TrackType::Mode2Raw},
    {"MODE1/2048", TrackType::Mode1Cooked}, {"AUDIO", TrackType::Audio},
    {"MODE2/2336", TrackType::Other},       {"MODE2/2048", TrackType::Other},
    {"MODE2/2324", TrackType::Other},       {"CDG", TrackType::Other},
    {"CDI/2336", TrackType::Other},         {"CDI/2352", TrackType::Other},
};

// These are skipped before their arguments are looked at. A command neither here nor handled in
// ReadCueSheet is an error.
constexpr std::string_view kPassedOver[] = {
    "REM", "CATALOG", "CDTEXTFILE", "TITLE", "PERFORMER", "SONGWRITER", "FLAGS", "ISRC", "POSTGAP"};

constexpr std::string_view kFirstCommands[] = {"FILE",      "REM",        "CATALOG",   "TITLE",
                                               "PERFORMER", "SONGWRITER", "CDTEXTFILE"};

}  // namespace

// LayTracks multiplies frames by this to get byte offsets: 10 frames take 20,480 bytes of
// MODE1/2048 but 23,520 of MODE1/2352.
std::size_t SectorBytesOf(TrackType type) {
    return type == TrackType::Mode1Cooked ? 2048 : 2352;
}

// Stops at the first line it cannot take. The Sheet then comes back empty with Error and ErrorLine
// set; on success Error is empty.
CueReading ReadCueSheet(std::string_view text) {
    CueReading reading;
    CueSheet& sheet = reading.Sheet;
    // The message is taken by value because callers build it from the last track, which is cleared
    // in here.
    const auto fail = [&reading](std::size_t line, std::string message) {
        reading.Error = std::move(message);
        reading.ErrorLine = line;
        reading.Sheet = {};
        return reading;
    };
    // A UTF-8 byte order mark would otherwise stick to the first word and make it an unknown
    // command.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::vector<std::string> words;
    std::size_t number = 0;
    // Starts as true so that the first FILE and TRACK pass. It turns false only when a track is
    // added, so Tracks.back() exists wherever it is found false.
    bool indexed = true;  // whether the last track has its INDEX 01
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // With CRLF line ends the last word would otherwise carry the '\r', and "BINARY\r" would
        // be an unknown type.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.find('\0') != std::string_view::npos) {
            return fail(number, "a NUL byte: this is no CUE sheet's text");
        }
        // Splitting comes before the command is known, so an open quote is an error even on a REM
        // line.
        if (!SplitWords(line, words)) {
            return fail(number, "a quote is not closed");
        }
        if (words.empty()) {
            continue;
        }
        const std::string command = Upper(words[0]);
        if (std::find(std::begin(kPassedOver), std::end(kPassedOver), command) !=
            std::end(kPassedOver)) {
            continue;
        }
        if (command == "FILE") {
            if (words.size() != 3) {
                return fail(number, "FILE takes a name and a type, as FILE \"game.bin\" BINARY");
            }
            if (!indexed) {
                return fail(number, "track " + std::to_string(sheet.Tracks.back().Number) +
                                        " has no INDEX 01");
            }
            const std::string type = Upper(words[2]);
            if (type != "BINARY" && type != "MOTOROLA" && type != "WAVE" && type != "MP3" &&
                type != "AIFF") {
                return fail(number, "unknown FILE type '" + words[2] + "'");
            }
            if (words[1].empty()) {
                return fail(number, "FILE names no file");
            }
            // A file of another type does not hold the sectors as they stand on the disc: its
            // tracks are read as Other.
            sheet.Files.push_back(type == "BINARY" ? words[1] : std::string());
            continue;
        }
        if (command == "TRACK") {
            if (sheet.Files.empty()) {
                return fail(number, "TRACK before any FILE");
            }
            if (!indexed) {
                return fail(number, "track " + std::to_string(sheet.Tracks.back().Number) +
                                        " has no INDEX 01");
            }
            // A wrong number of words gives nothing here, so the one check below covers it too,
            // and words[2] surely exists after it.
            const auto trackNumber = words.size() == 3 ? ReadTwoDigits(words[1]) : std::nullopt;
            if (!trackNumber || *trackNumber < 1 || *trackNumber > 99) {
                return fail(number,
                            "TRACK takes a number from 1 to 99 and a type, as TRACK 01 "
                            "MODE1/2352");
            }
            // The first track may have any number from 1 to 99; the later ones go up by one,
            // across FILE lines too.
            if (!sheet.Tracks.empty() && *trackNumber != sheet.Tracks.back().Number + 1) {
                return fail(number, "track " + std::to_string(*trackNumber) + " follows track " +
                                        std::to_string(sheet.Tracks.back().Number));
            }
            CueTrack track;
            track.Number = *trackNumber;
            track.TypeText = words[2];
            track.File = sheet.Files.size() - 1;
            track.Line = number;
            const std::string type = Upper(words[2]);
            const auto known =
                std::find_if(std::begin(kTrackTypes), std::end(kTrackTypes),
                             [&type](const TrackTypeName& name) { return name.Name == type; });
            if (known == std::end(kTrackTypes)) {
                return fail(number, "unknown track type '" + words[2] + "'");
            }
            // An empty file name overrides the written type: a MODE1/2352 track in a WAVE file
            // becomes Other.
            track.Type = sheet.Files.back().empty() ? TrackType::Other : known->Type;
            sheet.Tracks.push_back(std::move(track));
            indexed = false;
            continue;
        }
        if (command == "INDEX" || command == "PREGAP") {
            if (sheet.Tracks.empty()) {
                return fail(number, command + " before any TRACK");
            }
            CueTrack& track = sheet.Tracks.back();
            // Where the time stands among the words, which also fixes their count: three for
            // INDEX, two for PREGAP.
            const std::size_t timeWord = command == "INDEX" ? 2 : 1;
            const auto time =
                words.size() == timeWord + 1 ? ReadTime(words[timeWord]) : std::nullopt;
            if (!time) {
                return fail(number, command == "INDEX"
                                        ? "INDEX takes a number and a time, as INDEX 01 00:00:00"
                                        : "PREGAP takes a time, as PREGAP 00:02:00");
            }
            if (command == "PREGAP") {
                track.Pregap = *time;
                continue;
            }
            const auto index = ReadTwoDigits(words[1]);
            if (!index) {
                return fail(number, "INDEX takes a number and a time, as INDEX 01 00:00:00");
            }
            if (*index == 0 && indexed) {
                return fail(number, "INDEX 00 stands after INDEX 01");
            }
            if (*index == 0) {
                track.Index0 = *time;
            } else if (*index == 1) {
                // Equal positions pass and mean an empty gap. LayTracks takes Index0 from Index1
                // unsigned, so a reversed pair would wrap.
                if (track.Index0 && *track.Index0 > *time) {
                    return fail(number, "INDEX 01 stands before INDEX 00");
                }
                track.Index1 = *time;
                indexed = true;
            }
            // INDEX 02 and later mark places within a track; they change nothing here.
            continue;
        }
        return fail(number, "unknown command '" + words[0] + "'");
    }
    // No FILE or TRACK follows the last track to catch this, so it is checked here, and the error
    // names the track's own line.
    if (!indexed) {
        return fail(sheet.Tracks.back().Line,
                    "track " + std::to_string(sheet.Tracks.back().Number) + " has no INDEX 01");
    }
    if (sheet.Tracks.empty()) {
        return fail(std::max<std::size_t>(number, 1), "no TRACK");
    }
    // Within a file, each track starts after the one before.
    for (std::size_t i = 1; i < sheet.Tracks.size(); ++i) {
        const CueTrack& before = sheet.Tracks[i - 1];
        const CueTrack& track = sheet.Tracks[i];
        // With INDEX 01 of track 1 at frame 500, track 2 may begin at 500 but not at 499. Tracks
        // of different files are not compared, as their positions count from different starts.
        if (track.File == before.File && track.Index0.value_or(track.Index1) < before.Index1) {
            return fail(track.Line, "track " + std::to_string(track.Number) +
                                        " starts before track " + std::to_string(before.Number));
        }
    }
    return reading;
}

bool LooksLikeCueSheet(std::string_view start) {
    if (start.starts_with("\xEF\xBB\xBF")) {
        start.remove_prefix(3);
    }
    std::size_t at = 0;
    while (at < start.size() && std::isspace(static_cast<unsigned char>(start[at])) != 0) {
        ++at;
    }
    std::size_t end = at;
    while (end < start.size() && std::isalpha(static_cast<unsigned char>(start[end])) != 0) {
        ++end;
    }
    // The word must end in a blank within the bytes given: "FILE" at their very end, or followed
    // by a line break, gives false.
    if (end == start.size() || (start[end] != ' ' && start[end] != '\t')) {
        return false;
    }
    const std::string first = Upper(start.substr(at, end - at));
    return std::find(std::begin(kFirstCommands), std::end(kFirstCommands), first) !=
           std::end(kFirstCommands);
}
