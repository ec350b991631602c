/*
 * Writes listing lines straight into space reserved in an OutputBuffer, then commits the length
 * really used. Both forms of Line share PutColumns, which renders a word's text or copies it from
 * a table indexed by the code. The form with an image also adds remarks, for which it keeps the
 * last word, whether that was a delayed branch, and the address after it. Follow sets the same
 * state without writing a line.
 */
#include "listing.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "gnu_code_text.h"
#include "hex_digits.h"

namespace {

constexpr std::size_t kAddressDigits = 8;
constexpr std::size_t kCodeDigits = 4;
constexpr std::size_t kWordCount = 0x10000;
constexpr std::uint8_t kRememberedDelayedBranch = 0x80;
// Length and flag share one byte: a delayed branch with a text of 11 characters is kept as 0x8B. A
// text longer than 127 would run into the flag.
constexpr std::uint8_t kRememberedLength = 0x7F;

constexpr auto kHexPairs = HexPairs(HexLetters::Upper);

char* PutHex(char* at, std::uint32_t value, std::size_t digits) {
    // Fills from the right, two digits a step: 0x8D80 puts "80" at offset 2, then "8D" at 0.
    // digits must be even, or i would wrap below zero.
    for (std::size_t i = digits; i > 0; i -= 2) {
        std::memcpy(at + i - 2, kHexPairs[value & 0xFF].data(), 2);
        value >>= 8;
    }
    return at + digits;
}

}  // namespace

struct ListingWriter::RememberedText {
    // The text's length, 0 until it is known, with kRememberedDelayedBranch set for a delayed
    // branch: what a remark needs of a remembered word (no PC-relative load is remembered).
    std::uint8_t length;
    std::array<char, GnuCodeTextMaxLength - 1> text;
};

void ListingWriter::FreeDeleter::operator()(RememberedText* texts) const {
    std::free(texts);
}

ListingWriter::ListingWriter(OutputBuffer& out, bool manyWords) : out_(out) {
    if (manyWords) {
        // Zeroed by calloc, which for a block this size takes fresh pages from the system:
        // nothing is cleared or touched before a word needs it.
        remembered_.reset(
            static_cast<RememberedText*>(std::calloc(kWordCount, sizeof(RememberedText))));
        // PutColumns reads facts_ without a check when the table exists, so it is set along with
        // it. If calloc fails, remembered_ stays null and each word is rendered afresh.
        facts_ = ListingFacts();
    }
}

void ListingWriter::Prefetch(std::uint16_t code) const {
#if defined(__GNUC__) || defined(__clang__)
    if (remembered_ != nullptr) {
        __builtin_prefetch(&remembered_[code]);
    }
#else
    static_cast<void>(code);
#endif
}

// Inline: each Line is one loop body over a large image.
inline char* ListingWriter::PutColumns(char* start, std::uint32_t address, std::uint16_t code,
                                       std::uint8_t& facts) {
    char* at = PutHex(start, address, kAddressDigits);
    *at++ = ':';
    *at++ = '\t';
    at = PutHex(at, code, kCodeDigits);
    *at++ = '\t';
    if (remembered_ == nullptr) {
        at += WriteGnuCodeText(at, code, address);
        facts = facts_ != nullptr ? facts_[code] : 0;
    } else {
        RememberedText& remembered = remembered_[code];
        if (remembered.length != 0) {
            // Copies the whole array, a size known at compile time; at moves on by the true length
            // only, so what follows overwrites the surplus.
            std::memcpy(at, remembered.text.data(), remembered.text.size());
            at += remembered.length & kRememberedLength;
            facts =
                (remembered.length & kRememberedDelayedBranch) != 0 ? ListingFactDelayedBranch : 0;
        } else {
            const std::size_t length = WriteGnuCodeText(at, code, address);
            facts = facts_[code];
            // A text that names an address computed from the PC differs from place to place, so it
            // is rendered each time, as is one too long for the array.
            if (!GnuCodeTextDependsOnPc(code) && length <= remembered.text.size()) {
                std::memcpy(remembered.text.data(), at, length);
                remembered.length = static_cast<std::uint8_t>(
                    length |
                    ((facts & ListingFactDelayedBranch) != 0 ? kRememberedDelayedBranch : 0));
            }
            at += length;
        }
    }
    return at;
}

// Leaves the delay slot state alone: a later line with a remark does not see this word unless
// Follow is told of it.
void ListingWriter::Line(std::uint32_t address, std::uint16_t code) {
    char* const start = out_.Reserve(kAddressDigits + kCodeDigits + 3 + GnuCodeTextMaxLength);
    std::uint8_t facts = 0;
    char* at = PutColumns(start, address, code, facts);
    *at++ = '\n';
    out_.CommitLine(static_cast<std::size_t>(at - start));
}

void ListingWriter::Line(std::uint32_t address, std::uint16_t code, const ImageWindow& image) {
    char* const start = out_.Reserve(kAddressDigits + kCodeDigits + 4 + GnuCodeTextMaxLength +
                                     ListingNoteMaxLength);
    if (facts_ == nullptr) {
        facts_ = ListingFacts();
    }
    std::uint8_t facts = 0;
    char* at = PutColumns(start, address, code, facts);
    // The address must match too, so a jump to another part of the image ends the slot.
    const bool inSlot = slotNext_ && address == nextAddress_;
    if (inSlot || (facts & ListingFactLoad) != 0) {
        *at = '\t';
        const auto before = inSlot ? std::optional<std::uint16_t>(lastCode_) : std::nullopt;
        // The TAB already written counts only if a remark follows; otherwise the line feed takes
        // its place.
        if (const std::size_t length = WriteListingNote(at + 1, code, address, before, image)) {
            at += 1 + length;
        }
    }
    *at++ = '\n';
    out_.CommitLine(static_cast<std::size_t>(at - start));
    lastCode_ = code;
    slotNext_ = (facts & ListingFactDelayedBranch) != 0;
    // Kept in 64 bits: after 0xFFFFFFFE comes 0x100000000, which no 32-bit address equals, so a
    // word at 0 is not taken for its slot.
    nextAddress_ = std::uint64_t{address} + 2;
}

void ListingWriter::Follow(std::uint32_t address, std::uint16_t code) {
    if (facts_ == nullptr) {
        facts_ = ListingFacts();
    }
    lastCode_ = code;
    slotNext_ = (facts_[code] & ListingFactDelayedBranch) != 0;
    nextAddress_ = std::uint64_t{address} + 2;
}

void AppendCodeLine(OutputBuffer& out, std::uint16_t code) {
    char* const start = out.Reserve(kCodeDigits + 1);
    PutHex(start, code, kCodeDigits);
    start[kCodeDigits] = '\n';
    out.CommitLine(kCodeDigits + 1);
}

void AppendNoCodeLine(OutputBuffer& out) {
    out.Append(NoCode);
    out.EndLine();
}
