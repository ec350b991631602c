#include "routine_assembler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "asm_expression.h"
#include "asm_messages.h"
#include "byte_words.h"
#include "delay_slots.h"
#include "hex_digits.h"
#include "instr_forms.h"
#include "line_encoder.h"
#include "number_text.h"
#include "plain_line.h"
#include "populated_memory.h"
#include "routine_layout.h"
#include "routine_parts.h"
#include "routine_statements.h"
#include "source_lines.h"
#include "symbol_run.h"

// One pass over the lines makes the routine: each label has its address when the pass reaches
// it, and code and data that name a label further on get their values once the pass is done.
// Every error is reported where it is found, in the order of the statements. Only where a size,
// an address, an equate or a pool's constant waits on what comes later (".space end-start"
// before "end:") is the routine laid out again, from the symbols of the pass before, until
// every symbol settles.

namespace {

constexpr int kMaxPasses = 16;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where a statement stands, for a message about it.
struct Place {
    std::string_view File;
    std::size_t Line = 0;
};

// What a name stands for so far in the pass.
enum class SymbolState : std::uint8_t {
    Unknown,      // named, not yet defined
    Label,        // an address
    Equate,       // .set or "name = value": may be set again
    FixedEquate,  // .equ: may not
};

struct Symbol {
    std::string_view Name;
    std::int64_t Value = 0;
    SymbolState State = SymbolState::Unknown;

    bool Defined() const { return State != SymbolState::Unknown; }
    bool IsEquate() const {
        return State == SymbolState::Equate || State == SymbolState::FixedEquate;
    }
};

// What messages and equates further on ask of a symbol, kept apart from the symbols so that
// those looked up for every operand stay small.
struct SymbolNotes {
    Place At;                       // of the statement that gave it its value
    std::string_view Text;          // of an equate: the expression it was last set to
    std::uint32_t Definitions = 0;  // of an equate: how many statements set it
};

// The routine's names, hashed: each name is looked up by a view of the source, and lands in
// one slot of an open-addressed table.
class SymbolTable {
public:
    // expected: about how many names the routine holds, for room made once.
    SymbolTable(std::size_t expected, PopulatedRegion& region)
        : symbols_(RegionAllocator<Symbol>(region)),
          notes_(RegionAllocator<SymbolNotes>(region)),
          slots_(SlotsFor(expected), 0, RegionAllocator<std::uint32_t>(region)) {
        symbols_.reserve(expected);
        notes_.reserve(expected);
    }
    static std::size_t RoomFor(std::size_t expected) {
        return expected * (sizeof(Symbol) + sizeof(SymbolNotes)) +
               SlotsFor(expected) * sizeof(std::uint32_t);
    }

    Symbol& operator[](std::string_view name) {
        std::size_t slot = Hash(name) & (slots_.size() - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            Symbol& symbol = symbols_[slots_[slot] - 1];
            if (symbol.Name == name) {
                return symbol;
            }
        }
        Symbol& added = symbols_.emplace_back();
        added.Name = name;
        notes_.emplace_back();
        slots_[slot] = static_cast<std::uint32_t>(symbols_.size());
        if (2 * symbols_.size() > slots_.size()) {
            Grow();
        }
        return symbols_.back();
    }

    const Symbol* Find(std::string_view name) const {
        for (std::size_t slot = Hash(name) & (slots_.size() - 1); slots_[slot] != 0;
             slot = (slot + 1) & (slots_.size() - 1)) {
            const Symbol& symbol = symbols_[slots_[slot] - 1];
            if (symbol.Name == name) {
                return &symbol;
            }
        }
        return nullptr;
    }

    const std::vector<Symbol, RegionAllocator<Symbol>>& All() const { return symbols_; }

    SymbolNotes& NotesOf(const Symbol& symbol) {
        return notes_[static_cast<std::size_t>(&symbol - symbols_.data())];
    }
    const SymbolNotes& NotesOf(const Symbol& symbol) const {
        return notes_[static_cast<std::size_t>(&symbol - symbols_.data())];
    }

    // Whether both define the same names with the same values.
    bool SameValues(const SymbolTable& other) const {
        std::size_t defined = 0;
        for (const Symbol& symbol : symbols_) {
            if (!symbol.Defined()) {
                continue;
            }
            ++defined;
            const Symbol* found = other.Find(symbol.Name);
            if (found == nullptr || !found->Defined() || found->Value != symbol.Value) {
                return false;
            }
        }
        return defined == static_cast<std::size_t>(
                              std::count_if(other.symbols_.begin(), other.symbols_.end(),
                                            [](const Symbol& symbol) { return symbol.Defined(); }));
    }

    // Eight characters at a time, as names are mostly longer than a few: the first and last
    // eight (or four, or the first, middle and last character of a shorter name) and the length.
    static std::size_t Hash(std::string_view name) {
        const char* const text = name.data();
        const std::size_t size = name.size();
        const auto load = [text](std::size_t at, std::size_t bytes) {
            std::uint64_t word = 0;
            std::memcpy(&word, text + at, bytes);
            return word;
        };
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        if (size >= 8) {
            for (std::size_t at = 0; at + 8 < size; at += 8) {
                low = (low ^ load(at, 8)) * kMultiplier;
            }
            high = load(size - 8, 8);
        } else if (size >= 4) {
            low = load(0, 4);
            high = load(size - 4, 4);
        } else if (size > 0) {
            low = static_cast<unsigned char>(text[0]) |
                  std::uint64_t{static_cast<unsigned char>(text[size / 2])} << 8 |
                  std::uint64_t{static_cast<unsigned char>(text[size - 1])} << 16;
        }
        // Every bit of the words mixed into the low ones, which choose the slot.
        std::uint64_t hash = ((low ^ size) * kMultiplier) ^ high;
        hash = (hash ^ (hash >> 33)) * kMultiplier;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
    static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

private:
    static constexpr std::size_t kFirstSlots = 1024;

    static std::size_t SlotsFor(std::size_t expected) {
        return std::bit_ceil(std::max(kFirstSlots, 2 * expected));
    }

    void Grow() {
        std::vector<std::uint32_t, RegionAllocator<std::uint32_t>> slots(2 * slots_.size(), 0,
                                                                         slots_.get_allocator());
        for (std::size_t i = 0; i < symbols_.size(); ++i) {
            std::size_t slot = Hash(symbols_[i].Name) & (slots.size() - 1);
            while (slots[slot] != 0) {
                slot = (slot + 1) & (slots.size() - 1);
            }
            slots[slot] = static_cast<std::uint32_t>(i + 1);
        }
        slots_ = std::move(slots);
    }

    // Symbols never move while a reference to one is held: the table hands out one at a time.
    std::vector<Symbol, RegionAllocator<Symbol>> symbols_;
    std::vector<SymbolNotes, RegionAllocator<SymbolNotes>> notes_;  // of symbols_[i]
    std::vector<std::uint32_t, RegionAllocator<std::uint32_t>> slots_;
};

// The places of a numeric label "1:", in order: the statement it stands at, and its address.
struct NumericLabel {
    std::string_view Name;
    std::vector<std::pair<std::uint32_t, std::int64_t>> Places;
    Place First;  // where it is first defined
};

// The numeric labels of a pass, found by their number.
struct NumericLabels {
    std::vector<NumericLabel> Labels;
    std::unordered_map<std::string_view, std::size_t> Index;

    const NumericLabel* Find(std::string_view name) const {
        const auto found = Index.find(name);
        return found == Index.end() ? nullptr : &Labels[found->second];
    }
    NumericLabel& Add(std::string_view name, const Place& place) {
        const auto [found, added] = Index.try_emplace(name, Labels.size());
        if (added) {
            Labels.push_back({name, {}, place});
        }
        return Labels[found->second];
    }
    // Whether both have the same labels at the same places with the same addresses.
    bool SameValues(const NumericLabels& other) const {
        if (Labels.size() != other.Labels.size()) {
            return false;
        }
        for (const NumericLabel& label : Labels) {
            const NumericLabel* found = other.Find(label.Name);
            if (found == nullptr || found->Places != label.Places) {
                return false;
            }
        }
        return true;
    }
};

// What a pass leaves the next: its symbols, for what is defined further on.
struct PassSymbols {
    std::unique_ptr<PopulatedRegion> Region = std::make_unique<PopulatedRegion>(0);
    SymbolTable Symbols{0, *Region};
    NumericLabels Numeric;
};

class RoutinePass;

// A directive: its row in the one table of them (kDirectives, below the pass), and the function
// of the pass that makes it. Adding a directive is a row there and, for one unlike the others,
// its function.
struct DirectiveRow {
    std::string_view Name;  // in lower case
    void (RoutinePass::*Make)(const DirectiveRow&);
    std::uint8_t Size = 0;     // of each value, for data
    bool ZeroEnded = false;    // a string with a zero byte after it
    bool DefinedOnce = false;  // an equate whose symbol may not be set again
    // It says something of a symbol or of the file alone and takes no room: encode, which reads
    // no directives, passes over it and goes on knowing the addresses.
    bool SymbolOnly = false;
};

// The directive of this name (in lower case); none for an unknown one.
const DirectiveRow* FindDirective(std::string_view name);

// What a value needs where its expression names something not defined yet: it is worked out
// when the pass is done, as it would have been where it stands.
struct Deferred {
    // Instruction: written out by EncoderText; Symbol: made from its form (see
    // SymbolInstruction); Data: a data value.
    enum class Kind : std::uint8_t { Instruction, Symbol, Data };

    // Kept small, as a routine has thousands: the texts are views of the source.
    const char* TextStart = nullptr;  // its operands, its symbol or the data value
    std::uint32_t TextSize = 0;
    std::uint32_t Position = 0;   // of its bytes in the image
    std::uint32_t Dot = 0;        // what "." stood for
    std::uint32_t Statement = 0;  // for 1b and 1f
    std::uint32_t Order = 0;      // of an error it gives, among the others (see AddError)
    PlainLineForm Form{};         // of a Symbol
    Kind What = Kind::Data;
    // An instruction's operation, as written: OperationSize characters, OperationBefore
    // characters before the operands.
    std::uint8_t OperationBefore = 0;
    std::uint8_t OperationSize = 0;
    // Of a Symbol: OperationBefore is where its statement starts before the symbol, and this
    // its length.
    std::uint16_t StatementSize = 0;
    const DirectiveRow* Directive = nullptr;  // of a data value
    Place Where;

    std::string_view Text() const { return {TextStart, TextSize}; }
    std::string_view Operation() const { return {TextStart - OperationBefore, OperationSize}; }
};

struct PoolLoad {
    std::size_t Position = 0;
    std::uint32_t Pc = 0;  // what the load counts from (see the delay slots)
    std::string_view Register;
    Place Where;
};

using LoadPool = LiteralPool<PoolLoad>;
using PoolConstant = LoadPool::Constant;

// A delayed branch whose slot comes next: what a message about it, or a load in the slot, asks
// of it is read from its text when asked.
struct DelayedBranch {
    std::string_view Statement;  // the operation and its operands, as written
    Place Where;
    std::uint32_t Pc = 0;
    std::uint32_t Index = 0;  // of the statement, for 1b and 1f
    // Of a branch whose target waits on a later value: its Deferred, which may yet be refused
    // (and then it was no delayed branch, and nothing after it stood in a slot).
    std::int32_t Deferred = -1;

