#include "image_source.h"

#include <string>
#include <vector>

#include "gnu_code_text.h"
#include "hex_digits.h"
#include "instr_forms.h"
#include "listing_notes.h"

namespace {

// What stands at each word of the image.
enum class WordRole : std::uint8_t {
    Code,
    PoolWord,      // a word mov.w loads
    PoolLongword,  // the first word of a longword mov.l loads
    PoolSecond,    // the second word of that longword
};

std::string Hex(std::uint32_t value, int digits) {
    char text[kMaxHexDigits];
    const std::size_t length = FormatHexTo(text, value, digits, HexLetters::Lower);
    return "0x" + std::string(text, length);
}

std::string Label(std::uint32_t address) {
    char text[kMaxHexDigits];
    FormatHexTo(text, address, kMaxHexDigits);
    return "L_" + std::string(text, kMaxHexDigits);
}

std::uint16_t WordAt(const unsigned char* bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

}  // namespace

void WriteImageSource(const unsigned char* bytes, std::size_t size, std::uint32_t base,
                      const std::function<void(std::string_view)>& write) {
    const std::size_t words = size / 2;
    std::vector<WordRole> roles(words, WordRole::Code);
    std::vector<bool> labelled(words, false);
    // Where a mov.l reads and mova points: GNU as wants to be told that it is aligned to 4,
    // which it is.
    std::vector<bool> longwordTarget(words, false);
    // The index of the word at an address, or words where the image does not hold it.
    const auto indexOf = [&](std::uint32_t address) {
        const std::uint32_t offset = address - base;
        return offset < words * 2 && offset % 2 == 0 ? offset / 2 : words;
    };
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint16_t word = WordAt(bytes, 2 * i);
        const auto pc = static_cast<std::uint32_t>(base + 2 * i);
        const auto target = CodeTargetOf(word, pc);
        if (!target) {
            continue;
        }
        const std::size_t at = indexOf(*target);
        const PcLoad load = PcLoadOf(word);
        if (at == words || (load == PcLoad::Longword && at + 1 >= words)) {
            continue;  // outside the image: written as a word
        }
        labelled[at] = true;
        longwordTarget[at] =
            longwordTarget[at] || load == PcLoad::Longword || load == PcLoad::Address;
        if (load == PcLoad::Word) {
            roles[at] = WordRole::PoolWord;
        } else if (load == PcLoad::Longword && roles[at] != WordRole::PoolSecond) {
            roles[at] = WordRole::PoolLongword;
            roles[at + 1] = WordRole::PoolSecond;
        }
    }
    // A longword whose second word is named, or taken for a mov.w's word, stands as two words,
    // each with its label.
    for (std::size_t i = 0; i + 1 < words; ++i) {
        if (roles[i] == WordRole::PoolLongword &&
            (labelled[i + 1] || roles[i + 1] != WordRole::PoolSecond)) {
            roles[i] = WordRole::PoolWord;
        }
    }
    for (std::size_t i = 0; i < words; ++i) {
        if (roles[i] == WordRole::PoolSecond &&
            (i == 0 || roles[i - 1] != WordRole::PoolLongword)) {
            roles[i] = WordRole::PoolWord;
        }
    }

    write("! " + std::to_string(size) + " bytes from " + Hex(base, 8) +
          ": sh-elf-as --isa=sh2 --big, then sh-elf-ld -Ttext=" + Hex(base, 8));
    write("\t.text");
    std::string line;
    for (std::size_t i = 0; i < words; ++i) {
        const auto pc = static_cast<std::uint32_t>(base + 2 * i);
        const std::uint16_t word = WordAt(bytes, 2 * i);
        if (longwordTarget[i] || roles[i] == WordRole::PoolLongword) {
            write("\t.align\t2");
        }
        if (labelled[i]) {
            write(Label(pc) + ":");
        }
        switch (roles[i]) {
            case WordRole::PoolLongword:
                write("\t.long\t" +
                      Hex(static_cast<std::uint32_t>(word) << 16 | WordAt(bytes, 2 * i + 2), 8));
                continue;
            case WordRole::PoolSecond:
                continue;
            case WordRole::PoolWord:
                write("\t.word\t" + Hex(word, 4));
                continue;
            case WordRole::Code:
                break;
        }
        const InstrForm* form = InstrFormOfCode(word);
        std::string text = GnuCodeText(word, pc);
        if (form == nullptr) {
            write("\t" + text);
            continue;
        }
        if (const auto target = form->CountsFromPc ? CodeTargetOf(word, pc) : std::nullopt) {
            const std::size_t at = indexOf(*target);
            const std::string written = Hex(*target, 0);
            const std::size_t found = text.find(written);
            if (at == words || !labelled[at] || found == std::string::npos) {
                write("\t.word\t" + Hex(word, 4) + "\t! " + text);
                continue;
            }
            text.replace(found, written.size(), Label(*target));
        }
        line = "\t" + text;
        write(line);
    }
    if (size % 2 != 0) {
        write("\t.byte\t" + Hex(bytes[size - 1], 2));
    }
}
