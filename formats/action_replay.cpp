/*
 * Writes and parses Action Replay code lines as text. A word goes out as one word write or two
 * byte writes, each through the same line builder. Reading trims the line, checks its shape by
 * position and converts the fields; it returns nothing for a malformed line rather than a partial
 * result.
 */
#include "action_replay.h"

#include <algorithm>

#include "hex_digits.h"

namespace {

constexpr int kValueDigits = 4;
constexpr int kTypeAndAddressDigits = ActionReplayAddressDigits + 1;

void AppendHex(std::string& out, std::uint32_t value, int digits) {
    char text[kMaxHexDigits];
    out.append(text, FormatHexTo(text, value, digits));
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Gives zero for an empty field and lets digits beyond eight shift out at the top, so the caller
// has to check the length itself.
std::optional<std::uint32_t> HexField(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

}  // namespace

void AppendActionReplayCode(std::string& out, ActionReplayKind kind, std::uint32_t address,
                            std::uint16_t value) {
    out.push_back(static_cast<char>(kind));
    AppendHex(out, address & ActionReplayAddressMask, ActionReplayAddressDigits);
    out.push_back(' ');
    AppendHex(out, value, kValueDigits);
    out.push_back('\n');
}

std::string ActionReplayWordCodes(std::uint32_t address, std::uint16_t word,
                                  std::string_view lineBreak) {
    std::string out;
    const auto code = [&](ActionReplayKind kind, std::uint32_t at, std::uint16_t value) {
        AppendActionReplayCode(out, kind, at, value);
        // The builder ends each code with a line feed, which is swapped here for the caller's
        // break; the last code gets one too.
        out.pop_back();
        out.append(lineBreak);
    };
    constexpr unsigned kByteBits = 8;
    constexpr std::uint16_t kByteMask = 0xFF;
    if (address % 2 == 0) {
        code(ActionReplayKind::WordWrite, address, word);
    } else {
        // The high byte goes first, as in big-endian memory: E001 at 0x06004001 gives "36004001
        // 00E0", then "36004002 0001".
        code(ActionReplayKind::ByteWrite, address, static_cast<std::uint16_t>(word >> kByteBits));
        code(ActionReplayKind::ByteWrite, address + 1, word & kByteMask);
    }
    return out;
}

std::optional<ActionReplayCode> ReadActionReplayLine(std::string_view line) {
    const auto first = std::find_if_not(line.begin(), line.end(), IsBlank);
    const auto last = std::find_if_not(line.rbegin(), line.rend(), IsBlank).base();
    // On a line of blanks first is the end and last the beginning, a reversed range that must not
    // become a view.
    if (first >= last) {
        return std::nullopt;
    }
    const std::string_view text(first, last);
    if (text.size() < kTypeAndAddressDigits + 1 + kValueDigits ||
        !IsBlank(text[kTypeAndAddressDigits])) {
        return std::nullopt;
    }
    std::string_view value = text.substr(kTypeAndAddressDigits);
    value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
    const auto address = HexField(text.substr(1, ActionReplayAddressDigits));
    const auto word = HexField(value);
    if (HexDigitValue(text[0]) < 0 || !address || value.size() != kValueDigits || !word) {
        return std::nullopt;
    }
    return ActionReplayCode{text[0], *address, static_cast<std::uint16_t>(*word)};
}
