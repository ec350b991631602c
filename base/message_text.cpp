/*
 * Builds the quoted form of a text in one pass, or in two around "..." when it is too long. Cuts
 * are first moved to character starts, then each piece is decoded character by character, and
 * whatever fails to decode or is a control character is escaped. The lengths count bytes of the
 * input, not of the output, where an escaped byte takes four characters.
 */
#include "message_text.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::size_t kHeadLength = 44;
// 60 - 44 leaves 16 bytes for the end of the text.
constexpr std::size_t kTailLength = QuotedTextLength - kHeadLength;
constexpr std::string_view kLeftOut = "...";

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at the start of text, or 0 when it is none (a
// stray or overlong sequence, a surrogate, a value past U+10FFFF, a cut-off character).
std::size_t CharacterLength(std::string_view text) {
    // The text must not be empty: the first byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t value = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 only values past U+10FFFF, so
    // none of them is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07U;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(byte)) {
            return 0;
        }
        value = value << 6 | (byte & 0x3FU);
    }
    // Indexed by length. E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80
    // decodes to 0xD800, a surrogate.
    constexpr std::array<std::uint32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

void AppendVisible(std::string& out, std::string_view text) {
    constexpr char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = CharacterLength(text.substr(i));
        // U+0080 to U+009F are valid UTF-8, written C2 80 to C2 9F, but are controls, so both
        // bytes are escaped.
        const bool c1Control =
            length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (length == 0 || byte < 0x20 || byte == 0x7F || c1Control) {
            // An invalid sequence gives up just one byte before decoding resumes, so a good
            // character right after a stray byte is still shown as itself.
            for (const std::size_t end = i + (c1Control ? 2 : 1); i < end; ++i) {
                const auto shown = static_cast<unsigned char>(text[i]);
                out.append("\\x").append(1, kDigits[shown >> 4]).append(1, kDigits[shown & 0xF]);
            }
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
}

// Moves a cut at position at back to the start of the character it falls in.
std::size_t CharacterStart(std::string_view text, std::size_t at) {
    // Three steps are enough, as a UTF-8 character has at most three continuation bytes; a longer
    // run is invalid anyway.
    for (std::size_t back = 0; back < 3 && at > 0 && at < text.size() &&
                               IsContinuation(static_cast<unsigned char>(text[at]));
         ++back) {
        --at;
    }
    return at;
}

}  // namespace

std::string QuoteText(std::string_view text) {
    std::string quoted = "'";
    if (text.size() <= QuotedTextLength) {
        AppendVisible(quoted, text);
    } else {
        AppendVisible(quoted, text.substr(0, CharacterStart(text, kHeadLength)));
        quoted.append(kLeftOut);
        // Without the move back, a character split by the cut would show as escaped bytes.
        AppendVisible(quoted, text.substr(CharacterStart(text, text.size() - kTailLength)));
    }
    quoted.append("'");
    return quoted;
}