    // The mnemonic as GNU spells it, in lower case: "bt.s".
    std::string Mnemonic() const {
        std::size_t end = 0;
        while (end < Statement.size() && Statement[end] != ' ' && Statement[end] != '\t') {
            ++end;
        }
        std::string mnemonic(Statement.substr(0, end));
        for (char& c : mnemonic) {
            c = Lower(c);
        }
        return GnuMnemonic(std::move(mnemonic));
    }
    std::string_view Operands() const {
        std::size_t at = 0;
        while (at < Statement.size() && Statement[at] != ' ' && Statement[at] != '\t') {
            ++at;
        }
        return TrimStatement(Statement.substr(at));
    }
};

// How an expression came out: its value; that it names something not defined yet (then it is
// worked out at the end); that it is wrong (an error); or that the pass cannot settle it where
// it stands, as when a size waits on what comes later (then the routine is laid out again).
enum class Outcome : std::uint8_t { Known, Later, Wrong, Again };

// An error with its place among the others: errors are found out of order where a value is
// worked out at the end, and listed in the order of the statements.
struct OrderedError {
    std::uint64_t Order = 0;
    RoutineError Error;
    // The delayed branch set aside (Deferred) that the error is about the slot of: an error
    // that goes if the branch is refused.
    std::int32_t SlotOf = -1;
};

// The lines a routine is read from: a list of lines, or whole sources (cut into lines as they
// are read, and read in place where they are padded). Each pass reads them anew.
class RoutineLines {
public:
    explicit RoutineLines(const std::vector<RoutineSourceLine>& lines) : lines_(&lines) {}
    explicit RoutineLines(std::span<const RoutineSourceText> sources) : sources_(sources) {}

    std::size_t Bytes() const {
        std::size_t bytes = 0;
        if (lines_ != nullptr) {
            for (const RoutineSourceLine& line : *lines_) {
                bytes += line.Text.size();
            }
        } else {
            for (const RoutineSourceText& source : sources_) {
                bytes += source.Text.size();
            }
        }
        return bytes;
    }

    template <class Pass>
    void ReadInto(Pass& pass) const {
        if (lines_ != nullptr) {
            for (const RoutineSourceLine& line : *lines_) {
                if (!pass.Line(line.Text, line.File, line.Number)) {
                    return;
                }
            }
            return;
        }
        for (const RoutineSourceText& source : sources_) {
            bool going = true;
            ForEachSourceLine(
                source.Text,
                [&](const char* start, std::size_t number, std::size_t& length) {
                    return source.Padded &&
                           (pass.PlainLine(start, source.File, number, length) ||
                            pass.StatementLine(start, source.File, number, length));
                },
                [&](std::string_view text, std::size_t number) {
                    going = pass.Line(text, source.File, number);
                    return going;
                });
            if (!going) {
                return;
            }
        }
    }

private:
    const std::vector<RoutineSourceLine>* lines_ = nullptr;
    std::span<const RoutineSourceText> sources_;
};

// The image as it is made: a byte or a word written with one comparison for the room, which
// grows by doubling.
class ImageBytes {
public:
    std::size_t size() const { return size_; }
    std::uint8_t& operator[](std::size_t at) { return data_[at]; }

    void reserve(std::size_t bytes) {
        if (bytes > capacity_) {
            Regrow(bytes);
        }
    }
    void push_back(std::uint8_t value) {
        if (size_ == capacity_) [[unlikely]] {
            Regrow(size_ + 1);
        }
        data_[size_++] = value;
    }
    [[gnu::always_inline]] void PushWord(std::uint16_t value) {
        if (capacity_ - size_ < 2) [[unlikely]] {
            Regrow(size_ + 2);
        }
        data_[size_] = static_cast<std::uint8_t>(value >> 8);
        data_[size_ + 1] = static_cast<std::uint8_t>(value & 0xFF);
        size_ += 2;
    }
    void Append(const void* bytes, std::size_t count) {
        reserve(size_ + count);
        if (count > 0) {
            std::memcpy(data_.get() + size_, bytes, count);
        }
        size_ += count;
    }
    void resize(std::size_t bytes, std::uint8_t fill = 0) {
        reserve(bytes);
        if (bytes > size_) {
            std::memset(data_.get() + size_, fill, bytes - size_);
        }
        size_ = bytes;
    }

    // Code padding as GNU as pads a section of code, count bytes for an image whose next byte
    // stands at address: the fill byte, or a zero byte to an even address and nop after.
    void AppendPadding(std::uint64_t address, std::uint64_t count,
                       std::optional<std::uint8_t> fill) {
        const std::size_t end = size_ + count;
        if (fill) {
            resize(end, *fill);
            return;
        }
        if (address % 2 != 0) {
            push_back(0);
        }
        while (size_ < end) {
            PushWord(kNopCode);
        }
    }

    // .fill's bytes: repeat times the value in size bytes (0..8), big-endian; the value is 4
    // bytes wide, so a larger size has zeros in front of it.
    void AppendFill(std::int64_t repeat, std::int64_t size, std::int64_t value) {
        const auto low = static_cast<std::uint32_t>(value);
        for (std::int64_t r = 0; r < repeat; ++r) {
            for (std::int64_t i = size - 1; i >= 0; --i) {
                push_back(i >= 4 ? 0 : static_cast<std::uint8_t>((low >> (8 * i)) & 0xFF));
            }
        }
    }

    std::vector<std::uint8_t> Take() const { return {data_.get(), data_.get() + size_}; }

private:
    void Regrow(std::size_t needed) {
        const std::size_t capacity = std::max({needed, 2 * capacity_, std::size_t{256}});
        auto data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (size_ > 0) {
            std::memcpy(data.get(), data_.get(), size_);
        }
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class RoutinePass {
public:
    // sourceBytes: how long the source is, for a guess at the image's size. previous: the
    // symbols of the pass before, for a pass that lays the routine out again; none for the
    // first, which works out at its end what waits on a later value.
    RoutinePass(std::uint32_t origin, std::size_t maxBytes, std::size_t sourceBytes, bool listed,
                const PassSymbols* previous)
        : origin_(origin),
          maxBytes_(maxBytes),
          listed_(listed),
          previous_(previous),
          region_(std::make_unique<PopulatedRegion>(
              SymbolTable::RoomFor(sourceBytes / kSourceBytesPerName) +
              sourceBytes / kSourceBytesPerName * sizeof(Deferred) + 256)),
          symbols_(sourceBytes / kSourceBytesPerName, *region_),
          deferred_(RegionAllocator<Deferred>(*region_)) {
        StartPiece({origin_, 0, 0, {}, 0});
        bytes_.reserve(std::min(maxBytes_, sourceBytes / 4 + 16));
        // Room for the values worked out at the end, made once: a routine written by hand names
        // a label every few lines.
        deferred_.reserve(previous_ == nullptr ? sourceBytes / kSourceBytesPerName : 0);
    }

    // Reads the next line; false once the pass has stopped (the routine grew too large).
    bool Line(std::string_view text, std::string_view file, std::size_t number) {
        bool listedLine = false;
        ForEachStatement(text, [&](const StatementParts& parts) {
            if (stopped_) {
                return;
            }
            // A line with statements has a line of the listing, from where its first stands.
            if (!listedLine) {
                if (listed_) {
                    ListLine(TrimStatement(text), file, number);
                }
                listedLine = true;
            }
            here_ = {file, number};
            Statement(parts);
            ++statement_;
        });
        return !stopped_;
    }
    // Reads the line that starts at start, in a source followed by RoutineSourcePadding zero
    // bytes, where it is labels, one plain instruction or both, as most lines are: blanks, labels
    // ("name:"), what the line encoder's quick reader takes, then a remark or nothing up to the
    // line's LF. That is read in place, with no statement reader, as Line would read it. False,
    // with nothing done, for any other line (length is then unspecified): Line reads it.
    bool PlainLine(const char* start, std::string_view file, std::size_t number,
                   std::size_t& length) {
        if (stopped_) {
            return false;
        }
        const char* first = start;
        while (*first == ' ' || *first == '\t') {
            ++first;
        }
        // Labels where they mostly stand: at the start of the line. Defined once the line is
        // known to be taken.
        std::size_t labelCount = 0;
        const char* text = first;
        while (first == start && IsSymbolCharacter(*text)) {
            const char* label = text;
            text = AfterLabel(text);
            if (text == nullptr) {
                text = label;  // the operation
                break;
            }
            ++labelCount;
        }
        if (labelCount == 0 && first == start) {
            return false;  // an instruction or directive at the start of the line
        }
        std::uint16_t code = 0;
        bool delayedBranch = false;
        const char* end = text;
        const bool instruction = *text != '\n' && *text != '!';
        std::size_t instructionSize = 0;
        if (instruction) {
            if (!PlainInstruction(text, code, instructionSize, delayedBranch)) {
                return false;
            }
            end += instructionSize;
        } else if (labelCount == 0) {
            return false;  // a blank line, or a remark
        }
        end = LineFeedAfter(end);
        if (end == nullptr) {
            return false;
        }
        length = static_cast<std::size_t>(end - start);
        if (listed_) {
            ListLine(TrimStatement({first, static_cast<std::size_t>(end - first)}), file, number);
        }
        here_ = {file, number};
        for (const char* label = first; labelCount > 0; --labelCount) {
            DefineLabel({label, SymbolRunAt(label)});
            label = AfterLabel(label);
        }
        if (instruction) {
            if (delayedBranch) {
                delayed_ = DelayedBranch{{text, instructionSize}, here_, Address(), statement_};
            } else {
                delayed_.reset();
            }
            Word(code);
        }
        ++statement_;
        return true;
    }

    // Reads the line that starts at start, in a source followed by RoutineSourcePadding zero
    // bytes, where its statement is cut as Line would cut it without the statement reader's
    // search: one statement and perhaps a remark, no ';', no string or character constant, up to
    // an LF with no CR before it. Its parts are then read and assembled as Line does. False,
    // with nothing done, for any other line: Line reads it.
    bool StatementLine(const char* start, std::string_view file, std::size_t number,
                       std::size_t& length) {
        if (stopped_) {
            return false;
        }
        const char* first = start;
        while (*first == ' ' || *first == '\t' || *first == '\f' || *first == '\v') {
            ++first;
        }
        if (*first == '#') {
            return false;  // a remark
        }
        const char* const stop = StatementStop(first);
        const char* const end = LineFeedAfter(stop);
        if (end == nullptr) {
            return false;
        }
        length = static_cast<std::size_t>(end - start);
        StatementParts parts;
        if (ReadPaddedStatementParts({first, static_cast<std::size_t>(stop - first)}, parts)) {
            if (listed_) {
                ListLine(TrimStatement({first, static_cast<std::size_t>(end - first)}), file,
                         number);
            }
            here_ = {file, number};
            Statement(parts);
            ++statement_;
        }
        return true;
    }

    // The first character from text on that ends the scan of StatementLine: the line's end, a
    // remark, or a text that ends no line here (';', a quote, CR, NUL).
    // Sixteen at a time where the processor compares them so (SSE2): the padding after the
    // source holds a NUL, which ends the scan, and more bytes than one load reads past it.
    static const char* StatementStop(const char* text) {
#if defined(__SSE2__)
        const __m128i lineFeed = _mm_set1_epi8('\n');
        const __m128i remark = _mm_set1_epi8('!');
        const __m128i separator = _mm_set1_epi8(';');
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i apostrophe = _mm_set1_epi8('\'');
        const __m128i carriageReturn = _mm_set1_epi8('\r');
        const __m128i zero = _mm_setzero_si128();
        static_assert(RoutineSourcePadding >= 16, "a load of sixteen bytes past a NUL");
        for (;; text += 16) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
            const __m128i found = _mm_or_si128(
                _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi8(chars, lineFeed), _mm_cmpeq_epi8(chars, remark)),
                    _mm_or_si128(_mm_cmpeq_epi8(chars, separator), _mm_cmpeq_epi8(chars, quote))),
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chars, apostrophe),
                                          _mm_cmpeq_epi8(chars, carriageReturn)),
                             _mm_cmpeq_epi8(chars, zero)));
            if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0) {
                return text + std::countr_zero(mask);
            }
        }
#else
        // The line's end, a remark, or a text that ends no line here (';', a quote, CR, NUL).
        static constexpr auto kEndsStatement = [] {
            std::array<bool, 256> ends{};
            for (const char c : std::string_view("\n!;\"'\r\0", 7)) {
                ends[static_cast<unsigned char>(c)] = true;
            }
            return ends;
        }();
        while (!kEndsStatement[static_cast<unsigned char>(*text)]) {
            ++text;
        }
        return text;
