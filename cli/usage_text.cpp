#include "usage_text.h"

#ifndef KORVANE_VERSION
// Stands in when the build defines no version; --version then prints "korvane-cli unknown". A
// build that does define the macro must give it as a quoted string, because VersionText joins it
// to a std::string: a bare 1.2 would be a floating-point number there and would not compile.
#define KORVANE_VERSION "unknown"
#endif

namespace {

// A raw literal goes out as it stands here: line breaks and indentation are part of the output,
// the backslash in \xNN needs no second one, and the text must not hold a closing parenthesis
// followed at once by a double quote, which would end it. It starts right after the opening
// parenthesis so that no blank line comes first, and closes on a line of its own so that the
// output ends in a newline. The two spellings of the sample load agree, as 0x03C is 60. The number
// "010" is the doubtful case because it is 10 in decimal but 8 in octal.
constexpr std::string_view kMainHelp = R"(NAME
    korvane-cli - SH-2 machine code to assembler and back, a line at a time

SYNOPSIS
    korvane-cli encode [--pc ADDR] [--listing] [LINE...]
    korvane-cli decode [--pc ADDR] [WORD...]
    korvane-cli decode --binary FILE [--file NAME] [--offset N] [--length N]
                       [--base ADDR]
    korvane-cli find [--base ADDR] [--all] PATTERN... --binary FILE
                     [--file NAME]
    korvane-cli find [--base ADDR] [--all] --loads VALUE --binary FILE
    korvane-cli asm [--origin ADDR] [--format FORMAT] [-o FILE] [FILE...]
    korvane-cli patch ROM --base ADDR [--file NAME] [--origin ADDR]
        [--expect ADDR=HEX]... [--dry-run] [--backup] [--grow] [--ips OUT.ips]
        [--bps OUT.bps] [--xdelta OUT.xdelta] [--fix-checksum megadrive]
        [--in-place] SOURCE...
    korvane-cli patch ROM --recover
    korvane-cli [COMMAND] --help
    korvane-cli help [COMMAND]
    korvane-cli --version

DESCRIPTION
    encode turns lines of SH-2 assembler into their 16-bit codes; decode turns
    codes into a listing of address, code and assembler text. Both use
    Korvane's instruction catalogue. find lists where a pattern of code
    stands in an image, or which instructions load a value; see
    'korvane-cli find --help'. asm assembles a whole routine, with
    labels, directives and literal pools, into a listing, hex words, a
    binary image or Action Replay codes; see 'korvane-cli asm --help'. patch
    puts such a routine into a ROM image, or into an IPS patch of it; see
    'korvane-cli patch --help'.

    Lines are read in GNU syntax ("mov.l @(60,r2),r4", "bra 0x6005002") or as
    Korvane's window writes them in its log ("MOV.L @(0x03C, R2), R4",
    "BRA 0x06005002"). Branch and PC-relative targets are absolute addresses.
    See 'korvane-cli encode --help'.

    Input comes from the arguments, or from standard input when there are
    none or an argument is "-". Each line that is not blank or a "!" remark
    gives one output line, in order: its result, or "----" when it is
    refused, so that input and output pair up line by line (decode lists
    each word of a line of several). LF, CR LF and CR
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

// The paired samples must encode alike, which can be checked by hand. In the add, -1 and 0xFF are
// the same eight bits, and so the immediate range runs from -128, the lowest signed byte, to 255,
// the highest unsigned one. The load's 60 bytes are 15 longwords, the most its four-bit field
// holds. The trapa pair differs in unit: vector 32 stands 32 * 4 = 128 = 0x080 bytes past VBR. The
// last address is 0xFFFFFFFE because an instruction takes two bytes. In the first example the
// three lines stand at 0x06004000, 0x06004002 and 0x06004004.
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
    not known, and every line after it is refused. A line longer than 1 MiB
    (1048576 bytes) is refused with its number as soon as it is that long,
    and the rest of it passed over.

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

// The sample rows are real encodings, so a changed address or code needs its text worked out
// again. 8D80 at 0x06004012 has displacement 0x80, which is -128 words: 0x06004012 + 4 - 256 =
// 0x06003F16. D101 at 0x06004000 loads from 0x06004000 + 4 + 1 * 4 = 0x06004008. In the dump row,
// D101 at 0x10 points to 0x18, where 1234 5678 stands. The xxd example and the first --binary
// example take the same 64 bytes, 32 words, but list them from 0x4000 and from 0x06004000, since a
// dump line brings its own address and --base is added to the offset.
constexpr std::string_view kDecodeHelp = R"(NAME
    korvane-cli decode - list SH-2 code as assembler

