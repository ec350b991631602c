#include "routine_one_pass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "asm_expression.h"
#include "byte_words.h"
#include "delay_slots.h"
#include "line_encoder.h"
#include "number_text.h"
#include "plain_line.h"
#include "populated_memory.h"
#include "routine_parts.h"
#include "routine_statements.h"
#include "source_lines.h"
#include "symbol_run.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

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
};

// The routine's names, hashed: each name is looked up by a view of the source, and lands in
// one slot of an open-addressed table.
class SymbolTable {
public:
    // expected: about how many names the routine holds, for room made once, in region.
    SymbolTable(std::size_t expected, PopulatedRegion& region)
        : symbols_(RegionAllocator<Symbol>(region)),
          slots_(SlotsFor(expected), 0, RegionAllocator<std::uint32_t>(region)) {
        symbols_.reserve(expected);
    }

    // The room a table for expected names takes in its region.
    static std::size_t RoomFor(std::size_t expected) {
        return expected * sizeof(Symbol) + SlotsFor(expected) * sizeof(std::uint32_t);
    }

    Symbol& operator[](std::string_view name) {
        std::size_t slot = Hash(name) & (slots_.size() - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            Symbol& symbol = symbols_[slots_[slot] - 1];
            if (symbol.Name == name) {
                return symbol;
            }
        }
        symbols_.push_back(Symbol{name});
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
    // 1 + index into symbols_, 0 for an empty slot
    std::vector<std::uint32_t, RegionAllocator<std::uint32_t>> slots_;
};

// The places of a numeric label "1:", in order: the statement it stands at, and its address.
struct NumericLabel {
    std::string_view Name;
    std::vector<std::pair<std::uint32_t, std::int64_t>> Places;
};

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
    PlainLineForm Form{};         // of a Symbol
    Kind What = Kind::Data;
    std::uint8_t Size = 0;  // of a data value
    // An instruction's operation, as written: OperationSize characters, OperationBefore
    // characters before the operands.
    std::uint8_t OperationBefore = 0;
    std::uint8_t OperationSize = 0;

    std::string_view Text() const { return {TextStart, TextSize}; }
    std::string_view Operation() const { return {TextStart - OperationBefore, OperationSize}; }
};

struct PoolLoad {
    std::size_t Position = 0;
    std::uint32_t Pc = 0;
    std::string_view Register;
};

using Pool = LiteralPool<PoolLoad>;
using PoolConstant = Pool::Constant;

// How an expression came out: its value, or that it names something not defined yet (then it
// is worked out at the end), or that it is wrong (then the passes say so).
enum class Outcome : std::uint8_t { Known, Later, Wrong };

class OnePass {
public:
    // sourceBytes: how long the source is, for a guess at the image's size.
    OnePass(std::uint32_t origin, std::size_t maxBytes, std::size_t sourceBytes, bool listed)
        : origin_(origin),
          maxBytes_(maxBytes),
          listed_(listed),
          region_(SymbolTable::RoomFor(sourceBytes / kSourceBytesPerName) +
                  sourceBytes / kSourceBytesPerName * sizeof(Deferred) + kRegionSlack),
          symbols_(sourceBytes / kSourceBytesPerName, region_),
          deferred_(RegionAllocator<Deferred>(region_)) {
        bytes_.reserve(std::min(maxBytes_, sourceBytes / 4 + 16));
        PopulatePages(bytes_.data(), bytes_.capacity());
        // Room for the values worked out at the end, made once: a routine written by hand names
        // a label every few lines. (Room not used costs no memory.)
        deferred_.reserve(sourceBytes / kSourceBytesPerName);
    }

    // Reads the next line; false once the pass has given up.
    bool Line(std::string_view text, std::string_view file, std::size_t number) {
        bool listedLine = false;
        ForEachStatement(text, [&](const StatementParts& parts) {
            if (!ok_) {
                return;
            }
            // A line with statements has a line of the listing, from where its first stands.
            if (!listedLine) {
                ListLine(TrimStatement(text), file, number);
                listedLine = true;
            }
            lastFile_ = file;
            lastNumber_ = number;
            Statement(parts);
            ++statement_;
        });
        return ok_;
    }