#endif
    }

    // The LF that ends the line at text: there, or at the end of a remark that starts there; a
    // remark runs to the LF, unless a CR (which ends the line) or the text's end comes first, and
    // then there is none (nullptr).
    static const char* LineFeedAfter(const char* text) {
        if (*text == '!') {
            while (*text != '\n' && *text != '\r' && *text != '\0') {
                ++text;
            }
        }
        return *text == '\n' ? text : nullptr;
    }

    // Past the label at text, a name and a colon with blanks around it; nullptr where text holds
    // no label.
    static const char* AfterLabel(const char* text) {
        text += SymbolRunAt(text);
        while (*text == ' ' || *text == '\t') {
            ++text;
        }
        if (*text != ':') {
            return nullptr;
        }
        ++text;
        while (*text == ' ' || *text == '\t') {
            ++text;
        }
        return text;
    }

    // The code of the plain instruction at text for the word at Address() (see PlainLine), and
    // how much of the text it takes, up to its LF or a remark's '!'; false where Instruction
    // would make it otherwise, or not at all.
    bool PlainInstruction(const char* text, std::uint16_t& code, std::size_t& size,
                          bool& delayedBranch) {
        // No instruction starts with '.', as every directive does.
        if (*text == '.' || Address() % 2 != 0 || bytes_.size() + 2 > maxBytes_ ||
            Position() + 2 > kAddressSpace) {
            return false;
        }
        // The delay-slot rules, as Instruction keeps them: in a slot no branch or trapa, and no
        // load that counts from the PC (it would count from the branch's target instead).
        PlainLineFacts facts;
        if (!EncodePlainStatementAt(text, Address(), code, size, facts) ||
            (delayed_ && (facts.CountsFromPc || facts.SlotIllegal))) {
            return false;
        }
        delayedBranch = facts.DelayedBranch;
        return true;
    }

    // The routine's end: its pool, the padding after it, what waited on a later value, and
    // the pieces checked against each other.
    void Finish() {
        CloseListingLine();
        if (!stopped_) {
            EndPiece("the routine ends");
            const std::size_t end = bytes_.size();
            Pad(largestAlignment_, std::nullopt);
            ClosePiece(end);
        }
        if (again_) {
            return;  // laid out again: what this pass made is no use
        }
        ResolveDeferred();
        if (!stopped_) {
            CheckOverlaps();
        }
    }

    // Whether a size, an address or an equate waited on a value that comes later: the routine
    // must be laid out again from this pass's symbols.
    bool Again() const {
        return again_;
    }

    PassSymbols TakeSymbols() {
        // The values set aside take their room from the region too: given back while it stands.
        decltype(deferred_)(deferred_.get_allocator()).swap(deferred_);
        return {std::move(region_), std::move(symbols_), std::move(numeric_)};
    }

    // Whether this pass defined every symbol as the pass before did.
    bool Settled() const {
        return previous_ != nullptr && symbols_.SameValues(previous_->Symbols) &&
               numeric_.SameValues(previous_->Numeric);
    }

    // After the last pass allowed: names the first symbol whose value still moved from the pass
    // before, at the line that defines it (a value that depends on itself never settles).
    void ReportUnsettled() {
        if (!errors_.empty() || errorsLeftOut_ > 0 || statement_ == 0) {
            return;
        }
        const Symbol* moved = nullptr;  // the first in the order of names
        for (const Symbol& symbol : symbols_.All()) {
            if (!symbol.Defined()) {
                continue;
            }
            const Symbol* before = previous_->Symbols.Find(symbol.Name);
            if ((before == nullptr || !before->Defined() || before->Value != symbol.Value) &&
                (moved == nullptr || symbol.Name < moved->Name)) {
                moved = &symbol;
            }
        }
        if (moved != nullptr) {
            ErrorAt(symbols_.NotesOf(*moved).At,
                    moved->IsEquate()
                        ? "the value of " + Quote(moved->Name) +
                              " does not settle: it depends on itself"
                        : "the address of label " + Quote(moved->Name) + " does not settle");
            return;
        }
        std::vector<const NumericLabel*> labels;
        for (const NumericLabel& label : numeric_.Labels) {
            labels.push_back(&label);
        }
        std::sort(labels.begin(), labels.end(),
                  [](const NumericLabel* a, const NumericLabel* b) { return a->Name < b->Name; });
        for (const NumericLabel* label : labels) {
            const NumericLabel* before = previous_->Numeric.Find(label->Name);
            if (before == nullptr || before->Places != label->Places) {
                ErrorAt(label->First, "the addresses of the labels do not settle");
                return;
            }
        }
        ErrorAt(first_, "the addresses of the labels do not settle");
    }

    AssembledRoutine Result() {
        AssembledRoutine routine;
        routine.Origin = origin_;
        routine.Bytes = bytes_.Take();
        routine.Pieces = std::move(pieces_);
        routine.Expectations = std::move(expectations_);
        routine.Gaps = std::move(gaps_);
        routine.Listing = std::move(listing_);
        std::sort(errors_.begin(), errors_.end(),
                  [](const OrderedError& a, const OrderedError& b) { return a.Order < b.Order; });
        for (OrderedError& error : errors_) {
            routine.Errors.push_back(std::move(error.Error));
        }
        routine.ErrorsLeftOut = errorsLeftOut_;
        return routine;
    }