SYNOPSIS
    korvane-cli decode [--pc ADDR] [WORD...]
    korvane-cli decode --binary FILE [--file NAME] [--offset N] [--length N]
                       [--base ADDR]
    korvane-cli decode --source --binary FILE [--file NAME] [--offset N]
                       [--length N] [--base ADDR]

DESCRIPTION
    Prints one line per 16-bit word: address, code and the text GNU's
    disassembler gives it, separated by tabs, for example
        06004012:       8D80    bt.s 0x6003f16
    A word that is no SH-2 instruction reads ".word 0x....".

    A remark may follow the text, after another TAB and a "!":
        06004000:       D101    mov.l 0x6004008,r1      ! 0x12345678
        06004010:       0009    nop     ! in the delay slot of rts
    - a mov.w or mov.l @(disp,pc) gives the value it loads where the listed
      bytes hold it, as objdump's remark does ("! 12345678"), here with 0x
      and in all its digits (four for mov.w, eight for mov.l);
    - the word after a delayed branch (bra, bsr, bt.s, bf.s, braf, bsrf,
      jmp, jsr, rts, rte) is marked as in its delay slot; a branch or trapa
      there is flagged slot-illegal, and a PC-relative load or mova there
      counts from the branch target + 2, not from its own address: the
      remark gives that address and, after bra or bsr, what it loads.
    The first three columns stay as objdump's; 'cut -f1-3' leaves out the
    remarks.

    Words are one to four hex digits (8D80, 0x8D80, $8D80 or 8D80h), one or
    more per argument or per line of standard input (read when there are no
    words or a word is "-"); they stand one after the other from --pc. A
    line may also be
    - a hex dump line, which gives its own address before a colon: the
      groups of hex digits after it are read four digits to a word, until
      two blanks (xxd's text column follows them):
          06004000: 000b 0009
          00000010: d101 9102 c701 0009 1234 5678 d1ff a002  ........4Vx....
          06004000: 00 0b 00 09
    - a listing line, korvane-cli's or objdump's, whose address and code are
      taken: a listing reads back as itself.
    The words after such a line go on from its address. A refused line
    prints "----" and takes 2 bytes; a line longer than 1 MiB (1048576
    bytes) is refused with its number as soon as it is that long.

    With --binary, the words are read big-endian from FILE, as the SH-2
    holds code: a ROM image or a memory dump. FILE may be a regular file, a
    FIFO, a device or "-" for standard input; a device such as /dev/mem or
    a terminal needs --length, since its end cannot be known.

    A disc image is told by its content: a CUE sheet (its FILE, TRACK and
    INDEX lines; the BIN files it names, relative to it), a raw track of
    2352-byte sectors (MODE1, or MODE2 with form 1 sectors for data), or an
    ISO image of 2048-byte sectors. With --file NAME, the bytes read are
    those of the file NAME in the ISO 9660 file system of the first data
    track ("0.BIN", "/GAME/MAIN.BIN": directories with "/", names without
    case and without ";1"), each through its sector, --base the address of
    its first byte; --offset and --length count in the file. Without
    --file, a raw track or a CUE sheet is read as the data areas of its
    data sectors joined (audio tracks left out), an ISO image as the flat
    file it is. A file that is not there, an image whose file system cannot
    be read, or a track that is audio is refused with the reason.

    With --source, the words are written as assembler source that GNU as
    and ld make into the same bytes again ('sh-elf-as --isa=sh2 --big',
    then 'sh-elf-ld -Ttext=ADDR'): a label L_ADDRESS before each word that
    a branch, PC-relative load or mova of the image names, those operands
    written with the label; ".long" for the longwords mov.l loads, ".word"
    for the words mov.w loads and for words that are no instruction;
    ".align 2" before what a mov.l or mova names. An instruction whose
    target lies outside the image is written as ".word", its text in a
    remark, since GNU as takes such targets only as labels. The first byte
    must stand at an address aligned to 4, as a section of GNU as does.

OPTIONS
    --pc ADDR       address of the first word (default 0x06004000)
    --binary FILE   read the words from FILE
    --file NAME     read the file NAME of the disc image FILE
    --offset N      start N bytes into FILE (even; default 0)
    --length N      read N bytes (even; default: to the end of FILE)
    --base ADDR     address of FILE's first byte (default 0); the word at
                    offset N stands at ADDR + N
    --source        write assembler source instead of a listing
    --help          print this text
    --version       print the version

    Numbers are decimal or hex (0x1F, $1F, 1Fh); a listing never passes the
    last address, 0xFFFFFFFF.

EXAMPLES
    korvane-cli decode --pc 0x06004012 8D80
    xxd -s 0x4000 -l 64 rom.bin | korvane-cli decode
    korvane-cli decode --binary rom.bin --base 0x06000000 --offset 0x4000 \
        --length 64
    korvane-cli decode --binary game.cue --file 0.BIN --base 0x06004000 \
        --length 64
)";