    // Reads the line that starts at start, in a source followed by RoutineSourcePadding zero
    // bytes, where it is labels, one plain instruction or both, as most lines are: blanks, labels
    // ("name:"), what the line encoder's quick reader takes, then a remark or nothing up to the
    // line's LF. That is read in place, with no statement reader, as Line would read it. False,
    // with nothing done, for any other line (length is then unspecified): Line reads it.
    bool PlainLine(const char* start, std::string_view file, std::size_t number,
                   std::size_t& length) {
        if (!ok_) {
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
        if (instruction) {
            std::size_t size = 0;
            if (!PlainInstruction(text, code, size, delayedBranch)) {
                return false;
            }
            end += size;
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
        lastFile_ = file;
        lastNumber_ = number;
        for (const char* label = first; labelCount > 0 && ok_; --labelCount) {
            DefineLabel({label, SymbolRunAt(label)});
            label = AfterLabel(label);
        }
        if (instruction) {
            delayed_ = delayedBranch;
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
        if (!ok_) {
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
            ListLine(TrimStatement({first, static_cast<std::size_t>(end - first)}), file, number);
            lastFile_ = file;
            lastNumber_ = number;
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

    std::optional<AssembledRoutine> Finish() {
        if (!ok_) {
            return std::nullopt;
        }
        // The routine ends: its pool (a line of the listing of its own, named for the last
        // statement's line), and no delayed branch without its slot.
        CloseListingLine();
        if (listed_ && !pool_.empty()) {
            listing_.push_back({Address(),
                                lastFile_,
                                lastNumber_,
                                bytes_.size(),
                                bytes_.size(),
                                "(literal pool)",
                                {}});
            EmitPool();
            CloseListingLine();
        } else {
            EmitPool();
        }
        if (delayed_ || !ok_) {
            return std::nullopt;
        }
        const std::size_t end = bytes_.size();
        Pad(largestAlignment_, std::nullopt);
        if (!ok_ || !ResolveDeferred()) {
            return std::nullopt;
        }
        AssembledRoutine routine;
        routine.Origin = origin_;
        routine.Bytes = std::move(bytes_);
        if (end > 0) {
            routine.Pieces.push_back({origin_, 0, end, {}, 0});
        }
        routine.Gaps = std::move(gaps_);
        routine.Listing = std::move(listing_);
        return routine;
    }

private:
    // Leaves the routine to the passes.
    void GiveUp() {
        ok_ = false;
    }

    // Starts the listing's line for a source line with statements, from where its first stands.
    void ListLine(std::string_view text, std::string_view file, std::size_t number) {
        if (listed_) {
            CloseListingLine();
            listing_.push_back({Address(), file, number, bytes_.size(), bytes_.size(), text, {}});
        }
    }

    void CloseListingLine() {
        if (!listing_.empty()) {
            listing_.back().End = bytes_.size();
        }
    }

    std::int64_t Position() const {
        return std::int64_t{origin_} + static_cast<std::int64_t>(bytes_.size());
    }
    std::uint32_t Address() const {
        return static_cast<std::uint32_t>(Position());
    }

    bool Room(std::uint64_t count) {
        if (bytes_.size() + count > maxBytes_ ||
            Position() + static_cast<std::int64_t>(count) > kAddressSpace) {
            GiveUp();
            return false;
        }
        return true;
    }

    void Word(std::uint16_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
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
        return deferred;
    }

    // ---- symbols and expressions

    // The value of a name where the pass stands (statement, dot); Later when it is not defined
    // yet. At the end (final) every name has its last value.
    struct Lookup {
        OnePass& pass;
        std::uint32_t statement;
        std::uint32_t dot;
        bool usedLabel = false;    // an address: a label, "." or a numeric label
        bool usedMutable = false;  // an equate that may be set again later
        bool final = false;

        std::optional<std::int64_t> operator()(std::string_view name) {
            if (name == ".") {
                usedLabel = true;
                return dot;
            }
            if (name.front() >= '0' && name.front() <= '9') {
                usedLabel = true;
                return pass.NumericValue(name, statement);
            }
            const Symbol* symbol = pass.symbols_.Find(name);
            if (symbol == nullptr || symbol->State == SymbolState::Unknown) {
                return std::nullopt;
            }
            usedLabel = usedLabel || symbol->State == SymbolState::Label;
            usedMutable = usedMutable || symbol->State == SymbolState::Equate;
            return symbol->Value;
        }
    };

    // "1b": the last "1:" at or before the statement; "1f": the first after it.
    std::optional<std::int64_t> NumericValue(std::string_view name, std::uint32_t statement) {
        const char last = name.back();
        const std::string_view number = name.substr(0, name.size() - 1);
        for (const NumericLabel& label : numeric_) {
            if (label.Name != number) {
                continue;
            }
            // The places are in the order of their statements.
            const auto after = std::upper_bound(
                label.Places.begin(), label.Places.end(), statement,
                [](std::uint32_t at, const std::pair<std::uint32_t, std::int64_t>& place) {
                    return at < place.first;
                });
            if (last == 'b' || last == 'B') {
                return after == label.Places.begin() ? std::nullopt
                                                     : std::optional(std::prev(after)->second);
            }
            return after == label.Places.end() ? std::nullopt : std::optional(after->second);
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
        // still change.
        const auto notYet = [&lookup] {
            return lookup.final || lookup.usedMutable ? Outcome::Wrong : Outcome::Later;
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
            return Outcome::Wrong;
        }
        if (!result.Known) {
            return notYet();
        }
        value = result.Value;
        return Outcome::Known;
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

    // The value of an expression that must be known where it stands; nothing (given up) when
    // it is not.
    std::optional<std::int64_t> ValueNow(std::string_view text) {
        Lookup lookup = Here();
        std::int64_t value = 0;
        if (Evaluate(text, lookup, value) != Outcome::Known) {
            GiveUp();
            return std::nullopt;
        }
        return value;
    }

    void Define(std::string_view name, std::int64_t value, SymbolState state) {
        if (IsRegisterName(name)) {
            GiveUp();
            return;
        }
        Symbol& symbol = symbols_[name];
        if (symbol.State != SymbolState::Unknown &&
            (state == SymbolState::Label || symbol.State != SymbolState::Equate)) {
            GiveUp();  // already defined
            return;
        }
        symbol.Value = value;
        symbol.State = state;
    }

    void DefineLabel(std::string_view name) {
        if (name.front() >= '0' && name.front() <= '9') {
            if (name.find_first_not_of("0123456789") != std::string_view::npos) {
                GiveUp();
                return;
            }
            auto found = std::find_if(numeric_.begin(), numeric_.end(),
                                      [name](const NumericLabel& l) { return l.Name == name; });
            if (found == numeric_.end()) {
                numeric_.push_back({name, {}});
                found = numeric_.end() - 1;
            }
            found->Places.emplace_back(statement_, Position());
            return;
        }
        Define(name, Position(), SymbolState::Label);
    }

    // ---- statements

    void Statement(const StatementParts& parts) {
        if (!parts.Labels.empty()) {
            ForEachLabel(parts.Labels, [this](std::string_view name) {
                if (ok_) {
                    DefineLabel(name);
                }
            });
            if (!ok_) {
                return;
            }
        }
        if (!parts.AssignedName.empty()) {
            if (const auto value = ValueNow(parts.Operands)) {
                Define(parts.AssignedName, *value, SymbolState::Equate);
            }
            return;
        }
        if (parts.Operation.empty()) {
            return;
        }
        std::array<char, kLongestOperation> lower{};
        if (parts.Operation.size() > lower.size()) {
            GiveUp();  // no instruction or directive is as long
            return;
        }
        const std::string_view operation = LowerCase(parts.Operation, lower);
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

    // ---- directives

    void Directive(std::string_view name) {
        const DirectiveName* directive = FindDirective(name);
        if (directive == nullptr) {
            GiveUp();
            return;
        }
        const std::vector<std::string_view>& operands = operands_;
        switch (directive->Kind) {
            case DirectiveKind::NoEffect:
                return;
            case DirectiveKind::ObjectFileOnly:
                GiveUp();  // refused
                return;
            case DirectiveKind::Section:
                if (operands.empty() || operands[0] != ".text") {
                    GiveUp();
                }
                return;
            case DirectiveKind::Equate:
                if (operands.size() != 2 || operands[0].empty()) {
                    GiveUp();
                    return;
                }
                if (const auto value = ValueNow(operands[1])) {
                    Define(operands[0], *value,
                           directive->DefinedOnce ? SymbolState::FixedEquate : SymbolState::Equate);
                }
                return;
            case DirectiveKind::Align:
                Align(name);
                return;
            case DirectiveKind::Org:
                Org();
                return;
            case DirectiveKind::At:
            case DirectiveKind::Expect:
                GiveUp();  // pieces and expectations: the passes place them
                return;
            case DirectiveKind::Data:
                Data(directive->Size);
                return;
            case DirectiveKind::Strings:
                Strings(directive->ZeroEnded);
                return;
            case DirectiveKind::Space:
                Space();
                return;
            case DirectiveKind::Fill:
                Fill();
                return;
            case DirectiveKind::Pool:
                if (!operands.empty()) {
                    GiveUp();
                    return;
                }
                EmitPool();
                return;
        }
    }

    // Data follows the delayed branch: whatever it holds runs in the slot, as written.
    void DataEmitted() {
        delayed_ = false;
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
        AppendPadding(bytes_, address, count, fill);
    }

    void Align(std::string_view name) {
        const std::vector<std::string_view>& operands = operands_;
        if (operands.empty() || operands.size() > 2) {
            GiveUp();
            return;
        }
        const auto value = ValueNow(operands[0]);
        if (!value) {
            return;
        }
        std::uint64_t alignment = 0;
        if (name == ".balign") {
            if (*value < 1 || *value > (1 << 16) || (*value & (*value - 1)) != 0) {
                GiveUp();
                return;
            }
            alignment = static_cast<std::uint64_t>(*value);
        } else {
            if (*value < 0 || *value > 16) {
                GiveUp();
                return;
            }
            alignment = std::uint64_t{1} << *value;
        }
        std::optional<std::uint8_t> fill;
        if (operands.size() == 2 && !operands[1].empty()) {
            const auto byte = ValueNow(operands[1]);
            if (!byte || *byte < -128 || *byte > 255) {
                GiveUp();
                return;
            }
            fill = static_cast<std::uint8_t>(*byte & 0xFF);
        }
        largestAlignment_ = std::max(largestAlignment_, alignment);
        Pad(alignment, fill);
    }

    void Org() {
        if (operands_.size() != 1) {
            GiveUp();
            return;
        }
        Lookup lookup = Here();
        std::int64_t offset = 0;
        if (Evaluate(operands_[0], lookup, offset) != Outcome::Known) {
            GiveUp();
            return;
        }
        // A number is an offset from the start of the section, as GNU as reads it; an
        // expression of labels is an address, of which the origin is the start.
        if (lookup.usedLabel) {
            offset -= origin_;
        }
        if (offset < static_cast<std::int64_t>(bytes_.size())) {
            GiveUp();
            return;
        }
        const auto count = static_cast<std::uint64_t>(offset) - bytes_.size();
        if (count > 0 && Room(count)) {
            DataEmitted();
            gaps_.emplace_back(bytes_.size(), bytes_.size() + count);
            bytes_.resize(bytes_.size() + count, 0);
        }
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

    void Data(int size) {
        if (operands_.empty()) {
            GiveUp();
            return;
        }
        for (const std::string_view operand : operands_) {
            if (size > 1 && Address() % static_cast<std::uint32_t>(size) != 0) {
                GiveUp();  // data off its boundary
                return;
            }
            Lookup lookup = Here();
            std::int64_t value = 0;
            const Outcome outcome = Evaluate(operand, lookup, value);
            if (outcome == Outcome::Wrong ||
                (outcome == Outcome::Known && !FitsData(value, size)) ||
                !Room(static_cast<std::uint64_t>(size))) {
                GiveUp();
                return;
            }
            if (outcome == Outcome::Later) {
                Defer(Deferred::Kind::Data, operand, Address()).Size =
                    static_cast<std::uint8_t>(size);
            }
            DataEmitted();
            for (int i = size - 1; i >= 0; --i) {
                bytes_.push_back(static_cast<std::uint8_t>(
                    (static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
            }
        }
    }

    void Strings(bool zeroEnded) {
        if (operands_.empty()) {
            GiveUp();
            return;
        }
        for (const std::string_view operand : operands_) {
            std::string text;
            if (!StringBytes(operand, text).empty()) {
                GiveUp();
                return;
            }
            if (zeroEnded) {
                text.push_back('\0');
            }
            if (!Room(text.size())) {
                return;
            }
            DataEmitted();
            bytes_.insert(bytes_.end(), text.begin(), text.end());
        }
    }

    void Space() {
        if (operands_.empty() || operands_.size() > 2) {
            GiveUp();
            return;
        }
        const auto count = ValueNow(operands_[0]);
        const auto fill =
            operands_.size() == 2 ? ValueNow(operands_[1]) : std::optional<std::int64_t>(0);
        if (!count || !fill || *count < 0 || *fill < -128 || *fill > 255) {
            GiveUp();
            return;
        }
        if (*count > 0 && Room(static_cast<std::uint64_t>(*count))) {
            DataEmitted();
            bytes_.resize(bytes_.size() + static_cast<std::size_t>(*count),
                          static_cast<std::uint8_t>(*fill & 0xFF));
        }
    }

    void Fill() {
        if (operands_.empty() || operands_.size() > 3) {
            GiveUp();
            return;
        }
        const auto repeat = ValueNow(operands_[0]);
        const auto size =
            operands_.size() >= 2 ? ValueNow(operands_[1]) : std::optional<std::int64_t>(1);
        const auto value =
            operands_.size() == 3 ? ValueNow(operands_[2]) : std::optional<std::int64_t>(0);
        if (!repeat || !size || !value || *repeat < 0 || *size < 0 || *size > 8) {
            GiveUp();
            return;
        }
        const auto total = static_cast<std::uint64_t>(*repeat) * static_cast<std::uint64_t>(*size);
        if (total == 0 || !Room(total)) {
            return;
        }
        DataEmitted();
        AppendFill(bytes_, *repeat, *size, *value);
    }

    // ---- instructions

    // The instruction's text for the line encoder in text_, with every expression's value, as
    // the passes write it (OperandForEncoder); false when an expression is wrong or (later)
    // names what is not defined yet.
    bool EncoderText(std::string_view operation, std::string_view operands, Lookup& lookup,
                     std::optional<std::int64_t>& target, bool& later) {
        text_.assign(operation);
        for (char& c : text_) {
            c = Lower(c);
        }
        later = false;
        const auto evaluate = [&](std::string_view expression) -> std::optional<std::int64_t> {
            std::int64_t value = 0;
            const Outcome outcome = Evaluate(expression, lookup, value);
            later = outcome == Outcome::Later;
            return outcome == Outcome::Known ? std::optional(value) : std::nullopt;
        };
        if (SimpleOperands(operands)) {
            return SimpleEncoderText(operands, target, evaluate);
        }
        std::vector<std::string_view>& parts = encoderOperands_;
        parts.clear();
        SplitOperands(operands, parts);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto written = OperandForEncoder(parts[i], lookup.dot, target, evaluate);
            if (!written) {
                return false;
            }
            text_.append(i == 0 ? " " : ",").append(*written);
        }
        return true;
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

    void Instruction(std::string_view operation, const StatementParts& parts) {
        if (!Room(Address() % 2 + 2) || Address() % 2 != 0) {
            GiveUp();
            return;
        }
        const std::uint32_t pc = Address();
        const bool inSlot = delayed_;
        delayed_ = false;
        // Only mov.l and mov.w with an immediate are cut apart to see whether they load from a
        // pool: the common "mov #imm,rn" and "add #imm,rn" need not be.
        if ((operation == "mov.l" || operation == "mov.w") && parts.Operands.starts_with('#')) {
            SplitOperands(parts.Operands, operands_);
            if (IsPoolLoad(operation, operands_)) {
                PoolLoadInstruction(operation, pc, inSlot);
                return;
            }
            operands_.clear();
        }
        std::array<char, kLongestOperation> gnuBuffer{};
        std::copy(operation.begin(), operation.end(), gnuBuffer.begin());
        if (operation.ends_with("/s")) {
            gnuBuffer[operation.size() - 2] = '.';
        }
        const std::string_view mnemonic(gnuBuffer.data(), operation.size());
        if (inSlot && IsSlotIllegal(mnemonic)) {
            GiveUp();
            return;
        }
        const bool delayedBranch = IsDelayedBranch(mnemonic);
        // Most instructions need nothing worked out: registers and plain numbers, which the line
        // encoder's quick reader takes as written and the passes would write the same. Many
        // others name one symbol where a number stands. (In a slot, a load that counts from the
        // PC counts from the branch's target instead.)
        std::string_view symbol;
        const OperandSymbols symbols = SymbolOfOperands(parts.Operands, symbol);
        std::uint16_t code = 0;
        if (bool countsFromPc = false; symbols == OperandSymbols::None &&
                                       EncodePlainLine(parts.Statement, pc, code, countsFromPc) &&
                                       !(inSlot && countsFromPc)) {
            delayed_ = delayedBranch;
            Word(code);
            return;
        }
        if (symbols == OperandSymbols::One && !inSlot &&
            SymbolInstruction(parts, symbol, pc, delayedBranch)) {
            return;
        }
        Lookup lookup = Here();
        std::optional<std::int64_t> target;
        bool later = false;
        const bool written = EncoderText(operation, parts.Operands, lookup, target, later);
        if (!written && !later) {
            GiveUp();
            return;
        }
        const bool pcRelative =
            mnemonic == "mova" || ((mnemonic == "mov.w" || mnemonic == "mov.l") && target);
        // In a slot such a load counts from the branch's target: the passes see to it.
        if (inSlot && (later ? MayCountFromPc(mnemonic) : pcRelative)) {
            GiveUp();
            return;
        }
        if (later) {
            const std::string_view asWritten = parts.Operation;
            const auto before = static_cast<std::size_t>(parts.Operands.data() - asWritten.data());
            if (before > UINT8_MAX || asWritten.size() > UINT8_MAX) {
                GiveUp();  // blanks no one writes
                return;
            }
            Deferred& deferred = Defer(Deferred::Kind::Instruction, parts.Operands, pc);
            deferred.OperationBefore = static_cast<std::uint8_t>(before);
            deferred.OperationSize = static_cast<std::uint8_t>(asWritten.size());
            delayed_ = delayedBranch;
            Word(0);
            return;
        }
        const EncodedLine encoded = EncodeLine(text_, pc);
        if (encoded.Status != EncodeStatus::Encoded) {
            GiveUp();
            return;
        }
        delayed_ = delayedBranch;
        Word(encoded.Code);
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
        } else {
            Defer(Deferred::Kind::Symbol, symbol, pc).Form = form;
        }
        delayed_ = delayedBranch;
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

    void PoolLoadInstruction(std::string_view operation, std::uint32_t pc, bool inSlot) {
        const int size = operation == "mov.l" ? 4 : 2;
        const auto value = ValueNow(TrimStatement(operands_[0].substr(1)));
        if (!value) {
            return;
        }
        const auto [low, high] = PoolRangeOf(size);
        if (*value < low || *value > high || !IsRegisterName(operands_[1]) || inSlot) {
            GiveUp();
            return;
        }
        const std::int64_t stored =
            size == 4 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(*value))
                      : static_cast<std::int64_t>(static_cast<std::uint16_t>(*value));
        pool_.Entry(size, stored).Loads.push_back({bytes_.size(), pc, operands_[1]});
        Word(0);  // encoded when the pool is placed
    }

    void EmitPool() {
        if (pool_.empty() || !ok_) {
            return;
        }
        if (delayed_) {
            GiveUp();  // the pool would stand in the slot
            return;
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
        const auto [from, reach] = PoolLoadReachOf(constant.Size, load.Pc);
        const std::int64_t distance = std::int64_t{address} - std::int64_t{from};
        if (distance < 0 || distance > reach) {
            GiveUp();
            return;
        }
        const EncodedLine encoded =
            EncodeLine(PoolLoadText(constant.Size, address, load.Register), load.Pc);
        if (encoded.Status != EncodeStatus::Encoded) {
            GiveUp();
            return;
        }
        PutWord(load.Position, encoded.Code);
    }

    // ---- the end

    bool ResolveDeferred() {
        for (const Deferred& deferred : deferred_) {
            const std::string_view text = deferred.Text();
            Lookup lookup{*this, deferred.Statement, deferred.Dot};
            lookup.final = true;
            if (deferred.What == Deferred::Kind::Data) {
                std::int64_t value = 0;
                if (Evaluate(text, lookup, value) != Outcome::Known ||
                    !FitsData(value, deferred.Size)) {
                    return false;
                }
                PutData(deferred.Position, value, deferred.Size);
                continue;
            }
            if (deferred.What == Deferred::Kind::Symbol) {
                const std::optional<std::int64_t> value = lookup(text);
                std::uint16_t code = 0;
                if (!value || !EncodePlainLineForm(deferred.Form, *value, deferred.Dot, code)) {
                    return false;
                }
                PutWord(deferred.Position, code);
                continue;
            }
            std::optional<std::int64_t> target;
            bool later = false;
            if (!EncoderText(deferred.Operation(), text, lookup, target, later)) {
                return false;
            }
            const EncodedLine encoded = EncodeLine(text_, deferred.Dot);
            if (encoded.Status != EncodeStatus::Encoded) {
                return false;
            }
            PutWord(deferred.Position, encoded.Code);
        }
        return true;
    }

    std::uint32_t origin_;
    std::size_t maxBytes_;
    bool listed_;
    std::vector<RoutineListingLine> listing_;
    std::string_view lastFile_;  // of the last statement's line
    std::size_t lastNumber_ = 0;
    bool ok_ = true;
    std::uint32_t statement_ = 0;
    bool delayed_ = false;  // the last instruction was a delayed branch: this is its slot
    std::uint64_t largestAlignment_ = 1;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::pair<std::size_t, std::size_t>> gaps_;
    std::vector<std::string_view> operands_;
    std::vector<std::string_view> encoderOperands_;
    std::string text_;  // an instruction's text for the line encoder
    static constexpr std::size_t kSourceBytesPerName = 128;
    static constexpr std::size_t kRegionSlack = 4 * 64;  // each table aligned to a cache line
    // The room of the tables below, made in one go: of the names, and of the late values.
    PopulatedRegion region_;
    SymbolTable symbols_;
    std::vector<NumericLabel> numeric_;
    std::vector<Deferred, RegionAllocator<Deferred>> deferred_;
    Pool pool_;
};

// The pass over what readLines hands it: readLines(pass) gives each line to pass.Line, in
// order, for as long as that returns true, and says whether it gave them all.
template <class ReadLines>
std::optional<AssembledRoutine> RunOnePass(std::uint32_t origin, std::size_t maxBytes,
                                           std::size_t sourceBytes, RoutineListing listing,
                                           ReadLines&& readLines) {
    OnePass pass(origin, std::min(maxBytes, MaxRoutineBytes), sourceBytes,
                 listing == RoutineListing::Made);
    if (!readLines(pass)) {
        return std::nullopt;
    }
    return pass.Finish();
}

}  // namespace

std::optional<AssembledRoutine> AssembleInOnePass(const std::vector<RoutineSourceLine>& lines,
                                                  std::uint32_t origin, std::size_t maxBytes,
                                                  RoutineListing listing) {
    std::size_t sourceBytes = 0;
    for (const RoutineSourceLine& line : lines) {
        sourceBytes += line.Text.size();
    }
    return RunOnePass(origin, maxBytes, sourceBytes, listing, [&](OnePass& pass) {
        return std::all_of(lines.begin(), lines.end(), [&](const RoutineSourceLine& line) {
            return pass.Line(line.Text, line.File, line.Number);
        });
    });
}

static_assert(RoutineSourcePadding > PlainLinePadding, "a zero byte, then the padding");

std::optional<AssembledRoutine> AssembleInOnePass(std::span<const RoutineSourceText> sources,
                                                  std::uint32_t origin, std::size_t maxBytes,
                                                  RoutineListing listing) {
    std::size_t sourceBytes = 0;
    for (const RoutineSourceText& source : sources) {
        sourceBytes += source.Text.size();
    }
    return RunOnePass(origin, maxBytes, sourceBytes, listing, [&](OnePass& pass) {
        return std::all_of(sources.begin(), sources.end(), [&](const RoutineSourceText& source) {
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
            return going;
        });
    });
}