private:
    // Starts the listing's line for a source line with statements, from where its first stands.
    [[gnu::always_inline]] void ListLine(std::string_view text, std::string_view file,
                                         std::size_t number) {
        if (listed_) [[unlikely]] {
            CloseListingLine();
            listing_.push_back({Address(), file, number, bytes_.size(), bytes_.size(), text, {}});
        }
    }

    void CloseListingLine() {
        if (!listing_.empty()) {
            listing_.back().End = bytes_.size();
        }
    }

    // ---- errors

    // An error at its place among the others: order is where the pass stands, or where it stood
    // when it set aside what the error is about (see Deferred::Order).
    void AddError(RoutineError error, std::uint64_t order) {
        if (errors_.size() < MaxListedErrors) {
            errors_.push_back({order, std::move(error), slotOf_});
            std::push_heap(errors_.begin(), errors_.end(), LaterError);
            return;
        }
        ++errorsLeftOut_;
        // A routine with so many errors is listed by its errors alone: the listing of a source
        // of bad lines would cost memory for every line.
        listed_ = false;
        listing_ = {};
        if (order < errors_.front().Order) {
            std::pop_heap(errors_.begin(), errors_.end(), LaterError);
            errors_.back() = {order, std::move(error), slotOf_};
            std::push_heap(errors_.begin(), errors_.end(), LaterError);
        }
    }
    static bool LaterError(const OrderedError& a, const OrderedError& b) {
        return a.Order < b.Order;
    }

    std::uint64_t NextOrder() {
        return order_++;
    }

    void ErrorAt(const Place& place, std::string message) {
        AddError({place.File, place.Line, std::move(message)}, NextOrder());
    }
    void Error(std::string message) {
        ErrorAt(here_, std::move(message));
    }

    std::int32_t LastDeferred() const {
        return static_cast<std::int32_t>(deferred_.size()) - 1;
    }

    // An error about the slot of a delayed branch, which goes if the branch is refused.
    void SlotError(const DelayedBranch& branch, const Place& place, std::string message) {
        slotOf_ = branch.Deferred;
        ErrorAt(place, std::move(message));
        slotOf_ = -1;
    }

    // The routine must be laid out again: what this pass found is no use but its symbols.
    void LayOutAgain() {
        again_ = true;
    }

    // ---- the image

    std::int64_t Position() const {
        return pieceBase_ + static_cast<std::int64_t>(bytes_.size());
    }
    // A piece begins at bytes_[Begin], at Address.
    void StartPiece(RoutinePiece piece) {
        pieceBase_ = std::int64_t{piece.Address} - static_cast<std::int64_t>(piece.Begin);
        pieces_.push_back(piece);
    }
    std::uint32_t Address() const {
        return static_cast<std::uint32_t>(Position());
    }

    bool Room(std::uint64_t count) {
        if (!Fits(count)) [[unlikely]] {
            return NoRoom(count);
        }
        return true;
    }
    bool Fits(std::uint64_t count) const {
        return bytes_.size() + count <= maxBytes_ &&
               Position() + static_cast<std::int64_t>(count) <= kAddressSpace;
    }
    // The routine grows past its limit: the pass stops there.
    [[gnu::cold]] [[gnu::noinline]] bool NoRoom(std::uint64_t count) {
        Error("the routine would pass " +
              std::string(bytes_.size() + count > maxBytes_
                              ? std::to_string(maxBytes_) + " bytes"
                              : "the end of the address space (0xFFFFFFFF)"));
        stopped_ = true;
        listed_ = false;  // nothing more is read, and the routine is made of its errors
        listing_ = {};
        return false;
    }

    void Byte(std::uint8_t value) {
        bytes_.push_back(value);
    }
    [[gnu::always_inline]] void Word(std::uint16_t value) {
        bytes_.PushWord(value);
    }
    void PutWord(std::size_t at, std::uint16_t value) {
        bytes_[at] = static_cast<std::uint8_t>(value >> 8);
        bytes_[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
    }

    // A value worked out when the pass is done, for the bytes that come next.
    Deferred& Defer(Deferred::Kind kind, std::string_view text, std::uint32_t dot) {
        Deferred& deferred = deferred_.emplace_back();
        deferred.What = kind;
        deferred.TextStart = text.data();
        deferred.TextSize = static_cast<std::uint32_t>(text.size());
        deferred.Position = static_cast<std::uint32_t>(bytes_.size());
        deferred.Dot = dot;
        deferred.Statement = statement_;
        deferred.Order = static_cast<std::uint32_t>(NextOrder());
        deferred.Where = here_;
        return deferred;
    }

    // What the piece holds comes to an end: its literal pool, and a delayed branch must not be
    // its last instruction.
    void EndPiece(const std::string& ends) {
        if (!pool_.empty() && listed_) {
            listing_.push_back({Address(),
                                here_.File,
                                here_.Line,
                                bytes_.size(),
                                bytes_.size(),
                                "(literal pool)",
                                {}});
            EmitPool();
            CloseListingLine();
        } else {
            EmitPool();
        }
        if (delayed_) {
            SlotError(*delayed_, delayed_->Where,
                      ends + " after delayed branch " + delayed_->Mnemonic() +
                          ": its delay slot holds no instruction");
            delayed_.reset();
        }
    }

    // The piece ends at bytes_[end]; an empty one is no piece.
    void ClosePiece(std::size_t end) {
        pieces_.back().End = end;
        if (pieces_.back().Begin == end) {
            pieces_.pop_back();
        }
    }

    void CheckOverlaps() {
        std::vector<std::size_t> order(pieces_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        const auto last = [this](std::size_t i) {
            return std::int64_t{pieces_[i].Address} +
                   static_cast<std::int64_t>(pieces_[i].End - pieces_[i].Begin) - 1;
        };
        std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            return pieces_[a].Address < pieces_[b].Address;
        });
        for (std::size_t k = 1; k < order.size(); ++k) {
            const std::size_t before = order[k - 1];
            const std::size_t after = order[k];
            if (last(before) < pieces_[after].Address) {
                continue;
            }
            // Named at the one written later, which is always placed by a ".at".
            const RoutinePiece& named = pieces_[std::max(before, after)];
            const RoutinePiece& other = pieces_[std::min(before, after)];
            const std::size_t otherIndex = std::min(before, after);
            ErrorAt({named.File, named.Line},
                    "the piece at " + RoutineHex(named.Address) + ".." +
                        RoutineHex(static_cast<std::uint64_t>(last(std::max(before, after)))) +
                        " overlaps the one at " + RoutineHex(other.Address) + ".." +
                        RoutineHex(static_cast<std::uint64_t>(last(otherIndex))) +
                        (other.Line == 0 ? std::string(" (from the origin)")
                                         : " (.at on line " + std::to_string(other.Line) + ")"));
        }
    }

    // ---- symbols and expressions

    // The value of a name where the pass stands (statement, dot); nothing when it is not
    // defined yet. At the end (final) every name has its last value. A pass that lays the
    // routine out again takes what is defined further on from the pass before.
    struct Lookup {
        RoutinePass& pass;
        std::uint32_t statement;
        std::uint32_t dot;
        bool usedLabel = false;    // an address: a label, "." or a numeric label
        bool usedMutable = false;  // an equate that may be set again later
        bool missed = false;       // a name not defined (yet)
        bool final = false;

        std::optional<std::int64_t> operator()(std::string_view name) {
            std::optional<std::int64_t> value = Find(name);
            missed = missed || !value;
            return value;
        }

        std::optional<std::int64_t> Find(std::string_view name) {
            if (name == ".") {
                usedLabel = true;
                return dot;
            }
            if (name.front() >= '0' && name.front() <= '9') {
                usedLabel = true;
                return pass.NumericValue(name, statement);
            }
            const Symbol* symbol = pass.symbols_.Find(name);
            if (symbol != nullptr && symbol->Defined()) {
                usedLabel = usedLabel || symbol->State == SymbolState::Label;
                usedMutable = usedMutable || symbol->State == SymbolState::Equate;
                return symbol->Value;
            }
            if (pass.previous_ == nullptr) {
                return std::nullopt;
            }
            if (const auto value = pass.ForwardEquate(name)) {
                return value;
            }
            if (!pass.needed_.empty()) {
                return std::nullopt;  // worked out first (ForwardEquate)
            }
            const Symbol* before = pass.previous_->Symbols.Find(name);
            if (before == nullptr || !before->Defined()) {
                return std::nullopt;
            }
            usedLabel = usedLabel || before->State == SymbolState::Label;
            return before->Value;
        }
    };

    // "1b": the last "1:" at or before the statement; "1f": the first after it (in a pass that
    // lays the routine out again, as the pass before placed it).
    std::optional<std::int64_t> NumericValue(std::string_view name, std::uint32_t statement) {
        const char last = name.back();
        const std::string_view number = name.substr(0, name.size() - 1);
        const bool backward = last == 'b' || last == 'B';
        const NumericLabel* label = backward || previous_ == nullptr
                                        ? numeric_.Find(number)
                                        : previous_->Numeric.Find(number);
        if (label == nullptr) {
            return std::nullopt;
        }
        // The places are in the order of their statements.
        const auto after = std::upper_bound(
            label->Places.begin(), label->Places.end(), statement,
            [](std::uint32_t at, const std::pair<std::uint32_t, std::int64_t>& place) {
                return at < place.first;
            });
        if (backward) {
            return after == label->Places.begin() ? std::nullopt
                                                  : std::optional(std::prev(after)->second);
        }
        return after == label->Places.end() ? std::nullopt : std::optional(after->second);
    }

    // The value of an equate set once, further on, worked out from its expression where it is
    // named, in a pass that lays the routine out again: a chain of equates each set to the next
    // settles in a pass or two, not in one pass a link. The equates it names that are further on
    // too are worked out first, from a list rather than by calling this again, so that a chain
    // of any length costs no stack, and each value is kept for the rest of the pass. Nothing
    // where the pass before found no such equate, where the expression names "." or a numeric
    // label (which stand for something else where the equate stands), or in a cycle: the pass
    // then takes the value from the pass before, and the passes go on until every value
    // settles.
    std::optional<std::int64_t> ForwardEquate(std::string_view name) {
        if (const auto known = forwardValues_.find(name); known != forwardValues_.end()) {
            return known->second;  // worked out already, or found to have no value
        }
        const Symbol* equate = previous_->Symbols.Find(name);
        if (equate == nullptr || !equate->IsEquate() ||
            previous_->Symbols.NotesOf(*equate).Definitions != 1) {
            return std::nullopt;
        }
        if (working_) {
            // Named by an equate being worked out: worked out before it, unless it is one of
            // those (a cycle).
            if (!forwardWorking_.contains(name)) {
                needed_ = name;
            }
            return std::nullopt;
        }
        working_ = true;
        forwardNames_.assign(1, name);
        forwardWorking_.insert(name);
        while (!forwardNames_.empty()) {
            const std::string_view next = forwardNames_.back();
            const Symbol* symbol = previous_->Symbols.Find(next);
            needed_ = {};
            Lookup lookup = Here();
            const ExpressionValue value = EvaluateExpression(
                previous_->Symbols.NotesOf(*symbol).Text, [&lookup](std::string_view inner) {
                    const char first = inner.front();
                    return inner == "." || (first >= '0' && first <= '9') ? std::nullopt
                                                                          : lookup(inner);
                });
            if (!needed_.empty()) {
                forwardNames_.push_back(needed_);
                forwardWorking_.insert(needed_);
                continue;
            }
            forwardValues_.emplace(next, value.Error.empty() && value.Known
                                             ? std::optional<std::int64_t>(value.Value)
                                             : std::nullopt);
            forwardWorking_.erase(next);
            forwardNames_.pop_back();
        }
        working_ = false;
        if (const auto known = forwardValues_.find(name); known != forwardValues_.end()) {
            return known->second;
        }
        return std::nullopt;
    }

    Outcome Evaluate(std::string_view text, Lookup& lookup, std::int64_t& value) {
        // A short decimal number, as most values are, needs no reader at all, and nor does one
        // with a minus (what the reader makes of it: 0 less the number).
        if (!text.empty()) {
            const bool negative = text[0] == '-';
            const std::string_view digits = text.substr(negative ? 1 : 0);
            if (const auto decimal = !digits.empty() && digits[0] >= '0' && digits[0] <= '9'
                                         ? ReadShortDecimal(digits)
                                         : std::nullopt) {
                value = static_cast<std::int64_t>(*decimal);
                value = negative ? -value : value;
                return Outcome::Known;
            }
        }
        // Worked out at the end from the last values: right unless a value it takes now may
        // still change, and then it is laid out again.
        const auto notYet = [&lookup, this] {
            if (lookup.final || previous_ != nullptr) {
                return Outcome::Wrong;
            }
            return lookup.usedMutable ? Outcome::Again : Outcome::Later;
        };
        if (!text.empty() && std::all_of(text.begin(), text.end(), IsSymbolCharacter)) {
            // One number or name, as most values are: what the expression reader makes of a
            // lone word, without the reader.
            if (IsLoneNumber(text)) {
                const NumberReading reading = ReadNumber(text, 0xFFFFFFFFULL);
                if (reading.Fault != NumberFault::None) {
                    return Outcome::Wrong;
                }
                value = static_cast<std::int64_t>(reading.Value);
                return Outcome::Known;
            }
            const std::optional<std::int64_t> found = lookup(text);
            if (!found) {
                return notYet();
            }
            value = *found;
            return Outcome::Known;
        }
        const ExpressionValue result =
            EvaluateExpression(text, [&lookup](std::string_view name) { return lookup(name); });
        if (!result.Error.empty()) {
            // What is wrong may be another thing once every name has its value (a division by
            // a name that is 0): said then.
            return lookup.missed ? notYet() : Outcome::Wrong;
        }
        if (!result.Known) {
            return notYet();
        }
        value = result.Value;
        return Outcome::Known;
    }

    // What is wrong with an expression that Evaluate found Wrong, for a message.
    std::string WhatIsWrong(std::string_view text, Lookup lookup) {
        lookup.final = true;
        const ExpressionValue result =
            EvaluateExpression(text, [&lookup](std::string_view name) { return lookup(name); });
        return !result.Error.empty() ? result.Error : "undefined symbol " + Quote(result.Unknown);
    }

    // Whether the expression reader takes a word of symbol characters for a number: one that
    // starts with a digit or '$', but "." and numeric label references (1b, 2f) are names.
    static bool IsLoneNumber(std::string_view word) {
        const char first = word.front();
        if (first == '$') {
            return true;
        }
        if (first < '0' || first > '9') {
            return false;
        }
        return !IsNumericLabelReference(word);
    }

    Lookup Here() {
        return Lookup{*this, statement_, Address()};
    }

    // The value of an expression that must be known where it stands: a size, an address, an
    // equate. An error and 0 when it is wrong; 0 when it waits on what comes later, and the
    // routine is laid out again.
    std::int64_t ValueNow(std::string_view text) {
        Lookup lookup = Here();
        return ValueNow(text, lookup);
    }
    std::int64_t ValueNow(std::string_view text, Lookup& lookup) {
        std::int64_t value = 0;
        switch (Evaluate(text, lookup, value)) {
            case Outcome::Known:
                return value;
            case Outcome::Wrong:
                Error(WhatIsWrong(text, lookup));
                return 0;
            case Outcome::Later:
            case Outcome::Again:
                LayOutAgain();
                return 0;
        }
        return 0;
    }

    void Define(std::string_view name, std::int64_t value, SymbolState state) {
        if (IsRegisterName(name)) {
            Error(Quote(name) + " is a register name, not a symbol");
            return;
        }
        Symbol& symbol = symbols_[name];
        if (symbol.State != SymbolState::Unknown &&
            (state == SymbolState::Label || symbol.State != SymbolState::Equate)) {
            Error("symbol " + Quote(name) + " is already defined (" +
                  PlaceOf(symbols_.NotesOf(symbol).At) + ")");
            return;
        }
        symbol.Value = value;
        symbol.State = state;
        symbols_.NotesOf(symbol).At = here_;
    }

    // An equate's expression, kept for the pass after (ForwardEquate).
    void NoteEquate(std::string_view name, std::string_view text) {
        if (IsRegisterName(name)) {
            return;
        }
        Symbol& symbol = symbols_[name];
        SymbolNotes& notes = symbols_.NotesOf(symbol);
        notes.Text = text;
        ++notes.Definitions;
    }

    // Where a statement stands, for a message given at the current one: "on line 3", or
    // "at other.s:3" in another file.
    std::string PlaceOf(const Place& place) const {
        if (place.File == here_.File) {
            return "on line " + std::to_string(place.Line);
        }
        return "at " + std::string(place.File) + ":" + std::to_string(place.Line);
    }

    void DefineLabel(std::string_view name) {
        if (name.front() >= '0' && name.front() <= '9') {
            if (name.find_first_not_of("0123456789") != std::string_view::npos) {
                Error("label " + Quote(name) + " starts with a digit but is no number");
                return;
            }
            numeric_.Add(name, here_).Places.emplace_back(statement_, Position());
            return;
        }
        Define(name, Position(), SymbolState::Label);
    }

    // ---- statements

    void Statement(const StatementParts& parts) {
        if (statement_ == 0) {
            first_ = here_;
        }
        if (!parts.Labels.empty()) {
            ForEachLabel(parts.Labels, [this](std::string_view name) { DefineLabel(name); });
        }
        if (!parts.AssignedName.empty()) {
            NoteEquate(parts.AssignedName, parts.Operands);
            Define(parts.AssignedName, ValueNow(parts.Operands), SymbolState::Equate);
            return;
        }
        if (parts.Operation.empty()) {
            return;
        }
        std::array<char, kLongestOperation> lower{};
        const std::string_view operation = parts.Operation.size() <= lower.size()
                                               ? LowerCase(parts.Operation, lower)
                                               : LongLowerCase(parts.Operation);
        operands_.clear();
        if (operation.front() == '.') {
            SplitOperands(parts.Operands, operands_);
            Directive(operation);
        } else {
            Instruction(operation, parts);
        }
    }

    static constexpr std::size_t kLongestOperation = 16;

    // text (of at most kLongestOperation characters) in lower case, in lower: a word at a time,
    // as the lengths of a run of mnemonics follow no pattern a loop's end could be foreseen by.
    static std::string_view LowerCase(std::string_view text,
                                      std::array<char, kLongestOperation>& lower) {
        static_assert(kLongestOperation == 2 * sizeof(std::uint64_t));
        std::memcpy(lower.data(), text.data(), text.size());
        for (std::size_t at = 0; at < lower.size(); at += sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, lower.data() + at, sizeof word);
            word = LowerBytes(word);
            std::memcpy(lower.data() + at, &word, sizeof word);
        }
        return {lower.data(), text.size()};
    }
    // The same for a longer text, which names no instruction or directive.
    std::string_view LongLowerCase(std::string_view text) {
        longOperation_.assign(text);
        for (char& c : longOperation_) {
            c = Lower(c);
        }
        return longOperation_;
    }

    // ---- directives

    void Directive(std::string_view name) {
        const DirectiveRow* directive = FindDirective(name);
        if (directive == nullptr) {
            Error("unknown directive " + Quote(name));
            return;
        }
        (this->*directive->Make)(*directive);
    }