// The disc image sample holds together, and its numbers have to change together. With --base
// 0x06004000, address 0x060047FE is offset 0x7FE, or 2046, in the file, which lies in the first of
// its 2048-byte sectors. Raw sector 33 starts at 33 * 2352 = 77616; 16 bytes of sync and header
// and then 2046 more give 79678 = 0x1373E. Only two bytes of that sector's data are left there, so
// a match of two words runs into the next sector. As for the sign-extended form under --loads, a
// stored word 0x8000 is also found as 0xFFFF8000.
constexpr std::string_view kFindHelp = R"(NAME
    korvane-cli find - find code in an SH-2 image

SYNOPSIS
    korvane-cli find [--base ADDR] [--all] PATTERN... --binary FILE
                     [--file NAME]
    korvane-cli find [--base ADDR] [--all] --loads VALUE --binary FILE
                     [--file NAME]

DESCRIPTION
    Reads FILE, a ROM image or a memory dump whose first byte stands at
    --base, and lists every place where the PATTERNs stand one after the
    other: a line "at ADDRESS, offset OFFSET:" with the address and the
    offset in FILE, then the listing of the words the match covers, as
    decode --binary writes it. FILE is read a piece at a time.

    In a disc image (a CUE sheet, a raw track or an ISO image, told by
    their content; see 'korvane-cli decode --help'), --file NAME searches
    the bytes of that file of its ISO 9660 file system, so that a pattern
    across two sectors is found, and --base is the address of its first
    byte; without --file, a raw track or CUE sheet is searched in the data
    areas of its data sectors joined. Each place then also says where it
    stands in the image: "at 0x060047FE, offset 0x7fe, image offset 0x1373e
    (sector 33):", naming the image file where a CUE sheet names several.

    A PATTERN is either
    - hex with "?" for any nibble, in words of four digits ("8D?? 6?3C") or
      bytes of two ("d1 ?? 41 0b"). A pattern all of bytes is looked for at
      every offset; any other at even offsets, where code stands.
    - an instruction in GNU syntax, with "r?" for any general register and
      "*" for any number or any whole operand:
          'mov.l @(*,pc),r?'  'jsr @r?'  'nop'  'mov #*,r4'  'bsr *'
      It is matched by its form and fields, not by its text: 'mov.l
      @(8,pc),r?' finds every mov.l that loads from 8 bytes past its PC, and
      'bsr 0x6004100' every bsr to that address. A bare number there is
      decimal: write hex with 0x.
    Several PATTERNs, each one argument, stand for consecutive words.

    With --loads VALUE: every mov.w or mov.l @(disp,pc) whose target or
    loaded value is VALUE (mov.w's word also sign-extended), and every mova
    whose target is VALUE, counting from the branch target + 2 in the
    delay slot of bra or bsr: who loads that constant or address.

    Without --all the first 20 places are listed and standard error tells
    how many there are in all; --all lists every one.

OPTIONS
    --binary FILE   the image: a file, a FIFO or "-" for standard input
    --file NAME     search the file NAME of the disc image FILE
    --base ADDR     address of FILE's first byte (default 0)
    --loads VALUE   the words that load VALUE, in place of PATTERNs
    --all           list every place, not only the first 20
    --help          print this text
    --version       print the version

EXIT STATUS
    0 when something was found, 1 when nothing was, 2 for a usage error or a
    file that cannot be read.

EXAMPLES
    korvane-cli find --binary rom.bin --base 0x06000000 \
        'mov.l @(*,pc),r?' 'jsr @r?' 'nop'
    korvane-cli find --binary rom.bin --base 0x06000000 '8D?? 6?3C'
    korvane-cli find --binary rom.bin --base 0x06000000 --loads 0x06004000
    korvane-cli find --binary game.cue --file 0.BIN --base 0x06004000 \
        'mov.l @(*,pc),r?' 'jsr @r?' 'nop'
)";

