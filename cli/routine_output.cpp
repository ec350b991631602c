/*
 * Turns an assembled routine into text: a listing, plain hex words, or rows of address and value.
 * The three forms build on AppendHex, the first two through AppendCode, and differ in how they cut
 * routine.Bytes: by source line, by word, or by word with the gaps taken out. An index into Bytes
 * is an offset from routine.Origin, so a printed address is Origin plus that index.
 */
#include "routine_output.h"

#include <algorithm>

#include "hex_digits.h"

namespace {

constexpr std::size_t kWordsPerListingLine = 4;
constexpr std::uint32_t kActionReplayAddressMask = 0x0FFFFFFF;

void AppendHex(std::string& out, std::uint32_t value, int digits) {
    char text[kMaxHexDigits];
    out.append(text, FormatHexTo(text, value, digits));
}

// The code of bytes[begin..end) as words, a lone last byte in two digits.
void AppendCode(std::string& out, const std::vector<std::uint8_t>& bytes, std::size_t begin,
                std::size_t end) {
    // Words stand at even offsets (the origin is even); a byte before or after one alone.
    for (std::size_t at = begin; at < end;) {
        if (at != begin) {
            out.push_back(' ');
        }
        // The test is against end, not the size of the image, so a word cut by end prints as one
        // byte. With begin 3 and end 8, byte 3 stands alone, then come the words at 4 and 6.
        if (at % 2 == 0 && at + 1 < end) {
            AppendHex(out, static_cast<std::uint32_t>(bytes[at] << 8 | bytes[at + 1]), 4);
            at += 2;
        } else {
            AppendHex(out, bytes[at], 2);
            ++at;
        }
    }
}

}  // namespace

std::string RoutineListingText(const AssembledRoutine& routine) {
    std::string out;
    for (const RoutineListingLine& line : routine.Listing) {
        std::size_t at = line.Begin;
        bool first = true;
        // One pass at least: a line without bytes (Begin equal to End) still gets its address and
        // text.
        do {
            // Brings each further row to an even offset: from 0 the row ends at 1 + 7 = 8, four
            // words; from 3 it ends at 3 + 7 = 10, one byte and three words.
            const std::size_t end = std::min(line.End, (at | 1) + 2 * kWordsPerListingLine - 1);
            AppendHex(out, routine.Origin + static_cast<std::uint32_t>(at), 8);
            out.append(":\t");
            AppendCode(out, routine.Bytes, at, end);
            if (first) {
                out.append("\t").append(line.Text);
                if (!line.Note.empty()) {
                    out.append("\t! ").append(line.Note);
                }
            }
            out.push_back('\n');
            first = false;
            at = end;
        } while (at < line.End);
    }
    return out;
}

std::string RoutineHexText(const AssembledRoutine& routine) {
    std::string out;
    for (std::size_t at = 0; at < routine.Bytes.size(); at += 2) {
        AppendCode(out, routine.Bytes, at, std::min(at + 2, routine.Bytes.size()));
        out.push_back('\n');
    }
    return out;
}

std::string RoutineActionReplayText(const AssembledRoutine& routine) {
    std::vector<bool> written(routine.Bytes.size(), true);
    for (const auto& [begin, end] : routine.Gaps) {
        for (std::size_t at = begin; at < end && at < written.size(); ++at) {
            written[at] = false;
        }
    }
    std::string out;
    const auto code = [&out](char kind, std::uint32_t address, std::uint32_t value) {
        out.push_back(kind);
        // 0x06004000 prints as 6004000, so the word E001 there gives "16004000 E001".
        AppendHex(out, address & kActionReplayAddressMask, 7);
        out.push_back(' ');
        AppendHex(out, value, 4);
        out.push_back('\n');
    };
    for (std::size_t at = 0; at < routine.Bytes.size();) {
        const std::uint32_t address = routine.Origin + static_cast<std::uint32_t>(at);
        if (!written[at]) {
            // The size test guards written[at + 1]. A byte before a gap takes the lone form even
            // at an even address, since a word would write into the gap.
            ++at;
        } else if (address % 2 == 0 && at + 1 < routine.Bytes.size() && written[at + 1]) {
            code('1', address,
                 static_cast<std::uint32_t>(routine.Bytes[at] << 8 | routine.Bytes[at + 1]));
            at += 2;
        } else {
            code('3', address, routine.Bytes[at]);
            ++at;
        }
    }
    return out;
}