public:
    // ---- the directives' functions (kDirectives)

    // .text, .global and the others that change nothing in a flat image.
    void NoEffect(const DirectiveRow&) {}

    // Of an object file's symbols, which a flat routine has none of: refused as unknown.
    void ObjectFileOnly(const DirectiveRow& directive) {
        Error("unknown directive " + Quote(directive.Name));
    }

    void Section(const DirectiveRow&) {
        if (operands_.empty() || operands_[0] != ".text") {
            Error("a routine is one .text section: .section " +
                  Quote(operands_.empty() ? "" : operands_[0]) + " is not taken");
        }
    }

    void Equate(const DirectiveRow& directive) {
        if (operands_.size() != 2 || operands_[0].empty()) {
            Error(std::string(directive.Name) + " takes a name and a value");
            return;
        }
        NoteEquate(operands_[0], operands_[1]);
        Define(operands_[0], ValueNow(operands_[1]),
               directive.DefinedOnce ? SymbolState::FixedEquate : SymbolState::Equate);
    }

    void Pool(const DirectiveRow&) {
        if (!operands_.empty()) {
            Error(".pool takes no operands");
        }
        EmitPool();
    }

    // Data follows the delayed branch: whatever it holds runs in the slot, as written.
    void DataEmitted() {
        delayed_.reset();
    }

    // Code padding as GNU as pads a section of code: a zero byte to an even address, then nop;
    // or the given byte.
    void Pad(std::uint64_t alignment, std::optional<std::uint8_t> fill) {
        const auto address = static_cast<std::uint64_t>(Position());
        const std::uint64_t count = (alignment - address % alignment) % alignment;
        if (count == 0 || !Room(count)) {
            return;
        }
        DataEmitted();
        bytes_.AppendPadding(address, count, fill);
    }

    void Align(const DirectiveRow& directive) {
        const std::string_view name = directive.Name;
        const std::vector<std::string_view>& operands = operands_;
        if (operands.empty() || operands.size() > 3) {
            Error(std::string(name) +
                  " takes an alignment, and optionally a fill byte and a limit");
            return;
        }
        const std::int64_t value = ValueNow(operands[0]);
        std::uint64_t alignment = 0;
        if (name == ".balign") {
            if (value < 1 || value > (1 << 16) || (value & (value - 1)) != 0) {
                Error(".balign " + Quote(operands[0]) + " is no power of two up to 65536");
                return;
            }
            alignment = static_cast<std::uint64_t>(value);
        } else {
            if (value < 0 || value > 16) {
                Error(std::string(name) + " " + Quote(operands[0]) +
                      " is out of range: it gives a power of two, 0..16");
                return;
            }
            alignment = std::uint64_t{1} << value;
        }
        std::optional<std::uint8_t> fill;
        if (operands.size() >= 2 && !operands[1].empty()) {
            const std::int64_t byte = ValueNow(operands[1]);
            if (byte < -128 || byte > 255) {
                Error("fill " + Quote(operands[1]) + " does not fit in a byte");
                return;
            }
            fill = static_cast<std::uint8_t>(byte & 0xFF);
        }
        if (operands.size() == 3) {
            Error(std::string(name) +
                  "'s limit on the padding is not taken: give the alignment alone");
            return;
        }
        largestAlignment_ = std::max(largestAlignment_, alignment);
        Pad(alignment, fill);
    }

    void Org(const DirectiveRow&) {
        if (operands_.size() != 1) {
            Error(".org takes one offset from the start of the routine");
            return;
        }
        Lookup lookup = Here();
        std::int64_t offset = ValueNow(operands_[0], lookup);
        // A number is an offset from the start of the section, as GNU as reads it; an
        // expression of labels is an address, of which the origin is the start. A piece that
        // ".at" placed is a section of its own.
        if (lookup.usedLabel) {
            offset -= pieces_.back().Address;
        }
        const std::size_t inPiece = bytes_.size() - pieces_.back().Begin;
        if (offset < static_cast<std::int64_t>(inPiece)) {
            Error(".org " + Quote(operands_[0]) + " moves back, to offset " +
                  std::to_string(offset) + ", from offset " + std::to_string(inPiece));
            return;
        }
        const auto count = static_cast<std::uint64_t>(offset) - inPiece;
        if (count > 0 && Room(count)) {
            DataEmitted();
            gaps_.emplace_back(bytes_.size(), bytes_.size() + count);
            bytes_.resize(bytes_.size() + count, 0);
        }
    }

    // An absolute address, 0..0xFFFFFFFF; nothing, with an error, when it is none.
    std::optional<std::uint32_t> AbsoluteAddress(std::string_view name, std::string_view text) {
        const std::int64_t value = ValueNow(text);
        if (value < 0 || value >= kAddressSpace) {
            Error(std::string(name) + " " + Quote(text) + " is no address (0..0xFFFFFFFF)");
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    }

    void At(const DirectiveRow&) {
        if (operands_.size() != 1) {
            Error(".at takes one address");
            return;
        }
        const auto address = AbsoluteAddress(".at", operands_[0]);
        if (!address) {
            return;
        }
        // The line of the .at gets its place in the listing after the pool of the piece before;
        // what stood before the .at on the same line stays where it was.
        RoutineListingLine line;
        if (listed_) {
            line = std::move(listing_.back());
            listing_.pop_back();
            if (line.Begin != bytes_.size()) {
                line.End = bytes_.size();
                listing_.push_back(line);
            }
        }
        EndPiece("the piece ends at .at");
        ClosePiece(bytes_.size());
        StartPiece({*address, bytes_.size(), bytes_.size(), here_.File, here_.Line});
        if (listed_) {
            line.Address = *address;
            line.Begin = bytes_.size();
            listing_.push_back(std::move(line));
        }
    }

    void Expect(const DirectiveRow&) {
        if (operands_.size() != 2) {
            Error(".expect takes an address and the bytes, \"8D80 0009\"");
            return;
        }
        const auto address = AbsoluteAddress(".expect", operands_[0]);
        if (!address) {
            return;
        }
        const std::string_view text = operands_[1];
        std::optional<std::vector<std::uint8_t>> bytes;
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
            bytes = ReadHexBytes(text.substr(1, text.size() - 2));
        }
        if (!bytes) {
            Error(".expect " + Quote(text) +
                  " is not a quoted string of hex bytes, such as \"8D80 0009\"");
            return;
        }
        if (std::int64_t{*address} + static_cast<std::int64_t>(bytes->size()) > kAddressSpace) {
            Error(".expect passes the end of the address space (0xFFFFFFFF)");
            return;
        }
        expectations_.push_back({*address, std::move(*bytes), here_.File, here_.Line});
    }

    static bool FitsData(std::int64_t value, int size) {
        const auto [low, high] = DataRangeOf(size);
        return value >= low && value <= high;
    }

    void PutData(std::size_t at, std::int64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                (static_cast<std::uint64_t>(value) >> (8 * (size - 1 - i))) & 0xFF);
        }
    }

    // The message for a data value that does not fit its directive.
    static std::string DataMisfit(std::string_view operand, std::int64_t value,
                                  const DirectiveRow& directive) {
        const auto [low, high] = DataRangeOf(directive.Size);
        return Quote(operand) + " (" + std::to_string(value) + ") does not fit " +
               std::string(directive.Name) + " (" + std::to_string(low) + ".." +
               std::to_string(high) + ")";
    }

    void Data(const DirectiveRow& directive) {
        const int size = directive.Size;
        if (operands_.empty()) {
            Error(std::string(directive.Name) + " takes one or more values");
            return;
        }
        bool misaligned = false;
        for (const std::string_view operand : operands_) {
            if (size > 1 && Address() % static_cast<std::uint32_t>(size) != 0 && !misaligned) {
                // The processor reads such data only byte by byte: GNU as refuses it too. (The
                // data still takes its room, so that the lines after it stand where written.)
                Error(std::string(directive.Name) + " at " + RoutineHex(Address()) +
                      " is not on a " + std::to_string(size) +
                      "-byte boundary: align it first (.align " + (size == 4 ? "2" : "1") + ")");
                misaligned = true;
            }
            Lookup lookup = Here();
            std::int64_t value = 0;
            const Outcome outcome = Evaluate(operand, lookup, value);
            if (outcome == Outcome::Wrong) {
                Error(WhatIsWrong(operand, lookup));
                value = 0;
            } else if (outcome == Outcome::Again) {
                LayOutAgain();
                value = 0;
            } else if (outcome == Outcome::Known && !FitsData(value, size)) {
                Error(DataMisfit(operand, value, directive));
                value = 0;
            }
            if (outcome == Outcome::Later && !Fits(static_cast<std::uint64_t>(size))) {
                // The pass stops here: what is not defined now never will be.
                lookup.final = true;
                if (Evaluate(operand, lookup, value) != Outcome::Known) {
                    Error(WhatIsWrong(operand, lookup));
                } else if (!FitsData(value, size)) {
                    Error(DataMisfit(operand, value, directive));
                }
            }
            if (!Room(static_cast<std::uint64_t>(size))) {
                return;
            }
            if (outcome == Outcome::Later) {
                Defer(Deferred::Kind::Data, operand, Address()).Directive = &directive;
            }
            DataEmitted();
            for (int i = size - 1; i >= 0; --i) {
                bytes_.push_back(static_cast<std::uint8_t>(
                    (static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
            }
        }
    }

    void Strings(const DirectiveRow& directive) {
        const bool zeroEnded = directive.ZeroEnded;
        if (operands_.empty()) {
            Error("a string directive takes one or more quoted strings");
            return;
        }
        for (const std::string_view operand : operands_) {
            std::string text;
            if (std::string error = StringBytes(operand, text); !error.empty()) {
                Error(std::move(error));
                continue;
            }
            if (zeroEnded) {
                text.push_back('\0');
            }
            if (!Room(text.size())) {
                return;
            }
            DataEmitted();
            bytes_.Append(text.data(), text.size());
        }
    }

    void Space(const DirectiveRow& directive) {
        const std::string_view name = directive.Name;
        if (operands_.empty() || operands_.size() > 2) {
            Error(std::string(name) + " takes a size and optionally a fill byte");
            return;
        }
        const std::int64_t count = ValueNow(operands_[0]);
        const std::int64_t fill = operands_.size() == 2 ? ValueNow(operands_[1]) : 0;
        if (count < 0) {
            Error(std::string(name) + " " + Quote(operands_[0]) + " is negative");
            return;
        }
        if (fill < -128 || fill > 255) {
            Error("fill " + Quote(operands_[1]) + " does not fit in a byte");
            return;
        }
        if (count > 0 && Room(static_cast<std::uint64_t>(count))) {
            DataEmitted();
            bytes_.resize(bytes_.size() + static_cast<std::size_t>(count),
                          static_cast<std::uint8_t>(fill & 0xFF));
        }
    }

    void Fill(const DirectiveRow&) {
        if (operands_.empty() || operands_.size() > 3) {
            Error(".fill takes a count, and optionally a size (1..8) and a value");
            return;
        }
        const std::int64_t repeat = ValueNow(operands_[0]);
        const std::int64_t size = operands_.size() >= 2 ? ValueNow(operands_[1]) : 1;
        const std::int64_t value = operands_.size() == 3 ? ValueNow(operands_[2]) : 0;
        if (repeat < 0 || size < 0 || size > 8) {
            Error(".fill needs a count of 0 or more and a size of 0..8");
            return;
        }
        const auto total = static_cast<std::uint64_t>(repeat) * static_cast<std::uint64_t>(size);
        if (total == 0 || !Room(total)) {
            return;
        }
        DataEmitted();
        bytes_.AppendFill(repeat, size, value);
    }

private:
    // ---- instructions

    // The instruction's text for the line encoder in text_, with every expression's value
    // (OperandForEncoder); where an expression has none, what became of it (Later, Wrong,
    // Again) and failed_ that expression.
    Outcome EncoderText(std::string_view operation, std::string_view operands, Lookup& lookup,
                        std::optional<std::int64_t>& target) {
        text_.assign(operation);
        for (char& c : text_) {
            c = Lower(c);
        }
        Outcome outcome = Outcome::Known;
        const auto evaluate = [&](std::string_view expression) -> std::optional<std::int64_t> {
            std::int64_t value = 0;
            outcome = Evaluate(expression, lookup, value);
            if (outcome != Outcome::Known) {
                failed_ = expression;
                return std::nullopt;
            }
            return value;
        };
        if (SimpleOperands(operands)) {
            SimpleEncoderText(operands, target, evaluate);
            return outcome;
        }
        std::vector<std::string_view>& parts = encoderOperands_;
        parts.clear();
        SplitOperands(operands, parts);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto written = OperandForEncoder(parts[i], lookup.dot, target, evaluate);
            if (!written) {
                return outcome;
            }
            text_.append(i == 0 ? " " : ",").append(*written);
        }
        return Outcome::Known;
    }

    // Whether each operand is a register, a target or #imm written as one number or name, the
    // shapes of most operands that need a value: "bra loop", "mov.l .Lconst,r1",
    // "mov #SIZE,r2". Blanks only around the commas.
    static bool SimpleOperands(std::string_view text) {
        std::size_t at = 0;
        while (at < text.size()) {
            if (text[at] == '#') {
                ++at;
            }
            const std::size_t start = at;
            while (at < text.size() && IsSymbolCharacter(text[at])) {
                ++at;
            }
            if (at == start) {
                return false;
            }
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
                ++at;
            }
            if (at < text.size()) {
                if (text[at] != ',') {
                    return false;
                }
                ++at;
                while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
                    ++at;
                }
                if (at == text.size()) {
                    return false;
                }
            }
        }
        return !text.empty();
    }

    // OperandForEncoder's work for operands that SimpleOperands takes, without cutting them
    // apart first.
    template <class Evaluate>
    bool SimpleEncoderText(std::string_view text, std::optional<std::int64_t>& target,
                           Evaluate& evaluate) {
        std::size_t at = 0;
        for (bool first = true; at < text.size(); first = false) {
            while (text[at] == ' ' || text[at] == '\t' || text[at] == ',') {
                ++at;
            }
            const bool immediate = text[at] == '#';
            at += immediate ? 1 : 0;
            const std::size_t start = at;
            while (at < text.size() && IsSymbolCharacter(text[at])) {
                ++at;
            }
            const std::string_view word = text.substr(start, at - start);
            text_.push_back(first ? ' ' : ',');
            if (immediate) {
                const std::optional<std::int64_t> value = evaluate(word);
                if (!value) {
                    return false;
                }
                text_.push_back('#');
                AppendDecimal(*value);
            } else if (IsRegisterName(word)) {
                text_.append(word);
            } else {
                const std::optional<std::int64_t> value = evaluate(word);
                if (!value) {
                    return false;
                }
                target = *value;
                if (*value < 0) {
                    AppendDecimal(*value);
                } else {
                    text_.append(RoutineHex(static_cast<std::uint64_t>(*value)));
                }
            }
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
                ++at;
            }
        }
        return true;
    }

    void AppendDecimal(std::int64_t value) {
        std::array<char, 24> digits{};
        const auto [end, error] =
            std::to_chars(digits.data(), digits.data() + digits.size(), value);
        text_.append(digits.data(), end);
    }

    static bool MayCountFromPc(std::string_view mnemonic) {
        return mnemonic == "mova" || mnemonic == "mov.w" || mnemonic == "mov.l";
    }

    enum class OperandSymbols : std::uint8_t {
        None,  // registers and numbers only
        One,   // one symbol, alone where a number stands
        More,  // anything else: more symbols, or one in an expression
    };

    // What operands name besides registers and numbers: symbols (a name, ".", 1b or 1f), and
    // whether one stands alone where a number stands: an operand of its own, after '#', or
    // before the base of "@(disp,rn)". symbol: that one.
    static OperandSymbols SymbolOfOperands(std::string_view operands, std::string_view& symbol) {
        const auto endsBefore = [](char c) {
            return c == ' ' || c == '\t' || c == ',' || c == '#' || c == '(';
        };
        const auto endsAfter = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ')'; };
        OperandSymbols found = OperandSymbols::None;
        for (std::size_t at = 0; at < operands.size();) {
            if (!IsSymbolCharacter(operands[at])) {
                ++at;
                continue;
            }
            const std::size_t start = at;
            while (at < operands.size() && IsSymbolCharacter(operands[at])) {
                ++at;
            }
            const std::string_view word = operands.substr(start, at - start);
            const char first = word.front();
            const bool number =
                first == '$' || (first >= '0' && first <= '9' && !IsNumericLabelReference(word));
            if (number || IsRegisterName(word)) {
                continue;
            }
            if (found != OperandSymbols::None || (start > 0 && !endsBefore(operands[start - 1])) ||
                (at < operands.size() && !endsAfter(operands[at]))) {
                return OperandSymbols::More;
            }
            found = OperandSymbols::One;
            symbol = word;
        }
        return found;
    }

    // An instruction whose one symbol stands alone where a number stands (SymbolOfOperands),
    // as in "bra loop", "mov.l .Lconst,r1", "mov #SIZE,r2" or "mov.w r0,@(OFFSET,gbr)": its
    // form read once, with 0 in the symbol's place, and its code made from the form and the
    // symbol's value, now or, where the symbol is defined further on, when the pass is done.
    // That is the code EncoderText's text gives. False, with nothing done, where the line
    // encoder's quick reader does not take it or its code cannot be made now.
    bool SymbolInstruction(const StatementParts& parts, std::string_view symbol, std::uint32_t pc,
                           bool delayedBranch) {
        const std::string_view statement = parts.Statement;
        const auto before = static_cast<std::size_t>(symbol.data() - statement.data());
        const std::string_view head = statement.substr(0, before);
        const std::string_view tail = statement.substr(before + symbol.size());
        PlainLineForm form;
        if (!FormOf(head, tail, form)) {
            return false;
        }
        // What Evaluate makes of a lone symbol: its value, or (not defined yet) later.
        Lookup lookup = Here();
        std::uint16_t code = 0;
        if (const std::optional<std::int64_t> value = lookup(symbol)) {
            if (!EncodePlainLineForm(form, *value, pc, code)) {
                return false;
            }
        } else if (previous_ == nullptr && before <= UINT8_MAX && statement.size() <= UINT16_MAX) {
            Deferred& deferred = Defer(Deferred::Kind::Symbol, symbol, pc);
            deferred.Form = form;
            deferred.OperationBefore = static_cast<std::uint8_t>(before);
            deferred.StatementSize = static_cast<std::uint16_t>(statement.size());
            Branched(delayedBranch, parts.Statement, pc, LastDeferred());
            Word(code);
            return true;
        } else {
            return false;  // an undefined symbol, which the general way names
        }
        Branched(delayedBranch, parts.Statement, pc);
        Word(code);
        return true;
    }

    // The form of the instruction head + "0" + tail (see ReadPlainLineForm); false where the
    // quick reader does not take it. Instructions that name a symbol come in few shapes ("bra
    // SYMBOL", "mov.l SYMBOL,r1"): the form of each shape is read once and kept.
    bool FormOf(std::string_view head, std::string_view tail, PlainLineForm& form) {
        const std::size_t hash = SymbolTable::Hash(head) ^ (SymbolTable::Hash(tail) * 3);
        KnownForm& known = forms_[hash % forms_.size()];
        if (known.Hash == hash && known.Head == head && known.Tail == tail) {
            form = known.Form;
            return known.Taken;
        }
        std::array<char, MaxPlainLine> line;  // filled below, as far as it is read
        const std::size_t size = head.size() + 1 + tail.size();
        if (size > line.size()) {
            return false;
        }
        std::copy(head.begin(), head.end(), line.begin());
        line[head.size()] = '0';
        std::copy(tail.begin(), tail.end(),
                  line.begin() + static_cast<std::ptrdiff_t>(head.size()) + 1);
        const bool taken = ReadPlainLineForm({line.data(), size}, form);
        known = {hash, head, tail, form, taken};
        return taken;
    }

    // The form of one shape, by the hash of its head and tail.
    struct KnownForm {
        std::size_t Hash = 0;
        std::string_view Head;  // views of the source
        std::string_view Tail;
        PlainLineForm Form;
        bool Taken = false;
    };
    static constexpr std::size_t kKnownForms = 512;
    std::array<KnownForm, kKnownForms> forms_{};

    // After an instruction: whether the next one stands in its delay slot.
    [[gnu::always_inline]] void Branched(bool delayedBranch, std::string_view statement,
                                         std::uint32_t pc, std::int32_t deferred = -1) {
        if (delayedBranch) {
            delayed_ = DelayedBranch{statement, here_, pc, statement_, deferred};
        } else {
            delayed_.reset();
        }
    }

    void Instruction(std::string_view operation, const StatementParts& parts) {
        if (!Room(Address() % 2 + 2)) {
            return;
        }
        if (Address() % 2 != 0) {
            Error("an instruction at an odd address, " + RoutineHex(Address()) +
                  ": align it (.align 1)");
            Byte(0);
        }
        const std::uint32_t pc = Address();
        std::optional<DelayedBranch> slotOf;
        std::swap(slotOf, delayed_);
        // Only mov.l and mov.w with an immediate are cut apart to see whether they load from a
        // pool: the common "mov #imm,rn" and "add #imm,rn" need not be.
        if ((operation == "mov.l" || operation == "mov.w") && parts.Operands.starts_with('#')) {
            SplitOperands(parts.Operands, operands_);
            if (IsPoolLoad(operation, operands_)) {
                PoolLoadInstruction(operation, pc, slotOf);
                return;
            }
            operands_.clear();
        }
        std::array<char, kLongestOperation> gnuBuffer{};
        const std::size_t length = std::min(operation.size(), gnuBuffer.size());
        std::copy_n(operation.begin(), length, gnuBuffer.begin());
        if (operation.ends_with("/s") && length == operation.size()) {
            gnuBuffer[length - 2] = '.';
        }
        const std::string_view mnemonic(gnuBuffer.data(), length);
        const bool delayedBranch = IsDelayedBranch(mnemonic);
        // Most instructions need nothing worked out: registers and plain numbers, which the line
        // encoder's quick reader takes as written. Many others name one symbol where a number
        // stands. (In a slot, a load that counts from the PC counts from the branch's target
        // instead, and a branch is refused.)
        std::string_view symbol;
        const OperandSymbols symbols = SymbolOfOperands(parts.Operands, symbol);
        std::uint16_t code = 0;
        if (bool countsFromPc = false;
            symbols == OperandSymbols::None && !(slotOf && IsSlotIllegal(mnemonic)) &&
            EncodePlainLine(parts.Statement, pc, code, countsFromPc) && !(slotOf && countsFromPc)) {
            Branched(delayedBranch, parts.Statement, pc);
            Word(code);
            return;
        }
        if (symbols == OperandSymbols::One && !slotOf &&
            SymbolInstruction(parts, symbol, pc, delayedBranch)) {
            return;
        }
        Lookup lookup = Here();
        std::optional<std::int64_t> target;
        const Outcome outcome = EncoderText(operation, parts.Operands, lookup, target);
        if (outcome == Outcome::Wrong) {
            Error(WhatIsWrong(failed_, lookup));
            Word(0);
            return;
        }
        if (outcome == Outcome::Again) {
            LayOutAgain();
            Word(0);
            return;
        }
        if (outcome == Outcome::Later) {
            // In a slot such an instruction is refused, or counts from the branch's target:
            // the routine is laid out again, where the value is known.
            const std::string_view asWritten = parts.Operation;
            const auto before = static_cast<std::size_t>(parts.Operands.data() - asWritten.data());
            if ((slotOf && (IsSlotIllegal(mnemonic) || MayCountFromPc(mnemonic))) ||
                before > UINT8_MAX || asWritten.size() > UINT8_MAX) {
                LayOutAgain();
                Word(0);
                return;
            }
            Deferred& deferred = Defer(Deferred::Kind::Instruction, parts.Operands, pc);
            deferred.OperationBefore = static_cast<std::uint8_t>(before);
            deferred.OperationSize = static_cast<std::uint8_t>(asWritten.size());
            Branched(delayedBranch, parts.Statement, pc, LastDeferred());
            Word(0);
            return;
        }
        // A target of mov.w or mov.l is the data it loads; mova has nothing else.
        const bool pcRelative =
            mnemonic == "mova" || ((mnemonic == "mov.w" || mnemonic == "mov.l") && target);
        std::uint32_t countedFrom = pc;
        std::int64_t branchTarget = 0;
        if (slotOf) {
            if (!CheckSlot(mnemonic, pcRelative, *slotOf)) {
                Word(0);
                return;
            }
            if (pcRelative) {
                // In the slot of bra or bsr the load counts from the branch target + 2.
                if (!BranchTarget(*slotOf, branchTarget)) {
                    LayOutAgain();
                    Word(0);
                    return;
                }
                countedFrom = static_cast<std::uint32_t>(branchTarget - 2);
                SetNote(SlotNote(*slotOf, branchTarget));
            }
        }
        const EncodedLine encoded = EncodeLine(text_, countedFrom);
        if (encoded.Status != EncodeStatus::Encoded) {
            std::string message =
                encoded.Status == EncodeStatus::Empty ? "no instruction" : encoded.Message;
            if (countedFrom != pc) {
                message = "in the delay slot of " + slotOf->Mnemonic() +
                          ", which counts from its target + 2 (" +
                          RoutineHex(static_cast<std::uint64_t>(branchTarget + 2)) +
                          "): " + message;
            }
            Error(std::move(message));
            Word(0);
            return;
        }
        Branched(delayedBranch, parts.Statement, pc);
        Word(encoded.Code);
    }

    // The target of the delayed branch (bra or bsr), as its operand gives it; false where it
    // waits on a later value.
    bool BranchTarget(const DelayedBranch& branch, std::int64_t& target) {
        Lookup lookup{*this, branch.Index, branch.Pc};
        return Evaluate(branch.Operands(), lookup, target) == Outcome::Known;
    }

    void SetNote(std::string note) {
        if (listed_) {
            listing_.back().Note = std::move(note);
        }
    }

    static std::string SlotNote(const DelayedBranch& branch, std::int64_t target) {
        return "in the delay slot of " + branch.Mnemonic() + ": PC-relative from its target + 2, " +
               RoutineHex(static_cast<std::uint64_t>(target + 2));
    }

    // Whether the instruction may stand in the slot of the branch; an error when not.
    bool CheckSlot(std::string_view mnemonic, bool pcRelative, const DelayedBranch& branch) {
        const bool illegal = IsSlotIllegal(mnemonic);
        if (!illegal && !pcRelative) {
            return true;
        }
        if (branch.Deferred >= 0 &&
            (illegal || TargetOfDelayedBranch(branch.Mnemonic()) != DelayedBranchTarget::Known)) {
            // Refused in the slot of a branch that may itself be refused (and then this stood
            // in no slot): the routine is laid out again, where that is known.
            LayOutAgain();
            return false;
        }
        const std::string branchMnemonic = branch.Mnemonic();
        const std::string slotOf = " in the delay slot of " + branchMnemonic + " (line " +
                                   std::to_string(branch.Where.Line) + ")";
        if (illegal) {
            SlotError(
                branch, here_,
                std::string(mnemonic) + slotOf +
                    " is a slot-illegal instruction: the processor raises an exception instead of "
                    "running it");
            return false;
        }
        switch (TargetOfDelayedBranch(branchMnemonic)) {
            case DelayedBranchTarget::Known:
                return true;
            case DelayedBranchTarget::Conditional:
                SlotError(
                    branch, here_,
                    "PC-relative " + std::string(mnemonic) + slotOf +
                        ": it counts from the target + 2 when the branch is taken and from its own "
                        "address otherwise; move it before the branch");
                return false;
            case DelayedBranchTarget::Unknown:
                SlotError(
                    branch, here_,
                    "PC-relative " + std::string(mnemonic) + slotOf +
                        ": it counts from the branch target + 2, which is in a register; move it "
                        "before the branch");
                return false;
        }
        return true;
    }

    void PoolLoadInstruction(std::string_view operation, std::uint32_t pc,
                             const std::optional<DelayedBranch>& slotOf) {
        const int size = operation == "mov.l" ? 4 : 2;
        const std::string_view expression = TrimStatement(operands_[0].substr(1));
        Lookup lookup = Here();
        std::int64_t value = 0;
        switch (Evaluate(expression, lookup, value)) {
            case Outcome::Known:
                break;
            case Outcome::Wrong:
                Error(WhatIsWrong(expression, lookup));
                Word(0);
                return;
            case Outcome::Later:
            case Outcome::Again:
                // Which constants the pool shares, and so its size, wait on the value.
                LayOutAgain();
                Word(0);
                return;
        }
        const auto [low, high] = PoolRangeOf(size);
        if (value < low || value > high) {
            Error(Quote(operands_[0]) + " does not fit " + std::string(operation) + " (" +
                  std::to_string(low) + ".." + std::to_string(high) + ")");
            Word(0);
            return;
        }
        if (!IsRegisterName(operands_[1])) {
            Error("operand 2 of " + std::string(operation) + " must be a register r0..r15, not " +
                  Quote(operands_[1]));
            Word(0);
            return;
        }
        std::uint32_t countedFrom = pc;
        if (slotOf) {
            if (!CheckSlot(operation, true, *slotOf)) {
                Word(0);
                return;
            }
            std::int64_t target = 0;
            if (!BranchTarget(*slotOf, target)) {
                LayOutAgain();
                Word(0);
                return;
            }
            countedFrom = static_cast<std::uint32_t>(target - 2);
            SetNote(SlotNote(*slotOf, target));
        }
        const std::int64_t stored =
            size == 4 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(value))
                      : static_cast<std::int64_t>(static_cast<std::uint16_t>(value));
        pool_.Entry(size, stored)
            .Loads.push_back({bytes_.size(), countedFrom, operands_[1], here_});
        Word(0);  // encoded when the pool is placed
    }

    void EmitPool() {
        if (pool_.empty()) {
            return;
        }
        if (delayed_) {
            SlotError(*delayed_, delayed_->Where,
                      "a literal pool follows delayed branch " + delayed_->Mnemonic() +
                          ": its delay slot holds no instruction");
            delayed_.reset();
        }
        std::vector<std::pair<std::size_t, std::uint32_t>> placed;  // constant, address
        const bool laidOut = LayOutPool(
            pool_,
            [this](int size) {
                Pad(static_cast<std::uint64_t>(size), std::nullopt);
                largestAlignment_ = std::max<std::uint64_t>(largestAlignment_, size);
            },
            [this, &placed](std::size_t i) {
                const int size = pool_[i].Size;
                if (!Room(static_cast<std::uint64_t>(size))) {
                    return false;
                }
                placed.emplace_back(i, Address());
                bytes_.resize(bytes_.size() + static_cast<std::size_t>(size));
                PutData(bytes_.size() - static_cast<std::size_t>(size), pool_[i].Value, size);
                return true;
            });
        if (!laidOut) {
            return;
        }
        for (const auto& [index, address] : placed) {
            const PoolConstant& constant = pool_[index];
            for (const PoolLoad& load : constant.Loads) {
                PlaceLoad(constant, load, address);
            }
        }
        pool_.clear();
    }

    void PlaceLoad(const PoolConstant& constant, const PoolLoad& load, std::uint32_t address) {
        const std::string mnemonic = constant.Size == 4 ? "mov.l" : "mov.w";
        const auto [from, reach] = PoolLoadReachOf(constant.Size, load.Pc);
        const std::int64_t distance = std::int64_t{address} - std::int64_t{from};
        if (distance < 0) {
            ErrorAt(load.Where, "the pool constant " +
                                    RoutineHex(static_cast<std::uint64_t>(constant.Value)) +
                                    " stands at " + RoutineHex(address) + ", before " +
                                    RoutineHex(from) + " where " + mnemonic +
                                    " counts from: a PC-relative load reaches only forward");
            return;
        }
        if (distance > reach) {
            ErrorAt(load.Where, "the pool constant " +
                                    RoutineHex(static_cast<std::uint64_t>(constant.Value)) +
                                    " stands at " + RoutineHex(address) + ", " +
                                    std::to_string(distance) + " bytes from " + RoutineHex(from) +
                                    " where " + mnemonic + " counts from: out of reach (0.." +
                                    std::to_string(reach) + "); put a .pool nearer after it");
            return;
        }
        const EncodedLine encoded =
            EncodeLine(PoolLoadText(constant.Size, address, load.Register), load.Pc);
        if (encoded.Status != EncodeStatus::Encoded) {
            ErrorAt(load.Where, encoded.Message);
            return;
        }
        PutWord(load.Position, encoded.Code);
    }

    // ---- the end

    // What waited on a later value, worked out now that every value is known; an error at the
    // place the statement has among the others.
    void ResolveDeferred() {
        std::vector<bool> refused(deferred_.size());
        for (std::size_t index = 0; index < deferred_.size(); ++index) {
            const Deferred& deferred = deferred_[index];
            const std::string_view text = deferred.Text();
            Lookup lookup{*this, deferred.Statement, deferred.Dot};
            lookup.final = true;
            const auto fail = [&](std::string message) {
                AddError({deferred.Where.File, deferred.Where.Line, std::move(message)},
                         deferred.Order);
                refused[index] = true;
            };
            if (deferred.What == Deferred::Kind::Data) {
                std::int64_t value = 0;
                if (Evaluate(text, lookup, value) != Outcome::Known) {
                    fail(WhatIsWrong(text, lookup));
                } else if (!FitsData(value, deferred.Directive->Size)) {
                    fail(DataMisfit(text, value, *deferred.Directive));
                } else {
                    PutData(deferred.Position, value, deferred.Directive->Size);
                }
                continue;
            }
            std::string_view operation = deferred.Operation();
            std::string_view operands = text;
            if (deferred.What == Deferred::Kind::Symbol) {
                const std::optional<std::int64_t> value = lookup(text);
                std::uint16_t code = 0;
                if (!value) {
                    fail("undefined symbol " + Quote(text));
                    continue;
                }
                if (EncodePlainLineForm(deferred.Form, *value, deferred.Dot, code)) {
                    PutWord(deferred.Position, code);
                    continue;
                }
                // Its code cannot be made: the message of the way every instruction is made.
                const std::string_view statement{deferred.TextStart - deferred.OperationBefore,
                                                 deferred.StatementSize};
                const std::size_t blank = statement.find_first_of(" \t");
                operation = statement.substr(0, blank);
                operands = TrimStatement(statement.substr(operation.size()));
            }
            std::optional<std::int64_t> target;
            if (EncoderText(operation, operands, lookup, target) != Outcome::Known) {
                fail(WhatIsWrong(failed_, lookup));
                continue;
            }
            const EncodedLine encoded = EncodeLine(text_, deferred.Dot);
            if (encoded.Status != EncodeStatus::Encoded) {
                fail(encoded.Status == EncodeStatus::Empty ? "no instruction" : encoded.Message);
                continue;
            }
            PutWord(deferred.Position, encoded.Code);
        }
        // A branch refused was no delayed branch: what was said of its slot goes.
        const auto gone = [&refused](const OrderedError& error) {
            return error.SlotOf >= 0 && refused[static_cast<std::size_t>(error.SlotOf)];
        };
        if (std::any_of(errors_.begin(), errors_.end(), gone)) {
            errors_.erase(std::remove_if(errors_.begin(), errors_.end(), gone), errors_.end());
            std::make_heap(errors_.begin(), errors_.end(), LaterError);
        }
    }

    std::uint32_t origin_;
    std::size_t maxBytes_;
    bool listed_;
    const PassSymbols* previous_;
    std::vector<RoutineListingLine> listing_;
    Place here_;   // of the statement being read
    Place first_;  // of the routine's first statement
    bool stopped_ = false;
    bool again_ = false;
    std::uint32_t statement_ = 0;
    std::optional<DelayedBranch> delayed_;  // the last instruction's: this is its slot
    std::uint64_t largestAlignment_ = 1;
    ImageBytes bytes_;
    std::vector<RoutinePiece> pieces_;
    std::int64_t pieceBase_ = 0;  // the address of bytes_[0] as the last piece places it
    std::vector<RoutineExpectation> expectations_;
    std::vector<std::pair<std::size_t, std::size_t>> gaps_;
    std::vector<std::string_view> operands_;
    std::vector<std::string_view> encoderOperands_;
    std::string text_;                  // an instruction's text for the line encoder
    std::string_view failed_;           // the expression EncoderText could not work out
    std::string longOperation_;         // an operation longer than any, in lower case
    std::vector<OrderedError> errors_;  // a heap, by order, of at most MaxListedErrors
    std::int32_t slotOf_ = -1;          // of the error being added (OrderedError::SlotOf)
    std::size_t errorsLeftOut_ = 0;
    std::uint64_t order_ = 0;
    static constexpr std::size_t kSourceBytesPerName = 128;
    std::unique_ptr<PopulatedRegion> region_;
    SymbolTable symbols_;
    NumericLabels numeric_;
    std::vector<Deferred, RegionAllocator<Deferred>> deferred_;
    LoadPool pool_;
    // ForwardEquate's: the values worked out in this pass, the equates being worked out (each
    // names the next), whether it is at work, and the equate the last one needs first.
    std::unordered_map<std::string_view, std::optional<std::int64_t>> forwardValues_;
    std::vector<std::string_view> forwardNames_;
    std::unordered_set<std::string_view> forwardWorking_;  // the same, found at once
    bool working_ = false;
    std::string_view needed_;
};