// Two limits come from the instruction format: the eight-bit displacement of a PC-relative load
// reaches 255 * 4 = 1020 bytes for a longword and 255 * 2 = 510 for a word. The order of operators
// is not that of C: 1+1|1 is 1+(1|1) = 2 here, where C makes it 3. The sample mov #(1<<5)|3,r0
// loads 35. Note that .align and .p2align take a power while .balign takes bytes, so .align 2 and
// .balign 4 ask for the same alignment. The 100 listed errors repeat MaxListedErrors, which a raw
// literal cannot pick up by itself.
constexpr std::string_view kAsmHelp = R"(NAME
    korvane-cli asm - assemble a routine of SH-2 code

SYNOPSIS
    korvane-cli asm [--origin ADDR] [--format FORMAT] [-o FILE] [FILE...]

DESCRIPTION
    Assembles the source FILEs, one routine read in turn from each (standard
    input when there are none or a FILE is "-"), as GNU as and ld make a
    flat image of a .text section placed at ADDR: the same bytes as
    "sh-elf-as -big", "sh-elf-ld -Ttext=ADDR" and "objcopy -O binary".

    Instructions are read as by encode, with expressions wherever a number or
    target stands: "bra loop", "mov.l .Lconst,r1", "mova table,r0",
    "mov #(1<<5)|3,r0", "mov.l @(8,pc),r1" (a byte displacement from the
    instruction, as GNU as reads it). An expression holds numbers,
    characters ('a', ';', or 'a without the closing quote), symbols, "."
    (this address), 1b and 1f (the nearest "1:" before or after), ( ),
    unary - ~, and * / % << >>, then | & ^, then + -.

    Labels: "name:" alone or before a statement, .L names, numeric "1:".
    Symbols: .equ NAME,VALUE, .set NAME,VALUE and NAME = VALUE.
    Directives: .text, .section .text, .global, .globl, .type, .size (no
    effect on a flat image); .org OFFSET (from the start of the routine, or
    of the piece an .at began; the gap is zero); .align N and .p2align N
    (to 2^N), .balign N (code padding, a zero byte then nop, or a fill byte
    given after N); .byte, .word, .short, .long, .int; .ascii, .asciz,
    .string; .space and .skip (N [,FILL]); .fill COUNT[,SIZE[,VALUE]];
    .pool; .at and .expect (below).

    Two directives of Korvane's own, for patches. ".at ADDR" places what
    follows at the absolute address ADDR, as a piece of its own (a label on
    the line of the .at gets the address before it: put it after); the
    pool of the piece before is placed at its end, and pieces must not
    overlap. --format listing and ar give each piece at its address; binary
    and hex, one image from one address, refuse a second piece. A routine
    that starts with .at has that address as its origin. ".expect ADDR,
    "8D80 0009"" names the bytes that must stand at ADDR before a patch
    lands; asm passes over it and patch checks it.
    "!" starts a remark, as does "#" first on a line; ";" separates two
    statements on one line, as GNU as reads it.

    Literal pools, which GNU as lacks: "mov.l #VALUE,rn" and "mov.w
    #VALUE,rn" load VALUE (a number or an expression of labels) from the
    next .pool, or from the end of the routine when no .pool follows. Equal
    constants share one entry; longwords come first, aligned to 4, then
    words. A constant is always loaded from the pool, even when it would fit
    "mov #imm": what is written is what is assembled. A constant out of
    reach (1020 bytes for mov.l, 510 for mov.w) is an error that gives the
    distance. Code never runs into a pool: branch around a .pool.

    Delay slots: after bra, bsr, braf, bsrf, jmp, jsr, rts, rte, bt/s and
    bf/s, a branch or trapa is refused (slot-illegal), as is a delayed
    branch with no instruction after it. A PC-relative load (mov.w, mov.l,
    mova, a pool load) in the slot of bra or bsr counts from the branch
    target + 2, as the processor does, and the listing says so (GNU as
    counts from the load itself); in the slot of the other delayed branches
    it is refused.

    The end of the image is padded to its largest alignment, as GNU as pads
    its section. Every error is reported as FILE:LINE: message, in the order
    of the lines, and nothing is written when there is any. The first 100
    errors are listed; after them a last line says how many more there
    were ("korvane-cli: ... and 57 more errors: only the first 100 are
    listed").

OPTIONS
    --origin ADDR    address of the routine's first byte (default 0x06004000)
    --format FORMAT  listing (the default): address, code words and source
                     line; hex: one 16-bit word a line; binary: the bytes
                     from ADDR, big-endian; ar: Saturn Action Replay codes,
                     "1AAAAAAA VVVV" a word and "3AAAAAAA 00VV" a lone byte,
                     the address's top nibble cleared; the gaps of .org and
                     the padding after the end get no code
    -o FILE          write to FILE instead of standard output, as patch
                     writes an image (see 'korvane-cli patch --help'): a
                     crash leaves the old file or the new one, whole; a
                     FILE that is one of the sources, or in a folder that
                     does not exist, is refused
    --help           print this text
    --version        print the version

EXIT STATUS
    0 when the routine was assembled and written, 1 when the source has
    errors (nothing is written), 2 for a usage error or a file that cannot
    be read or written.

EXAMPLES
    korvane-cli asm --origin 0x06004000 --format ar hook.s
    korvane-cli asm --format binary -o hook.bin hook.s
)";

// The IPS limits follow from its field widths: three bytes of offset end below 2^24, or 16 MiB,
// and two bytes of size at 65,535. An offset of 0x454F46 is refused as a start because its bytes
// are the letters E, O, F, which end the patch. In the sample row, bsr at 0x06004010 goes from
// B3F6 to B776: 0x06004014 + 2 * 0x3F6 = 0x06004800 before, 0x06004014 + 2 * 0x776 = 0x06004F00
// after. The --expect sample names four bytes; with --base 0x06004000 they are offsets 0x10 to
// 0x13 of the file.
constexpr std::string_view kPatchHelp = R"(NAME
    korvane-cli patch - put an assembled routine into a ROM image

SYNOPSIS
    korvane-cli patch ROM --base ADDR [--file NAME] [--origin ADDR]
        [--expect ADDR=HEX]... [--dry-run] [--backup] [--grow] [--ips OUT.ips]
        [--bps OUT.bps] [--xdelta OUT.xdelta] [--fix-checksum megadrive]
        [--in-place] SOURCE...
    korvane-cli patch ROM --recover

DESCRIPTION
    Assembles the SOURCEs as asm does (see 'korvane-cli asm --help') and
    writes the routine's bytes into the file ROM, which holds memory from
    the address --base on: the byte for ADDRESS goes to offset ADDRESS -
    base. Where the routine goes is said by --origin, or in the source by
    ".at ADDRESS", which places what follows there; one source may hold
    several pieces, each after its own .at. Without --origin, bytes before
    the first .at are refused. The gaps that .org passes over are left as
    they are in the file. A piece that ends in a delayed branch is refused,
    as a routine is: write the instruction of its slot too (and .expect it).

    Nothing is written unless all of it can be: a piece below --base, or
    past the end of the file (unless --grow, which extends the file with
    zeros up to it), two pieces that overlap, or any error in the source
    leaves the file as it was.

    --expect ADDR=HEX, and ".expect ADDR, "HEX"" in a source, name bytes
    that must stand in the file before the patch, such as the code a hook
    replaces: "--expect 0x06004010=8D800009". A file that holds anything
    else there is refused, with the bytes expected and found, so that a
    patch meant for another release never lands.

    Standard output lists each source line that writes bytes: the address,
    the words in the file before, the words after ("--" for a byte past its
    end) and the line. --dry-run stops after the listing.

    A disc image (a CUE sheet, a raw track of 2352-byte sectors or an ISO
    image, told by their content) is patched in the file --file NAME of the
    ISO 9660 file system of its first data track, --base the address of
    its first byte (where the game loads it): each changed byte goes to
    its sector's data area, and every raw sector the patch touches gets
    its EDC and ECC computed again (MODE1 over header and data, MODE2 form
    1 over subheader and data, the header taken as zero), as ECMA-130
    says. Nothing else of the image changes: sync, headers, subheaders,
    the other sectors and tracks, the file system; the file never grows
    or moves, so a piece past its end is refused, and --grow is. The
    listing then says the offset in the file and the sector of each row,
    as "06004010:  offset 0x10, sector 24  B3F6  B776  bsr count_calls";
    .expect and --expect check the file's bytes; the image file that
    changes (the BIN, or the ISO) is the one written, kept, backed up
    (NAME.orig beside it) and described by the patch files below. A raw
    track or CUE sheet without --file is refused; an ISO image without it
    is patched as the flat file it is.

    --fix-checksum megadrive sets the checksum of a Mega Drive or 32X
    ROM's header after the patch: the 16-bit sum of the big-endian words
    from 0x200 to the end, at 0x18E. The listing's last row gives the old
    and the new checksum.

    Whatever happens (a crash, a kill, a full disk), ROM is afterwards the
    old file or the new one, whole, once the next patch of it has run.
    Where it can be replaced (a regular file with one name, in a folder
    that may be written), the new file is made beside it (the old bytes
    copied by the kernel, which clones them on file systems that can),
    flushed to disk and swapped with the old one in one step: a crash at
    any moment leaves the old file or the new one, whole. Otherwise (a
    read-only folder, a file with other hard links, or --in-place) ROM is
    written in place, and all its names see the patch: the old bytes of
    every range about to change are first kept in an undo journal in
    $XDG_STATE_HOME/korvane (~/.local/state/korvane), flushed to disk,
    and removed once ROM is. A crash then may leave ROM torn until the
    next patch of it (with --dry-run too, or --recover) puts the old bytes
    back and says so; meanwhile decode and find refuse to read it. A
    journal the file no longer matches is never applied: patch refuses to
    start, and the journal keeps the old bytes. Growth (--grow) is part of
    the change and is undone with it.

    While a patch runs, ROM is locked (an advisory lock on the file), so
    that two patches take turns and the second sees the first's bytes
    and checks its .expect against them. Just before the switch, ROM is
    checked again: if another program changed it meanwhile, nothing is
    written and the patch is refused (exit 2). ROM keeps its mode and,
    where the process may set it, its owner; a symbolic link is written
    through and stays a link; only a regular file is ever changed.
    --backup first copies ROM to ROM.orig, with ROM's mode; a ROM.orig
    that exists already is kept as it is (it holds the first original),
    and anything there that is no regular file is refused. What a run cut
    short leaves beside ROM, ROM.orig or a patch file (named NAME.korvane-
    saving.PID.XXXXXX) is removed by a later run, once its process has
    ended and nobody has touched it for a minute.

    --ips OUT.ips leaves ROM as it is and writes an IPS patch of the change
    to OUT.ips instead: "PATCH", records of a 3-byte offset, a 2-byte size
    and the changed bytes (a run of one value as a run-length record where
    that is shorter), "EOF". A record holds at most 65,535 bytes, and one
    that would start at 0x454F46 (which reads "EOF") starts a byte
    earlier; a change at an offset of 16 MiB or more cannot be written in
    IPS and is refused. With --grow, the growth is in the patch.

    --bps OUT.bps writes a BPS patch instead (reading ROM once from end to
    end for its CRC-32s of source and target), and --xdelta OUT.xdelta a
    VCDIFF patch (RFC 3284) that 'xdelta3 -d -s ROM OUT.xdelta NEW' applies,
    made from the changed bytes alone; both reach any offset. The patch
    files may be given together; none may be one of the inputs.

OPTIONS
    --base ADDR      address of the ROM file's first byte (required)
    --origin ADDR    address of the bytes before the first .at
    --expect ADDR=HEX  bytes that must stand at ADDR first, in hex digit
                     pairs; may be given more than once
    --dry-run        print the listing and write nothing
    --backup         keep the original in ROM.orig, unless it exists
    --grow           let pieces past the end extend the file with zeros
    --file NAME      patch the file NAME of the disc image ROM
    --ips OUT.ips    write an IPS patch instead of changing ROM
    --bps OUT.bps    write a BPS patch instead of changing ROM
    --xdelta OUT.xdelta  write a VCDIFF patch instead of changing ROM
    --fix-checksum megadrive  set the Mega Drive header's checksum after
                     the patch
    --in-place       write ROM in place under the undo journal even where
                     it could be replaced (no copy of a large image)
    --recover        put back the old bytes of a patch of ROM that was cut
                     short, and nothing else (no --base, no SOURCE)
    --help           print this text
    --version        print the version

EXIT STATUS
    0 when the patch was written (or listed, with --dry-run), 1 when the
    source has errors or the patch does not fit the file (nothing is
    written), 2 for a usage error or a file that cannot be read or written.

EXAMPLES
    korvane-cli patch game.bin --base 0x06004000 --backup hook.s
    korvane-cli patch game.bin --base 0x06004000 --ips hook.ips hook.s
    korvane-cli patch game.cue --file 0.BIN --base 0x06004000 --backup hook.s
    korvane-cli patch game.cue --file 0.BIN --base 0x06004000 \
        --xdelta hook.xdelta --bps hook.bps hook.s
    korvane-cli patch rom.32x --base 0 --fix-checksum megadrive hook.s
    korvane-cli patch game.bin --base 0x06004000 --dry-run \
        --expect 0x06004010=8D800009 --origin 0x06004010 hook.s
)";

}  // namespace

