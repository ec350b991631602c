#include "encode_command.h"

#include <cstdint>
#include <optional>
#include <string>

#include "arguments.h"
#include "cli_numbers.h"
#include "hex_digits.h"
#include "line_encoder.h"
#include "line_input.h"
#include "line_role.h"
#include "listing.h"
#include "listing_input.h"
#include "plain_line.h"
#include "usage_text.h"

namespace {

constexpr std::uint32_t kDefaultPc = 0x06004000;

constexpr KnownOption kOptions[] = {
    {"--pc", true},
    {"--listing", false},
};

// One run of encode over its lines. Every line but blank and remark lines gives one output
// line, its code or NoCode, so that output and input pair up line by line. Each instruction
// line takes 2 bytes, refused or not; a label takes none; after a directive that takes room
// (".align 4") the addresses are not known, and every instruction line after it is refused.
class EncodeRun {
public:
    EncodeRun(const CliStreams& streams, std::uint32_t pc, bool listing)
        : streams_(streams), pc_(pc), listing_(listing), listingWriter_(*streams.out, false) {}

    void Line(std::size_t number, std::string_view line, const LineMarks& marks) {
        // Most lines are an instruction alone, with no NUL, listing columns, label or directive:
        // encoded at once, at the next address, and most of those as GNU's tools write them,
        // which the encoder's quick reader takes (a line it takes is no directive).
        if (!marks.Nul && !marks.TooLong && !MayBeListed(line, marks.Colon, marks.Angle) &&
            unknownFrom_ == 0 && pc_ <= kLastInstructionAddress) {
            const auto pc = static_cast<std::uint32_t>(pc_);
            if (std::uint16_t code = 0; EncodePlainLine(line, pc, code)) {
                Write(pc, code);
                return;
            }
            if (!StartsWithDot(line)) {
                Encode(number, line, pc, std::nullopt);
                return;
            }
        }
        AnyLine(number, line, marks);
    }

    // The plain instruction lines that come first in the line reader's buffer, which ahead
    // holds from the next line's start on (see ForEachInputLine): each encoded there by the
    // encoder's quick reader, without a copy, as Line would encode it, until a line of any
    // other kind, which Line then gets. A terminal's lines are taken one at a time.
    TakenLines Take(std::string_view ahead) {
        static_assert(LineReader::Padding >= PlainLinePadding);
        TakenLines taken;
        if (unknownFrom_ != 0) {
            return taken;
        }
        for (std::uint64_t pc = pc_; taken.Bytes < ahead.size() && pc <= kLastInstructionAddress;
             pc += 2) {
            const std::string_view rest = ahead.substr(taken.Bytes);
            std::uint16_t code = 0;
            std::size_t length = 0;
            // A TAB after four characters makes a line a row of the log, which Line reads so.
            if (!EncodePlainLineAt(rest.data(), static_cast<std::uint32_t>(pc), code, length) ||
                length >= rest.size() || MayBeListed(rest.substr(0, length), false, false)) {
                break;
            }
            Write(static_cast<std::uint32_t>(pc), code);
            ++taken.Lines;
            taken.Bytes += length + 1;
            if (streams_.interactive || streams_.out->Failed()) {
                break;
            }
        }
        return taken;
    }

    int Status() const { return status_; }

private:
    static constexpr std::uint64_t kLastInstructionAddress = 0xFFFFFFFE;