// The directives, one row each: its name, the function that makes it, and its facts.
constexpr DirectiveRow kDirectives[] = {
    {.Name = ".text", .Make = &RoutinePass::NoEffect},
    {.Name = ".global", .Make = &RoutinePass::NoEffect, .SymbolOnly = true},
    {.Name = ".globl", .Make = &RoutinePass::NoEffect, .SymbolOnly = true},
    {.Name = ".type", .Make = &RoutinePass::NoEffect, .SymbolOnly = true},
    {.Name = ".size", .Make = &RoutinePass::NoEffect, .SymbolOnly = true},
    {.Name = ".file", .Make = &RoutinePass::NoEffect, .SymbolOnly = true},
    {.Name = ".ident", .Make = &RoutinePass::NoEffect, .SymbolOnly = true},
    {.Name = ".end", .Make = &RoutinePass::NoEffect},
    {.Name = ".local", .Make = &RoutinePass::ObjectFileOnly, .SymbolOnly = true},
    {.Name = ".weak", .Make = &RoutinePass::ObjectFileOnly, .SymbolOnly = true},
    {.Name = ".hidden", .Make = &RoutinePass::ObjectFileOnly, .SymbolOnly = true},
    {.Name = ".extern", .Make = &RoutinePass::ObjectFileOnly, .SymbolOnly = true},
    {.Name = ".protected", .Make = &RoutinePass::ObjectFileOnly, .SymbolOnly = true},
    {.Name = ".section", .Make = &RoutinePass::Section},
    {.Name = ".equ", .Make = &RoutinePass::Equate, .DefinedOnce = true},
    {.Name = ".set", .Make = &RoutinePass::Equate},
    {.Name = ".align", .Make = &RoutinePass::Align},
    {.Name = ".p2align", .Make = &RoutinePass::Align},
    {.Name = ".balign", .Make = &RoutinePass::Align},
    {.Name = ".org", .Make = &RoutinePass::Org},
    {.Name = ".at", .Make = &RoutinePass::At},
    {.Name = ".expect", .Make = &RoutinePass::Expect},
    {.Name = ".byte", .Make = &RoutinePass::Data, .Size = 1},
    {.Name = ".word", .Make = &RoutinePass::Data, .Size = 2},
    {.Name = ".short", .Make = &RoutinePass::Data, .Size = 2},
    {.Name = ".long", .Make = &RoutinePass::Data, .Size = 4},
    {.Name = ".int", .Make = &RoutinePass::Data, .Size = 4},
    {.Name = ".ascii", .Make = &RoutinePass::Strings},
    {.Name = ".asciz", .Make = &RoutinePass::Strings, .ZeroEnded = true},
    {.Name = ".string", .Make = &RoutinePass::Strings, .ZeroEnded = true},
    {.Name = ".space", .Make = &RoutinePass::Space},
    {.Name = ".skip", .Make = &RoutinePass::Space},
    {.Name = ".fill", .Make = &RoutinePass::Fill},
    {.Name = ".pool", .Make = &RoutinePass::Pool},
};