// This accessor and the five after it return views of constants with static storage, so a caller
// may keep the view for the whole run and nothing is copied or freed. The constants have internal
// linkage, which makes these functions the one way to the texts from other source files. This text
// belongs to the program as a whole and so goes with an empty command name in UsageHint; the
// others each belong to one command.
std::string_view MainHelpText() {
    return kMainHelp;
}

std::string_view EncodeHelpText() {
    return kEncodeHelp;
}

std::string_view FindHelpText() {
    return kFindHelp;
}

std::string_view DecodeHelpText() {
    return kDecodeHelp;
}

std::string_view AsmHelpText() {
    return kAsmHelp;
}

std::string_view PatchHelpText() {
    return kPatchHelp;
}

// The pieces are adjacent literals that the compiler joins into one, so each needs its own newline
// at the end; without it two lines would run together. The last one ends in a newline as well,
// which lets VersionText append the notice as it is and still finish its output with a complete
// line.
std::string_view CopyrightText() {
    return "Copyright (c) 2026-2027 The Korvane developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string VersionText() {
    // The leading std::string makes the chain work: two literals cannot be added to each other.
    // The view is turned into a string because operator+ for a string and a string_view is missing
    // before C++26.
    return std::string("korvane-cli ") + KORVANE_VERSION + "\n" + std::string(CopyrightText());
}

