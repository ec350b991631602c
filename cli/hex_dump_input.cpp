/*
 * Turns one line of a hex dump or listing into 16-bit words, with the address they start at if the
 * line gives one. ReadHexDumpLine tries three readings in turn: a listing line with its code, an
 * address followed by groups of hex digits, and bare words with no address. The helpers consume
 * text from the front of a string_view, so each goes on where the last one stopped. A fault is
 * told in Error, and words read before it may still stand in Words, so Error has to be looked at
 * first.
 */
#include "hex_dump_input.h"

#include "blank_chars.h"
#include "hex_digits.h"
#include "listing_input.h"
#include "message_text.h"
#include "number_text.h"

namespace {

constexpr std::size_t kMaxAddressDigits = 8;
constexpr std::size_t kWordDigits = 4;

// Stops at the first blank and leaves it in text; if text starts with a blank the token is empty,
// so callers skip blanks first.
std::string_view TakeToken(std::string_view& text) {
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) {
        ++end;
    }
    const std::string_view token = text.substr(0, end);
    text.remove_prefix(end);
    return token;
}

// "06004000:" or "0x06004000:" at the front of text, taken off it.
std::optional<std::uint32_t> TakeAddress(std::string_view& text) {
    std::string_view rest = text;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        rest.remove_prefix(2);
    }
    std::size_t digits = 0;
    std::uint32_t value = 0;
    while (digits < rest.size() && HexDigitValue(rest[digits]) >= 0) {
        // Leading zeros count too; a ninth digit ends the attempt before it could shift the value
        // out of 32 bits.
        if (++digits > kMaxAddressDigits) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint32_t>(HexDigitValue(rest[digits - 1]));
    }
    if (digits == 0 || digits >= rest.size() || rest[digits] != ':') {
        return std::nullopt;
    }
    // Only a full match moves text: after a failure the caller can read the same line as bare
    // words.
    text = rest.substr(digits + 1);
    return value;
}

// The groups of hex digits of a dump line, four digits to a word.
void ReadGroups(std::string_view rest, HexDumpLine& out) {
    std::uint32_t pending = 0;
    std::size_t pendingDigits = 0;
    bool any = false;
    while (!rest.empty()) {
        std::size_t blanks = 0;
        while (blanks < rest.size() && IsBlank(rest[blanks])) {
            ++blanks;
        }
        // Before the first group any blanks will do; after it, two blanks or one TAB end the code,
        // so "e001 000b  ab" gives two words.
        if (blanks == rest.size() || (any && (blanks >= 2 || rest[0] == '\t'))) {
            break;  // the end, or a text column after the groups
        }
        rest.remove_prefix(blanks);
        const std::string_view group = TakeToken(rest);
        for (const char c : group) {
            const int digit = HexDigitValue(c);
            if (digit < 0) {
                out.Error = QuoteText(group) + " is no group of hex digits";
                return;
            }
            // Digits carry over from group to group: "e0 01" gives the single word 0xE001, just as
            // "e001" does.
            pending = pending << 4 | static_cast<std::uint32_t>(digit);
            if (++pendingDigits == kWordDigits) {
                out.Words.push_back(static_cast<std::uint16_t>(pending));
                pending = 0;
                pendingDigits = 0;
            }
        }
        any = true;
    }
    if (pendingDigits != 0) {
        out.Error = "the hex digits after the address do not make whole 16-bit words: " +
                    std::to_string(pendingDigits) + " left over";
    } else if (!any) {
        out.Error = "no code after the address";
    }
}

std::string OddAddressMessage(std::string_view line) {
    // With no colon, find gives npos and the whole line is quoted.
    std::string_view address = line.substr(0, line.find(':'));
    while (!address.empty() && IsBlank(address.front())) {
        address.remove_prefix(1);
    }
    return "the address " + QuoteText(address) + " is odd: every word stands at an even address";
}

}  // namespace

void ReadHexDumpLine(std::string_view line, HexDumpLine& out) {
    // Cleared first, so that one HexDumpLine can serve line after line.
    out.Address.reset();
    out.Words.clear();
    out.Error.clear();
    const ListingInput listed = ReadListingLine(line);
    if (listed.Code) {
        if (listed.Address && *listed.Address % 2 != 0) {
            out.Error = OddAddressMessage(line);
            return;
        }
        out.Address = listed.Address;
        out.Words.push_back(*listed.Code);
        return;
    }
    std::string_view rest = line;
    while (!rest.empty() && IsBlank(rest.front())) {
        rest.remove_prefix(1);
    }
    if (const auto address = TakeAddress(rest)) {
        if (*address % 2 != 0) {
            out.Error = OddAddressMessage(line);
            return;
        }
        out.Address = address;
        // A listing line whose code column is empty: a label or a directive, which lists no
        // code ("06004000:<TAB><TAB>loop:", as korvane-cli asm writes it).
        if (rest == "\t" || rest.starts_with("\t\t")) {
            // An address with neither words nor an error, unlike the empty rest that ReadGroups
            // refuses.
            return;
        }
        ReadGroups(rest, out);
        return;
    }
    while (!rest.empty()) {
        const std::string_view token = TakeToken(rest);
        if (const auto word = ReadCodeWord(token)) {
            out.Words.push_back(*word);
        } else {
            out.Error = QuoteText(token) + " is not a 16-bit hex word";
            return;
        }
        // Keeps the next token from being empty, and lets trailing blanks end the loop without an
        // error.
        while (!rest.empty() && IsBlank(rest.front())) {
            rest.remove_prefix(1);
        }
    }
}