// The directives hashed with no two in one slot: a multiplier found when the program is
// compiled, the slot the top bits of key * multiplier.
constexpr unsigned kDirectiveSlotBits = 7;

struct DirectiveSlots {
    std::uint64_t Multiplier = 0;
    std::array<std::uint8_t, std::size_t{1} << kDirectiveSlotBits> Index{};  // 1 + index, 0: none
};

constexpr std::size_t DirectiveSlotOf(std::uint64_t key, std::uint64_t multiplier) {
    return static_cast<std::size_t>((key * multiplier) >> (64 - kDirectiveSlotBits));
}

constexpr DirectiveSlots kDirectiveSlots = [] {
    for (std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;; multiplier += 0x2545F4914F6CDD1EULL) {
        DirectiveSlots slots;
        slots.Multiplier = multiplier;
        bool apart = true;
        for (std::size_t i = 0; apart && i < std::size(kDirectives); ++i) {
            auto& slot =
                slots.Index[DirectiveSlotOf(PackMnemonic(kDirectives[i].Name), multiplier)];
            apart = slot == 0;
            slot = static_cast<std::uint8_t>(i + 1);
        }
        if (apart) {
            return slots;
        }
    }
}();

const DirectiveRow* FindDirective(std::string_view name) {
    const std::uint64_t key = PackMnemonic(name);
    const std::uint8_t index =
        kDirectiveSlots.Index[DirectiveSlotOf(key, kDirectiveSlots.Multiplier)];
    if (index == 0 || key == 0) {
        return nullptr;
    }
    const DirectiveRow& directive = kDirectives[index - 1];
    return directive.Name == name ? &directive : nullptr;
}

