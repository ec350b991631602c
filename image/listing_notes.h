#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// What a listing of code says about a word beyond GNU's text of it, in a remark after it: the
// value a PC-relative load reads where the image holds it, and the delay slot the word stands
// in, with what is wrong or different there.
//   mov.l 0x6004008,r1   ! 0x12345678
//   nop                  ! in the delay slot of rts
//   bra 0x6004020        ! in the delay slot of jmp: slot-illegal, the processor raises ...

// The bytes of an image that a listing can see, big-endian as the SH-2 holds them.
struct ImageWindow {
    const unsigned char* Bytes = nullptr;
    std::size_t Size = 0;
    std::uint64_t Address = 0;  // where Bytes[0] stands

    // The value of size bytes (2 or 4) at address, or nothing where the window does not hold
    // all of them.
    std::optional<std::uint32_t> ValueAt(std::uint32_t address, int size) const {
        if (address < Address || address - Address > Size ||
            Size - (address - Address) < static_cast<std::size_t>(size)) {
            return std::nullopt;
        }
        const unsigned char* at = Bytes + (address - Address);
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            value = value << 8 | at[i];
        }
        return value;
    }
};

// What kind of PC-relative operand a word has.
enum class PcLoad : std::uint8_t {
    None,
    Word,      // mov.w @(disp,pc),rn: reads 2 bytes at the target
    Longword,  // mov.l @(disp,pc),rn: reads 4 bytes at the target
    Address,   // mova @(disp,pc),r0: the target itself
};

PcLoad PcLoadOf(std::uint16_t word);

// The target of a PC-relative load or mova at pc, or of a branch with a target in the code;
// nothing for any other word.
std::optional<std::uint32_t> CodeTargetOf(std::uint16_t word, std::uint32_t pc);

// One byte a word, all 65,536 of them: what a listing needs to know of each (which kind of
// PC-relative load it is, whether it is a delayed branch), so that the many words without a
// remark are passed over at one lookup. Built on first use. A word has a remark when it is a
// load or the word before it a delayed branch.
const std::uint8_t* ListingFacts();
inline constexpr std::uint8_t ListingFactLoad = 0x3;  // the PcLoad
inline constexpr std::uint8_t ListingFactDelayedBranch = 0x4;
inline constexpr std::uint8_t ListingFactSlotIllegal = 0x8;

// The longest remark WriteListingNote writes.
inline constexpr std::size_t ListingNoteMaxLength = 160;

// Writes the remark of the word at pc, with "!" before it, into buffer (at least
// ListingNoteMaxLength characters); returns its length, 0 when there is none. before is the
// word at pc - 2 where the listing holds it; image the bytes the listing can read values from.
std::size_t WriteListingNote(char* buffer, std::uint16_t word, std::uint32_t pc,
                             std::optional<std::uint16_t> before, const ImageWindow& image);
