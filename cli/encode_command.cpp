#include "encode_command.h"

#include <cstdint>
#include <string>

#include "arguments.h"
#include "cli_numbers.h"
#include "line_encoder.h"
#include "line_input.h"
#include "listing.h"
#include "usage_text.h"

namespace {

constexpr std::uint32_t kDefaultPc = 0x06004000;

constexpr KnownOption kOptions[] = {
    {"--pc", true},
    {"--listing", false},
};

}  // namespace

int RunEncode(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (parsed.Help) {
        streams.out->Append(EncodeHelpText());
        return ExitDone;
    }
    if (!parsed.Error.empty()) {
        Report(streams, parsed.Error + UsageHint("encode"));
        return ExitUsage;
    }
    std::uint32_t pc = kDefaultPc;
    if (const auto text = parsed.Value("--pc")) {
        if (std::string error = ReadAddressOption("--pc", *text, pc); !error.empty()) {
            Report(streams, error);
            return ExitUsage;
        }
    }
    const bool listing = parsed.Has("--listing");

    int status = ExitDone;
    ListingWriter listingWriter(*streams.out, false);
    ForEachInputLine(parsed.Operands, streams.in, streams.interactive,
                     [&](std::size_t number, std::string_view text) {
                         const EncodedLine line = EncodeLine(text, pc);
                         if (line.Status == EncodeStatus::Empty) {
                             return;
                         }
                         if (line.Status == EncodeStatus::Refused) {
                             ReportLine(streams, number, line.Message);
                             status = ExitRefused;
                         } else if (listing) {
                             listingWriter.Line(pc, line.Code);
                         } else {
                             AppendCodeLine(*streams.out, line.Code);
                         }
                         // A refused line still takes its place: the lines after it keep
                         // their addresses.
                         pc += 2;
                     });
    return status;
}
