#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// An image of SH-2 code written back as assembler source that GNU as (sh-elf-as --isa=sh2
// --big) assembles, and sh-elf-ld -Ttext=BASE links, into the same bytes:
// - a label "L_06004008" before every word that a branch, PC-relative load or mova of the
//   image names, and those operands written with the label;
// - ".long 0x12345678" for a longword a mov.l loads, ".word 0x1234" for a word a mov.w loads
//   and for a word that is no instruction;
// - an instruction whose target lies outside the image (GNU as takes PC-relative targets only
//   as labels) as ".word", its text in a remark after it.
// Each line is given to write without its line end.
void WriteImageSource(const unsigned char* bytes, std::size_t size, std::uint32_t base,
                      const std::function<void(std::string_view)>& write);
