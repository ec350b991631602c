#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "listing_notes.h"
#include "output_buffer.h"

// Listing lines, close to objdump's so that the two compare line by line: the address in
// eight hex digits and a colon, the code in four, and the GNU-syntax text, separated by tabs.
// "06004012:\t8D80\tbt.s 0x6003f16". A remark, where a line has one, follows the text after
// another TAB: "06004000:\tD101\tmov.l 0x6004008,r1\t! 0x12345678".
class ListingWriter {
public:
    // A writer for many words remembers the text of every word that reads the same wherever it
    // stands, so that a large image renders each such word once.
    ListingWriter(OutputBuffer& out, bool manyWords);

    void Line(std::uint32_t address, std::uint16_t code);

    // The line with a trailing remark where the word has one (see listing_notes.h): image holds
    // the bytes the values of loads are read from. A word stands in the delay slot of the word
    // listed (or followed) just before it at the address before.
    void Line(std::uint32_t address, std::uint16_t code, const ImageWindow& image);

    // Says which word stands before the next line, where that word is not listed.
    void Follow(std::uint32_t address, std::uint16_t code);

    // Says which word a later Line will write, so that its remembered text, somewhere in a
    // table larger than the processor's caches, is on its way by then.
    void Prefetch(std::uint16_t code) const;

private:
    // The address, code and text columns; returns where they end. facts gets the word's facts
    // (ListingFacts) that a remark needs: the delayed branch of a remembered word, all of them
    // for any other.
    char* PutColumns(char* start, std::uint32_t address, std::uint16_t code, std::uint8_t& facts);

    struct RememberedText;
    struct FreeDeleter {
        void operator()(RememberedText* texts) const;
    };

    OutputBuffer& out_;
    const std::uint8_t* facts_ = nullptr;  // ListingFacts(), taken at the first need
    // The word listed last, whether it is a delayed branch, and where the word after it stands.
    std::uint16_t lastCode_ = 0;
    bool slotNext_ = false;
    std::uint64_t nextAddress_ = 0;
    std::unique_ptr<RememberedText[], FreeDeleter> remembered_;
};

// The code alone in four upper-case hex digits, as the window shows it: "8D80".
void AppendCodeLine(OutputBuffer& out, std::uint16_t code);

// The line of a refused input line: the window's own mark for "no code".
inline constexpr std::string_view NoCode = "----";
void AppendNoCodeLine(OutputBuffer& out);