AssembledRoutine Assemble(const RoutineLines& lines, std::uint32_t origin, std::size_t maxBytes,
                          RoutineListing listing, bool layOutAgain, int* passes = nullptr) {
    const std::size_t limit = std::min(maxBytes, MaxRoutineBytes);
    const bool listed = listing == RoutineListing::Made;
    const std::size_t sourceBytes = lines.Bytes();
    RoutinePass first(origin, limit, sourceBytes, listed, nullptr);
    lines.ReadInto(first);
    first.Finish();
    if (passes != nullptr) {
        *passes = 1;
    }
    if (!first.Again() && !layOutAgain) {
        return first.Result();
    }
    // Each pass takes the symbols of the pass before for what is defined further on; the
    // addresses have settled when a pass defines every symbol as the one before did.
    // (Made anew each time rather than assigned: the symbols' room belongs to their region.)
    auto previous = std::make_unique<PassSymbols>(first.TakeSymbols());
    for (int pass = 2;; ++pass) {
        RoutinePass run(origin, limit, sourceBytes, listed, previous.get());
        lines.ReadInto(run);
        run.Finish();
        const bool settled = run.Settled();
        if (passes != nullptr) {
            *passes = pass;
        }
        if (settled || pass == kMaxPasses) {
            if (!settled) {
                run.ReportUnsettled();
            }
            return run.Result();
        }
        previous = std::make_unique<PassSymbols>(run.TakeSymbols());
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadHexBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == '\t') {
            ++at;
            continue;
        }
        const int high = HexDigitValue(text[at]);
        const int low = at + 1 < text.size() ? HexDigitValue(text[at + 1]) : -1;
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
        at += 2;
    }
    if (bytes.empty()) {
        return std::nullopt;
    }
    return bytes;
}

static_assert(RoutineSourcePadding > PlainLinePadding, "a zero byte, then the padding");

AssembledRoutine AssembleRoutine(const std::vector<RoutineSourceLine>& lines, std::uint32_t origin,
                                 std::size_t maxBytes, RoutineListing listing) {
    return Assemble(RoutineLines(lines), origin, maxBytes, listing, false);
}

AssembledRoutine AssembleRoutine(std::span<const RoutineSourceText> sources, std::uint32_t origin,
                                 std::size_t maxBytes, RoutineListing listing) {
    return Assemble(RoutineLines(sources), origin, maxBytes, listing, false);
}

AssembledRoutine AssembleLaidOutAgain(const std::vector<RoutineSourceLine>& lines,
                                      std::uint32_t origin, std::size_t maxBytes,
                                      RoutineListing listing) {
    return Assemble(RoutineLines(lines), origin, maxBytes, listing, true);
}

AssembledRoutine AssembleLaidOutAgain(std::span<const RoutineSourceText> sources,
                                      std::uint32_t origin, std::size_t maxBytes,
                                      RoutineListing listing) {
    return Assemble(RoutineLines(sources), origin, maxBytes, listing, true);
}

std::optional<DirectiveFacts> FindDirectiveFacts(std::string_view name) {
    std::array<char, 16> lower{};
    if (name.size() > lower.size()) {
        return std::nullopt;  // longer than any directive
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        lower[i] = Lower(name[i]);
    }
    const DirectiveRow* directive = FindDirective({lower.data(), name.size()});
    if (directive == nullptr) {
        return std::nullopt;
    }
    return DirectiveFacts{directive->Name, directive->SymbolOnly};
}

int RoutinePassesTaken(const std::vector<RoutineSourceLine>& lines, std::uint32_t origin) {
    int passes = 0;
    Assemble(RoutineLines(lines), origin, MaxRoutineBytes, RoutineListing::LeftOut, false, &passes);
    return passes;
}

std::vector<RoutineSourceLine> RoutineSourceLines(std::span<const RoutineSourceText> sources) {
    std::vector<RoutineSourceLine> lines;
    for (const RoutineSourceText& source : sources) {
        ForEachSourceLine(source.Text, [&](std::string_view text, std::size_t number) {
            lines.push_back({source.File, number, text});
            return true;
        });
    }
    return lines;
}
