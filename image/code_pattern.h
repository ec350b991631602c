#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "instr_forms.h"

// What to look for in an image of code: a sequence of parts, each either
//   hex digits with "?" for any nibble: words of four digits ("8D?? 6?3C"), or bytes of two
//     ("d1 ?? 41 0b"); or
//   an instruction in GNU's syntax with wildcards, "r?" (or "r*") for any general register and
//     "*" for any number or any whole operand ("mov.l @(*,pc),r?", "jsr @r?", "bra *", "nop"),
//     matched by its form and fields, not by its text. A target written as an address
//     ("bsr 0x6004100") is matched where the word stands.
// A pattern of bytes alone matches at every byte offset; any other at even offsets, where
// words stand.

// One way a word may match a part: its bits under Mask equal Value, and where Form counts from
// the PC and Target is given, the word's target at its address is Target.
struct WordChoice {
    std::uint16_t Mask = 0;
    std::uint16_t Value = 0;
    const InstrForm* Form = nullptr;
    std::optional<std::uint32_t> Target;
};

struct CodePattern {
    // Words mode: one entry per word, each matched by any of its choices.
    std::vector<std::vector<WordChoice>> Words;
    // Bytes mode, when the pattern is all bytes: the mask and value of each byte.
    std::vector<std::uint8_t> ByteMasks;
    std::vector<std::uint8_t> ByteValues;

    bool Bytes() const { return !ByteMasks.empty(); }
    // The bytes a match covers.
    std::size_t Length() const { return Bytes() ? ByteMasks.size() : 2 * Words.size(); }
};

// Reads the parts into pattern; false with the reason in error when a part cannot be read.
bool ReadCodePattern(std::span<const std::string_view> parts, CodePattern& pattern,
                     std::string& error);

// Whether the pattern matches the image at offset, whose first byte stands at base. The image
// holds at least pattern.Length() bytes from offset.
bool MatchesAt(const CodePattern& pattern, const unsigned char* image, std::size_t offset,
               std::uint32_t base);

// A pattern made ready to search large images at about the speed they are read: the offsets
// where a match may start are found by one part alone, and only those are matched whole. That
// part is a byte (of a byte pattern, or the high or low half of a word) fixed in every match,
// the rarest of them in a sample of the image, found with memchr; else, for words, the part
// matched by the fewest words, looked up in a table of all 65,536.
class CodeSearch {
public:
    explicit CodeSearch(const CodePattern& pattern, std::span<const unsigned char> sample = {});

    // Calls found(offset) for each offset in [from, to) where the pattern matches image
    // (whose first byte stands at base and which holds size bytes, a match's bytes within
    // them), in order; stops, returning false, when found returns false. Words are matched at
    // even offsets.
    template <typename Found>
    bool Find(const unsigned char* image, std::size_t size, std::size_t from, std::size_t to,
              std::uint32_t base, Found&& found) const {
        const std::size_t length = pattern_->Length();
        if (length == 0 || size < length) {
            return true;
        }
        to = std::min(to, size - length + 1);
        if (!pattern_->Bytes() && from % 2 != 0) {
            ++from;
        }
        for (std::size_t at = from; at < to;) {
            const std::size_t next = NextCandidate(image, at, to);
            if (next >= to) {
                return true;
            }
            if (MatchesAt(*pattern_, image, next, base) && !found(next)) {
                return false;
            }
            at = next + Step();
        }
        return true;
    }

private:
    std::size_t Step() const { return pattern_->Bytes() ? 1 : 2; }
    // The first offset from at on (before to) where a match may start; to or more where none.
    std::size_t NextCandidate(const unsigned char* image, std::size_t at, std::size_t to) const;

    const CodePattern* pattern_;
    // The byte that finds the candidates: its place from a match's start, and its value.
    std::optional<std::size_t> anchorPlace_;
    std::uint8_t anchorValue_ = 0;
    // Else, for words: the part whose words are looked up, and which words match it.
    std::size_t tablePart_ = 0;
    std::vector<std::uint64_t> table_;
};

// Calls found(offset) for each offset in the image, in order, where the pattern matches; stops
// when found returns false.
template <typename Found>
void FindCodePattern(const CodePattern& pattern, const unsigned char* image, std::size_t size,
                     std::uint32_t base, Found&& found) {
    const CodeSearch search(pattern, std::span(image, std::min<std::size_t>(size, 1 << 16)));
    search.Find(image, size, 0, size, base, found);
}

// Whether the word at offset is a PC-relative load whose value or target is value, or a mova
// whose target is: the words that load a constant or an address. before is the word at
// offset - 2 where there is one: a load in the slot of bra or bsr counts from its target + 2.
bool LoadsValue(const unsigned char* image, std::size_t size, std::size_t offset,
                std::uint32_t base, std::optional<std::uint16_t> before, std::uint32_t value);
