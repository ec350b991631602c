/*
 * Turns an assembled routine into text: a listing, plain hex or Action Replay codes. All three
 * read the same byte array but find addresses differently: the listing from each source line, the
 * hex from the first piece, the codes from each piece in turn. Listing and hex share one word
 * splitter; the codes split bytes themselves, as they must also step over unwritten ones.
 */
#include "routine_output.h"

#include <algorithm>

#include "action_replay.h"
#include "hex_digits.h"

namespace {

constexpr std::size_t kWordsPerListingLine = 4;

void AppendHex(std::string& out, std::uint32_t value, int digits) {
    char text[kMaxHexDigits];
    out.append(text, FormatHexTo(text, value, digits));
}

}  // namespace

void AppendCodeWords(std::string& out, const std::vector<std::uint8_t>& bytes, std::size_t begin,
                     std::size_t end, std::uint32_t address) {
    // Words stand at even addresses; a byte before or after one alone.
    for (std::size_t at = begin; at < end;) {
        if (at != begin) {
            out.push_back(' ');
        }
        // The high byte comes first, and a word needs its second byte before end: bytes 12 34 56
        // give "12 3456" from 0x06004001 and "1234 56" from 0x06004000.
        if ((address + (at - begin)) % 2 == 0 && at + 1 < end) {
            AppendHex(out, static_cast<std::uint32_t>(bytes[at] << 8 | bytes[at + 1]), 4);
            at += 2;
        } else {
            AppendHex(out, bytes[at], 2);
            ++at;
        }
    }
}

std::string AddressText(std::uint32_t address) {
    std::string text = "0x";
    AppendHex(text, address, 8);
    return text;
}

void AppendListingSource(std::string& out, const RoutineListingLine& line, bool firstRow) {
    if (firstRow) {
        out.append("\t").append(line.Text);
        if (!line.Note.empty()) {
            out.append("\t! ").append(line.Note);
        }
    }
    out.push_back('\n');
}

std::string RoutineListingText(const AssembledRoutine& routine) {
    std::string out;
    for (const RoutineListingLine& line : routine.Listing) {
        std::size_t at = line.Begin;
        bool first = true;
        // The body runs once even where Begin equals End, so a source line without bytes still
        // shows its address and text.
        do {
            const std::uint32_t address =
                line.Address + static_cast<std::uint32_t>(at - line.Begin);
            // From an odd address a row takes seven bytes, not eight: a lone byte and three words
            // still make four groups, and the next row starts even.
            const std::size_t end = std::min(line.End, at + 2 * kWordsPerListingLine - address % 2);
            AppendHex(out, address, 8);
            out.append(":\t");
            AppendCodeWords(out, routine.Bytes, at, end, address);
            AppendListingSource(out, line, first);
            first = false;
            at = end;
        } while (at < line.End);
    }
    return out;
}

const RoutinePiece* PieceOutsideOneImage(const AssembledRoutine& routine) {
    return routine.Pieces.size() > 1 ? &routine.Pieces[1] : nullptr;
}

std::string RoutineHexText(const AssembledRoutine& routine) {
    const std::uint32_t start = routine.Pieces.empty() ? routine.Origin : routine.Pieces[0].Address;
    std::string out;
    for (std::size_t at = 0; at < routine.Bytes.size(); at += 2) {
        AppendCodeWords(out, routine.Bytes, at, std::min(at + 2, routine.Bytes.size()),
                        start + static_cast<std::uint32_t>(at));
        out.push_back('\n');
    }
    return out;
}

std::vector<bool> RoutineWrittenBytes(const AssembledRoutine& routine) {
    std::vector<bool> written(routine.Bytes.size(), false);
    for (const RoutinePiece& piece : routine.Pieces) {
        std::fill(written.begin() + static_cast<std::ptrdiff_t>(piece.Begin),
                  written.begin() + static_cast<std::ptrdiff_t>(piece.End), true);
    }
    // Gaps are cleared after the pieces are filled; in the other order a gap inside a piece would
    // be marked as written again.
    for (const auto& [begin, end] : routine.Gaps) {
        for (std::size_t at = begin; at < end && at < written.size(); ++at) {
            written[at] = false;
        }
    }
    return written;
}

std::string RoutineActionReplayText(const AssembledRoutine& routine) {
    const std::vector<bool> written = RoutineWrittenBytes(routine);
    std::string out;
    for (const RoutinePiece& piece : routine.Pieces) {
        for (std::size_t at = piece.Begin; at < piece.End;) {
            const std::uint32_t address =
                piece.Address + static_cast<std::uint32_t>(at - piece.Begin);
            // A word code needs both bytes written and in this piece, or it would overwrite memory
            // the routine leaves alone. In a four-byte piece at 0x06004000 with a gap at its
            // second byte, the first becomes a byte code and the last two a word at 0x06004002.
            if (!written[at]) {
                ++at;
            } else if (address % 2 == 0 && at + 1 < piece.End && written[at + 1]) {
                AppendActionReplayCode(
                    out, ActionReplayKind::WordWrite, address,
                    static_cast<std::uint16_t>(routine.Bytes[at] << 8 | routine.Bytes[at + 1]));
                at += 2;
            } else {
                AppendActionReplayCode(out, ActionReplayKind::ByteWrite, address,
                                       routine.Bytes[at]);
                ++at;
            }
        }
    }
    return out;
}
