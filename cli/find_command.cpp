#include "find_command.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "cli_numbers.h"
#include "code_file.h"
#include "code_pattern.h"
#include "hex_digits.h"
#include "listing.h"
#include "message_text.h"
#include "number_text.h"
#include "usage_text.h"

namespace {

// How many places find lists without --all.
constexpr std::size_t kFirstPlaces = 20;
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

constexpr KnownOption kOptions[] = {
    {"--binary", true},
    {"--base", true},
    {"--loads", true},
    {"--all", false},
};

std::string Hex(std::uint64_t value) {
    char digits[kMaxHexDigits];
    const std::size_t length =
        FormatHexTo(digits, static_cast<std::uint32_t>(value), 1, HexLetters::Lower);
    return "0x" + std::string(digits, length);
}

// One place: "at 0x06004010, offset 0x4010:" and the listing of the words it covers.
void ListPlace(OutputBuffer& out, ListingWriter& listing, const std::vector<unsigned char>& image,
               std::uint32_t base, std::size_t offset, std::size_t length) {
    char address[kMaxHexDigits];
    FormatHexTo(address, static_cast<std::uint32_t>(base + offset), kMaxHexDigits);
    out.Append("at 0x" + std::string(address, kMaxHexDigits) + ", offset " + Hex(offset) + ":");
    out.EndLine();
    const ImageWindow window{image.data(), image.size(), base};
    const std::size_t first = offset - offset % 2;  // a match of bytes may start mid-word
    const std::size_t end = std::min(image.size() - image.size() % 2, offset + length);
    if (first >= 2) {
        listing.Follow(static_cast<std::uint32_t>(base + first - 2),
                       static_cast<std::uint16_t>(image[first - 2] << 8 | image[first - 1]));
    }
    for (std::size_t at = first; at < end; at += 2) {
        const auto word = static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]);
        listing.Line(static_cast<std::uint32_t>(base + at), word, window);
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

    CodeFile file(*fileName, streams.in);
    if (file.File() == nullptr) {
        Report(streams, file.OpenProblem());
        return ExitUsage;
    }
    if (file.Device()) {
        Report(streams, "find reads the whole image, but " + file.Name() +
                            " is a device, whose end cannot be known");
        return ExitUsage;
    }
    // An image reaches no further than the last address: a longer one is not read whole.
    const std::uint64_t room = kAddressSpace - base;
    std::vector<unsigned char> image;
    if (file.Size() <= room && !file.ReadAll(image, room)) {
        Report(streams, "cannot read " + file.Name() + ": " + ErrorText(errno != 0 ? errno : EIO));
        return ExitUsage;
    }
    if (file.Size() > room || image.size() > room) {
        Report(streams, file.Name() + " at --base " + Hex(base) +
                            " would pass the last address, 0xFFFFFFFF");
        return ExitUsage;
    }

    const bool all = parsed.Has("--all");
    ListingWriter listing(*streams.out, false);
    std::size_t places = 0;
    const auto found = [&](std::size_t offset, std::size_t length) {
        if (++places <= kFirstPlaces || all) {
            ListPlace(*streams.out, listing, image, base, offset, length);
        }
        return !streams.out->Failed();
    };
    if (loads) {
        for (std::size_t offset = 0; offset + 2 <= image.size(); offset += 2) {
            std::optional<std::uint16_t> before;
            if (offset >= 2) {
                before = static_cast<std::uint16_t>(image[offset - 2] << 8 | image[offset - 1]);
            }
            if (LoadsValue(image.data(), image.size(), offset, base, before, *loads) &&
                !found(offset, 2)) {
                break;
            }
        }
    } else {
        FindCodePattern(pattern, image.data(), image.size(), base,
                        [&](std::size_t offset) { return found(offset, pattern.Length()); });
    }
    if (places == 0) {
        Report(streams, "no match in " + file.Name());
        return ExitRefused;
    }
    if (places > kFirstPlaces && !all) {
        Report(streams, std::to_string(places) + " places; the first " +
                            std::to_string(kFirstPlaces) + " are listed, --all lists every one");
    }
    return ExitDone;
}
