#include "find_command.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "cli_numbers.h"
#include "code_pattern.h"
#include "hex_digits.h"
#include "image_input.h"
#include "listing.h"
#include "message_text.h"
#include "number_text.h"
#include "usage_text.h"

namespace {

// How many places find lists without --all.
constexpr std::size_t kFirstPlaces = 20;
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
// The image is read a piece at a time; the bytes around the place a match lists that its
// remarks may look at (a branch's target 4 KiB either way, a load's value 1 KiB on) are kept
// beside each piece.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kNoteReach = 8192;

constexpr KnownOption kOptions[] = {
    {"--binary", true}, {"--base", true}, {"--loads", true}, {"--all", false}, {"--file", true},
};

// Writes no leading zeros, as suits offsets. The cast loses nothing for the values passed here: an
// image that fits the address space has offsets below this limit, and the base is 32 bits wide.
std::string Hex(std::uint64_t value) {
    char digits[kMaxHexDigits];
    const std::size_t length =
        FormatHexTo(digits, static_cast<std::uint32_t>(value), 1, HexLetters::Lower);
    return "0x" + std::string(digits, length);
}

// The bytes of the image held at once: those from Start on.
struct Window {
    std::vector<unsigned char> Bytes;
    std::uint64_t Start = 0;
};

// One place: "at 0x06004010, offset 0x4010:" (and where it stands in a disc image) and the
// listing of the words it covers.
void ListPlace(OutputBuffer& out, ListingWriter& listing, const Window& window,
               const ImageInput& input, std::uint32_t base, std::uint64_t offset,
               std::size_t length) {
    char address[kMaxHexDigits];
    FormatHexTo(address, static_cast<std::uint32_t>(base + offset), kMaxHexDigits);
    out.Append("at 0x" + std::string(address, kMaxHexDigits) + ", offset " + Hex(offset) +
               input.PlaceText(offset) + ":");
    out.EndLine();
    const unsigned char* image = window.Bytes.data();
    const std::size_t size = window.Bytes.size();
    const auto windowBase = static_cast<std::uint32_t>(base + window.Start);
    const ImageWindow notes{image, size, windowBase};
    const auto at = static_cast<std::size_t>(offset - window.Start);
    const std::size_t first = at - at % 2;  // a match of bytes may start mid-word
    const std::size_t end = std::min(size - size % 2, at + length);
    if (first >= 2) {
        listing.Follow(static_cast<std::uint32_t>(windowBase + first - 2),
                       static_cast<std::uint16_t>(image[first - 2] << 8 | image[first - 1]));
    }
    for (std::size_t i = first; i < end; i += 2) {
        const auto word = static_cast<std::uint16_t>(image[i] << 8 | image[i + 1]);
        listing.Line(static_cast<std::uint32_t>(windowBase + i), word, notes);
    }
}

}  // namespace

