#include "usage_text.h"

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "unknown"
#endif

namespace {

constexpr std::string_view kMainHelp = R"(NAME
    korvane-cli - SH-2 machine code to assembler and back, a line at a time

SYNOPSIS
    korvane-cli encode [--pc ADDR] [--listing] [LINE...]
    korvane-cli decode [--pc ADDR] [WORD...]
    korvane-cli decode --binary FILE [--offset N] [--length N] [--base ADDR]
    korvane-cli [COMMAND] --help
    korvane-cli help [COMMAND]
    korvane-cli --version

DESCRIPTION
    encode turns lines of SH-2 assembler into their 16-bit codes; decode turns
    codes into a listing of address, code and assembler text. Both use
    Korvane's instruction catalogue.

    Lines are read in GNU syntax ("mov.l @(60,r2),r4", "bra 0x6005002") or as
    Korvane's window writes them in its log ("MOV.L @(0x03C, R2), R4",
    "BRA 0x06005002"). Branch and PC-relative targets are absolute addresses.
    See 'korvane-cli encode --help'.

    Input comes from the arguments, or from standard input when there are
    none or an argument is "-". Each line that is not blank or a "!" remark
    gives one output line, in order: its result, or "----" when it is
    refused, so that input and output pair up line by line. LF, CR LF and CR
    end a line; a UTF-8 byte-order mark before the first line is left out.

    Numbers, in lines and in options, are decimal or hex: 0x1F, $1F or 1Fh.
    A decimal number that starts with 0 and means something else in octal,
    as GNU as reads it ("010"), is refused rather than guessed.

EXIT STATUS
    0   everything was done
    1   some input was refused (it is named on standard error; the rest was
        still done)
    2   usage error: unknown option, bad number in an option, a file or
        stream that cannot be read or written

DIAGNOSTICS
    Refused input is reported on standard error as
    "korvane-cli: line N: message", where N counts the input lines from 1.
    Standard output holds only results. A message quotes at most 60 bytes of
    the input, and shows control characters and bytes that are no UTF-8 as
    \xNN.
)";

constexpr std::string_view kEncodeHelp = R"(NAME
    korvane-cli encode - assemble SH-2 instructions, one line each

SYNOPSIS
    korvane-cli encode [--pc ADDR] [--listing] [LINE...]

DESCRIPTION
    Prints the 16-bit code of each line in four hex digits. Lines come from
    the arguments, or from standard input when there are none or an
    argument is "-".

    A line is one instruction in GNU syntax or in Korvane's own, as its log
    holds it:
        add #-1,r1              ADD #0xFF, R1
        mov.l @(60,r2),r4       MOV.L @(0x03C, R2), R4
        sts.l pr,@-r15          STS.L PR, @ - R15
        bt.s 0x6003f16          BT/S 0x06003F16
        trapa #32               TRAPA #0x080, VBR
    Case does not matter and blanks are free inside operands. Numbers are
    decimal, or hex written 0x1F, $1F or 1Fh. An immediate takes -128..255.
    Displacements are in bytes. Targets of branches and PC-relative loads
    (bra, bsr, bt, bf, bt.s, bf.s, mov.w, mov.l, mova) are absolute
    addresses, turned into displacements at the line's own address.
    ".word N" gives N itself.

    Listings are read back: korvane-cli's own and objdump's lines (address,
    code, text: the address is the line's PC and the code must be what the
    text encodes to; in objdump's, bare targets are hex and "<symbol>" marks
    are passed over), and rows of Korvane's log (code, text).

    Blank lines and "!" remarks give nothing and take no room. Every other
    line gives one output line, "----" when it is refused, and takes 2 bytes.
    Labels and directives are not read: a label ("loop:") is refused and
    takes no room; a directive that only names a symbol (.global, .type...)
    likewise; after any other directive (.align, .long...) the addresses are
    not known, and every line after it is refused.

OPTIONS
    --pc ADDR   address of the first line (default 0x06004000)
    --listing   print address, code and GNU text for each line instead of
                the code alone
    --help      print this text
    --version   print the version

    ADDR is a number as in a line, even, up to 0xFFFFFFFF; a line past
    0xFFFFFFFE is refused.

EXAMPLES
    korvane-cli encode 'mov #1,r0' 'rts' 'nop'
    korvane-cli encode --pc 0x06004000 --listing < patch.s
)";

constexpr std::string_view kDecodeHelp = R"(NAME
    korvane-cli decode - list SH-2 code as assembler

SYNOPSIS
    korvane-cli decode [--pc ADDR] [WORD...]
    korvane-cli decode --binary FILE [--offset N] [--length N] [--base ADDR]

DESCRIPTION
    Prints one line per 16-bit word: address, code and the text GNU's
    disassembler gives it, separated by tabs, for example
        06004012:       8D80    bt.s 0x6003f16
    A word that is no SH-2 instruction reads ".word 0x....".

    Words are one to four hex digits (8D80, 0x8D80, $8D80 or 8D80h), one per
    argument or per line of standard input (read when there are no words or
    a word is "-"); they stand one after the other from --pc. A refused word
    prints "----" and still takes its 2 bytes.

    With --binary, the words are read big-endian from FILE, as the SH-2
    holds code: a ROM image or a memory dump. FILE may be a regular file, a
    FIFO, a device or "-" for standard input; a device such as /dev/mem or
    a terminal needs --length, since its end cannot be known.

OPTIONS
    --pc ADDR       address of the first word (default 0x06004000)
    --binary FILE   read the words from FILE
    --offset N      start N bytes into FILE (even; default 0)
    --length N      read N bytes (even; default: to the end of FILE)
    --base ADDR     address of FILE's first byte (default 0); the word at
                    offset N stands at ADDR + N
    --help          print this text
    --version       print the version

    Numbers are decimal or hex (0x1F, $1F, 1Fh); a listing never passes the
    last address, 0xFFFFFFFF.

EXAMPLES
    korvane-cli decode --pc 0x06004012 8D80
    korvane-cli decode --binary rom.bin --base 0x06000000 --offset 0x4000 \
        --length 64
)";

}  // namespace

std::string_view MainHelpText() {
    return kMainHelp;
}

std::string_view EncodeHelpText() {
    return kEncodeHelp;
}

std::string_view DecodeHelpText() {
    return kDecodeHelp;
}

std::string VersionText() {
    return std::string("korvane-cli ") + KORVANE_VERSION +
           "\n"
           "Copyright 2026 QARN. All rights reserved.\n"
           "This is proprietary software; see the copyright file installed with it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string UsageHint(std::string_view command) {
    std::string hint = "; see 'korvane-cli ";
    if (!command.empty()) {
        hint.append(command).append(" ");
    }
    return hint + "--help'";
}