    void AnyLine(std::size_t number, std::string_view line, const LineMarks& marks) {
        if (marks.TooLong) {
            Refuse(number, TooLongMessage());
            pc_ += 2;
            return;
        }
        if (const auto column = marks.Nul ? NulColumn(line) : std::nullopt) {
            Refuse(number, NulMessage(*column));
            pc_ += 2;
            return;
        }
        ListingInput listed;
        listed.Text = line;
        if (MayBeListed(line, marks.Colon, marks.Angle)) {
            listed = ReadListingLine(line, marks.Colon, marks.Angle);
        }
        std::string rewritten;
        std::string_view text = listed.Text;
        if (listed.BareNumbersAreHex) {
            rewritten = WithHexTargets(text);
            text = rewritten;
        }
        if (listed.Address) {
            // A listing line says where it stands: the lines after it follow on from there.
            if (*listed.Address % 2 != 0) {
                Refuse(number, "a listing line at an odd address, 0x" + Hex(*listed.Address, 8));
                return;
            }
            pc_ = *listed.Address;
            unknownFrom_ = 0;
        }
        const ClassifiedLine role =
            marks.Colon || StartsWithDot(text) ? ClassifyLine(text) : ClassifiedLine{};
        if (role.Role != LineRole::Instruction) {
            Refuse(number, LineRoleMessage(role));
            if (role.Role == LineRole::LabelBeforeInstruction) {
                pc_ += 2;
            } else if (role.Role == LineRole::Directive && unknownFrom_ == 0) {
                unknownFrom_ = number;
            }
            return;
        }
        if (unknownFrom_ != 0 || pc_ > kLastInstructionAddress) {
            if (!IsEmpty(text)) {
                RefuseQuietly();
                if (unknownFrom_ == 0 && !toldEnd_) {
                    toldEnd_ = true;
                    ReportLine(streams_, number,
                               "past the end of the address space: the line before stood at "
                               "0xFFFFFFFE");
                }
            }
            return;
        }
        Encode(number, text, static_cast<std::uint32_t>(pc_),
               listed.Address ? listed.Code : std::nullopt);
    }

    // An instruction line at pc; listedCode: the code its listing line gives, to be checked.
    void Encode(std::size_t number, std::string_view text, std::uint32_t pc,
                std::optional<std::uint16_t> listedCode) {
        const EncodedLine encoded = EncodeLine(text, pc);
        if (encoded.Status == EncodeStatus::Empty) {
            return;
        }
        if (encoded.Status == EncodeStatus::Refused) {
            Refuse(number, encoded.Message);
        } else if (listedCode && *listedCode != encoded.Code) {
            // (A row of the log was logged at a PC of its own: its text counts, not its code.)
            Refuse(number, "the listing gives the code " + Hex(*listedCode, 4) +
                               ", but its text encodes to " + Hex(encoded.Code, 4) + " at 0x" +
                               Hex(pc, 8));
        } else {
            Write(pc, encoded.Code);
            return;
        }
        pc_ += 2;  // a refused instruction line takes its 2 bytes all the same
    }

    // The code of the instruction line at pc, and the next line's address.
    void Write(std::uint32_t pc, std::uint16_t code) {
        if (listing_) {
            listingWriter_.Line(pc, code);
        } else {
            AppendCodeLine(*streams_.out, code);
        }
        pc_ += 2;
    }

    static std::string Hex(std::uint32_t value, int digits) {
        char text[kMaxHexDigits];
        return {text, FormatHexTo(text, value, digits)};
    }

    // Whether the first character after the blanks is '.', as a directive's is.
    static bool StartsWithDot(std::string_view text) {
        std::size_t at = 0;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        return at < text.size() && text[at] == '.';
    }

    static bool IsEmpty(std::string_view text) {
        return EncodeLine(text, 0).Status == EncodeStatus::Empty;
    }

    void Refuse(std::size_t number, std::string_view message) {
        ReportLine(streams_, number, message);
        RefuseQuietly();
    }

    void RefuseQuietly() {
        AppendNoCodeLine(*streams_.out);
        status_ = ExitRefused;
    }

    const CliStreams& streams_;
    std::uint64_t pc_;  // wider than an address, so that passing the last one is seen
    bool listing_;
    ListingWriter listingWriter_;
    std::size_t unknownFrom_ = 0;  // the line of the directive after which addresses are unknown
    bool toldEnd_ = false;
    int status_ = ExitDone;
};

}  // namespace

int RunEncode(std::span<const std::string_view> arguments, const CliStreams& streams) {
    const ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (const auto status = AnswerCommonOptions(parsed, "encode", EncodeHelpText(), streams)) {
        return *status;
    }
    std::uint32_t pc = kDefaultPc;
    if (const auto text = parsed.Value("--pc")) {
        if (std::string error = ReadAddressOption("--pc", *text, pc); !error.empty()) {
            Report(streams, error);
            return ExitUsage;
        }
    }
    EncodeRun run(streams, pc, parsed.Has("--listing"));
    if (!ForEachInputLine(
            parsed.Operands, streams,
            [&run](std::size_t, std::string_view ahead) { return run.Take(ahead); },
            [&run](std::size_t number, std::string_view text, const LineMarks& marks) {
                run.Line(number, text, marks);
            })) {
        return ExitUsage;
    }
    return run.Status();
}