int RunFind(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (const auto status = AnswerCommonOptions(parsed, "find", FindHelpText(), streams)) {
        return *status;
    }
    const auto fileName = parsed.Value("--binary");
    if (!fileName) {
        Report(streams, "find needs --binary FILE, the image to search" + UsageHint("find"));
        return ExitUsage;
    }
    std::uint32_t base = 0;
    if (const auto text = parsed.Value("--base")) {
        if (std::string error = ReadAddressOption("--base", *text, base); !error.empty()) {
            Report(streams, error);
            return ExitUsage;
        }
    }
    const auto inside = parsed.Value("--file");
    if (inside && inside->empty()) {
        Report(streams, "--file needs the name of a file in the disc image" + UsageHint("find"));
        return ExitUsage;
    }
    std::optional<std::uint32_t> loads;
    CodePattern pattern;
    if (const auto text = parsed.Value("--loads")) {
        if (!parsed.Operands.empty()) {
            Report(streams, "--loads takes no PATTERN, but got " + QuoteText(parsed.Operands[0]) +
                                UsageHint("find"));
            return ExitUsage;
        }
        const NumberReading reading = ReadNumber(*text, 0xFFFFFFFF);
        if (reading.Fault != NumberFault::None) {
            Report(streams, "--loads " + NumberFaultMessage(*text, reading.Fault, "32 bits"));
            return ExitUsage;
        }
        loads = static_cast<std::uint32_t>(reading.Value);
    } else if (std::string error; !ReadCodePattern(parsed.Operands, pattern, error)) {
        Report(streams, error + UsageHint("find"));
        return ExitUsage;
    }

    ImageInput input(*fileName, inside, streams.in);
    if (!input.Problem().empty()) {
        Report(streams, input.Problem());
        return ExitUsage;
    }
    if (input.Device()) {
        Report(streams, "find reads the whole image, but " + input.Name() +
                            " is a device, whose end cannot be known");
        return ExitUsage;
    }
    // An image reaches no further than the last address.
    const std::uint64_t room = kAddressSpace - base;
    const auto pastTheEnd = [&] {
        Report(streams, input.Name() + " at --base " + Hex(base) +
                            " would pass the last address, 0xFFFFFFFF");
        return ExitUsage;
    };
    if (input.Size() > room) {
        return pastTheEnd();
    }

    const bool all = parsed.Has("--all");
    ListingWriter listing(*streams.out, false);
    std::size_t places = 0;
    const std::size_t length = loads ? 2 : pattern.Length();
    // What a match needs after the place where it starts, and what its listing looks at.
    const std::size_t after = std::max(length, kNoteReach);
    Window window;
    window.Bytes.reserve(kNoteReach + kPieceBytes + after);
    std::optional<CodeSearch> search;
    std::uint64_t from = 0;  // the first offset not yet searched
    bool atEnd = false;
    bool stopped = false;
    while (!atEnd && !stopped) {
        // Fill the window up to a piece past the first offset not searched, and what follows.
        const std::size_t held = window.Bytes.size();
        const std::size_t wanted =
            static_cast<std::size_t>(from - window.Start) + kPieceBytes + after;
        if (held < wanted) {
            window.Bytes.resize(wanted);
            const auto got = input.Read(window.Bytes.data() + held, wanted - held);
            if (!got) {
                Report(streams, input.ReadFailure());
                return ExitUsage;
            }
            window.Bytes.resize(held + *got);
            atEnd = *got < wanted - held;
        }
        if (window.Start + window.Bytes.size() > room) {
            return pastTheEnd();
        }
        const std::size_t size = window.Bytes.size();
        // The offsets searched now: all that are left at the end, else those whose match and
        // remarks the window holds.
        const std::size_t begin = static_cast<std::size_t>(from - window.Start);
        const std::size_t end = atEnd ? size : std::max(begin, size - after);
        const auto found = [&](std::size_t at) {
            if (++places <= kFirstPlaces || all) {
                ListPlace(*streams.out, listing, window, input, base, window.Start + at, length);
            }
            return !streams.out->Failed();
        };
        const auto windowBase = static_cast<std::uint32_t>(base + window.Start);
        if (loads) {
            for (std::size_t at = begin; at + 2 <= size && at < end; at += 2) {
                std::optional<std::uint16_t> before;
                if (window.Start + at >= 2) {
                    before = static_cast<std::uint16_t>(window.Bytes[at - 2] << 8 |
                                                        window.Bytes[at - 1]);
                }
                if (LoadsValue(window.Bytes.data(), size, at, windowBase, before, *loads) &&
                    !found(at)) {
                    stopped = true;
                    break;
                }
            }
        } else {
            if (!search) {
                search.emplace(
                    pattern, std::span(window.Bytes.data(), std::min<std::size_t>(size, 1 << 16)));
            }
            stopped = !search->Find(window.Bytes.data(), size, begin, end, windowBase, found);
        }
        from = window.Start + end;
        // Keep what a remark before the next offset may look at; the window starts at an even
        // offset, where words stand.
        std::size_t keep = end > kNoteReach ? end - kNoteReach : 0;
        keep -= keep % 2;
        std::memmove(window.Bytes.data(), window.Bytes.data() + keep, size - keep);
        window.Bytes.resize(size - keep);
        window.Start += keep;
        input.Forget(window.Start);
    }
    if (places == 0) {
        Report(streams, "no match in " + input.Name());
        return ExitRefused;
    }
    if (places > kFirstPlaces && !all) {
        Report(streams, std::to_string(places) + " places; the first " +
                            std::to_string(kFirstPlaces) + " are listed, --all lists every one");
    }
    return ExitDone;
}