// Made to be appended to a message, hence the semicolon and blank in front: the message should
// come without a full stop or newline. For "patch" the result is "; see 'korvane-cli patch
// --help'", and for an empty name, the program without a command, "; see 'korvane-cli --help'".
std::string UsageHint(std::string_view command) {
    std::string hint = "; see 'korvane-cli ";
    // The blank after the name is added together with it; added in either case, it would leave two
    // blanks before --help when there is no command.
    if (!command.empty()) {
        hint.append(command).append(" ");
    }
    return hint + "--help'";
}

// Meant to be called after parsing and before a command does any work of its own. A value is the
// exit code to leave with, the answer having been written already; nullopt means that none of the
// three cases applies and the command should go on. The caller must test whether there is a value,
// not the value itself, because a code of zero is an answer too. The command name serves only the
// hint after an error, while helpText is written as given, so the two have to be passed for the
// same command.
std::optional<int> AnswerCommonOptions(const ParsedArguments& parsed, std::string_view command,
                                       std::string_view helpText, const CliStreams& streams) {
    // Asked first, so help wins over the version and over a parse error: when parsed holds both
    // Help and an Error, the text is printed, the error goes unmentioned and the result is
    // ExitDone. Moving the error test up would turn that same command line into a usage error.
    if (parsed.Help) {
        streams.out->Append(helpText);
        return ExitDone;
    }
    // Also ahead of the error test, with the same effect: a version request is answered even when
    // parsed carries an error. The text ends in its own newline, so nothing is added after it.
    if (parsed.Version) {
        streams.out->Append(VersionText());
        return ExitDone;
    }
    // An empty Error means that parsing found nothing wrong, so a parser has to set a message for
    // each failure; without one the command would run on arguments that were refused. The message
    // goes through Report and not to streams.out, which keeps it apart from results.
    if (!parsed.Error.empty()) {
        Report(streams, parsed.Error + UsageHint(command));
        return ExitUsage;
    }
    // Reached with none of the three set: parsed can now be used for the command's own options and
    // operands.
    return std::nullopt;
}
