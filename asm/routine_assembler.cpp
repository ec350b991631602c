#include "routine_assembler.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>

#include "asm_expression.h"
#include "asm_messages.h"
#include "delay_slots.h"
#include "hex_digits.h"
#include "instr_forms.h"
#include "line_encoder.h"
#include "routine_one_pass.h"
#include "routine_parts.h"
#include "routine_statements.h"
#include "source_lines.h"

namespace {

constexpr int kMaxPasses = 16;

// The value of an expression that names no symbol: the same on every pass.
std::optional<std::int64_t> ConstantValue(std::string_view text) {
    const ExpressionValue value = EvaluateExpression(
        text, [](std::string_view) -> std::optional<std::int64_t> { return std::nullopt; });
    if (!value.Error.empty() || !value.Known) {
        return std::nullopt;
    }
    return value.Value;
}

// The operand as a pass gives it to the line encoder (RoutinePass::Operand), when that needs
// neither a symbol nor the instruction's address; nothing otherwise.
std::optional<std::string> FixedOperand(std::string_view operand) {
    std::optional<std::int64_t> target;
    std::optional<std::string> written = OperandForEncoder(operand, 0, target, ConstantValue);
    return target ? std::nullopt : written;
}

// What the passes need of a statement and is the same on every pass: worked out once. Kept
// small, as there is one for each statement.
struct PreparedStatement {
    // Its operands, cut at the commas: [FirstOperand, FirstOperand + OperandCount) of the
    // routine's operands.
    std::uint32_t FirstOperand = 0;
    std::uint32_t OperandCount = 0;
    const DirectiveName* Directive = nullptr;  // of a known directive
    bool DelayedBranch = false;                // an instruction with a delay slot
    bool PoolLoad = false;                     // mov.l #value or mov.w #value
    // The code of an instruction that reads no symbol and no address, which the line encoder
    // takes; nothing for any other.
    std::optional<std::uint16_t> FixedCode;
};

PreparedStatement Prepare(const RoutineStatement& statement,
                          std::vector<std::string_view>& allOperands) {
    PreparedStatement prepared;
    prepared.FirstOperand = static_cast<std::uint32_t>(allOperands.size());
    SplitOperands(statement.Operands, allOperands);
    prepared.OperandCount = static_cast<std::uint32_t>(allOperands.size() - prepared.FirstOperand);
    const std::span<const std::string_view> operands =
        std::span(allOperands).subspan(prepared.FirstOperand);
    if (!statement.AssignedName.empty() || statement.Operation.empty()) {
        return prepared;
    }
    if (statement.Operation.front() == '.') {
        prepared.Directive = FindDirective(statement.Operation);
        return prepared;
    }
    prepared.DelayedBranch = IsDelayedBranch(GnuMnemonic(statement.Operation));
    prepared.PoolLoad = IsPoolLoad(statement.Operation, operands);
    if (prepared.PoolLoad) {
        return prepared;
    }
    std::string text = statement.Operation;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const auto written = FixedOperand(operands[i]);
        if (!written) {
            return prepared;
        }
        text += (i == 0 ? " " : ",") + *written;
    }
    if (const EncodedLine encoded = EncodeLine(text, 0); encoded.Status == EncodeStatus::Encoded) {
        prepared.FixedCode = encoded.Code;
    }
    return prepared;
}

// Where a statement stands, for a message about it.
struct Place {
    std::string_view File;
    std::size_t Line = 0;
};

// The lines a routine is read from, each pass anew: a list of lines, or whole sources, which
// are cut into lines as they are read, so that a pass keeps nothing of a line it has passed.
class PassLines {
public:
    explicit PassLines(const std::vector<RoutineSourceLine>& lines) : lines_(&lines) {}
    explicit PassLines(std::span<const RoutineSourceText> sources) : sources_(sources) {}

    // use(line) for each line in order, for as long as it returns true.
    template <class Use>
    void ForEach(Use&& use) const {
        if (lines_ != nullptr) {
            for (const RoutineSourceLine& line : *lines_) {
                if (!use(line)) {
                    return;
                }
            }
            return;
        }
        bool going = true;
        for (const RoutineSourceText& source : sources_) {
            ForEachSourceLine(source.Text, [&](std::string_view text, std::size_t number) {
                going = use(RoutineSourceLine{source.File, number, text});
                return going;
            });
            if (!going) {
                return;
            }
        }
    }

    // About how many bytes the routine makes, for room made once.
    std::size_t ExpectedBytes() const {
        if (lines_ != nullptr) {
            return 2 * lines_->size();
        }
        std::size_t bytes = 0;
        for (const RoutineSourceText& source : sources_) {
            bytes += source.Text.size() / 4;
        }
        return bytes;
    }

private:
    const std::vector<RoutineSourceLine>* lines_ = nullptr;
    std::span<const RoutineSourceText> sources_;
};

// A constant of a literal pool and the loads that read it.
struct PoolLoad {
    std::size_t Position = 0;       // of the load's code in the image
    std::uint32_t CountedFrom = 0;  // the PC the load is encoded at (see the delay slots)
    std::string Register;
    Place Where;
};

using Pool = LiteralPool<PoolLoad>;
using PoolConstant = Pool::Constant;

struct DelayedBranch {
    std::string Mnemonic;
    Place Where;
    std::size_t SlotPosition = 0;
    std::int64_t Target = 0;
};

// Symbol names, looked up by a view of one as well.
using Names = std::set<std::string, std::less<>>;

// The expression an equate is set to, and how many statements set it.
struct EquateText {
    std::string_view Text;
    int Definitions = 0;
};

// Hashes a symbol's name, given as a string or a view of one.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};

struct Symbols {
    // Looked up for every label an operand names, so hashed rather than sorted.
    std::unordered_map<std::string, std::int64_t, NameHash, std::equal_to<>> Values;
    // Numeric labels: for each number, where it is defined (statement index, value).
    std::map<std::string, std::vector<std::pair<std::size_t, std::int64_t>>, std::less<>> Numeric;
    bool operator==(const Symbols&) const = default;
};

class RoutinePass {
public:
    // A layout pass works out where everything stands and the symbols' values, and leaves
    // the code of instructions that need either, and the values of data, as zeros.
    RoutinePass(const PassLines& lines, std::uint32_t origin, std::size_t maxBytes,
                const Symbols& previous, bool layout, bool listed)
        : lines_(lines),
          origin_(origin),
          maxBytes_(maxBytes),
          previous_(previous),
          layout_(layout),
          listed_(listed && !layout) {}

    void Run() {
        pieces_.push_back({origin_, 0, 0, {}, 0});
        bytes_.reserve(std::min(maxBytes_, lines_.ExpectedBytes()));
        std::size_t lineIndex = 0;
        lines_.ForEach([this, &lineIndex](const RoutineSourceLine& line) {
            lineStatements_.clear();
            ReadStatements(line.Text, lineIndex++, lineStatements_);
            line_ = line;
            for (std::size_t i = 0; i < lineStatements_.size() && !stopped_; ++i) {
                if (listed_ && i == 0) {
                    CloseListingLine();
                    RoutineListingLine listed;
                    listed.Address = Address();
                    listed.File = line.File;
                    listed.Line = line.Number;
                    listed.Begin = bytes_.size();
                    listed.Text = TrimStatement(line.Text);
                    listing_.push_back(std::move(listed));
                }
                if (current_ == 0) {
                    first_ = Here();
                }
                last_ = Here();
                operands_.clear();
                prepared_ = Prepare(lineStatements_[i], operands_);
                Statement(lineStatements_[i]);
                ++current_;
            }
            return !stopped_;
        });
        CloseListingLine();
        if (stopped_) {
            return;
        }
        line_.File = last_.File;
        line_.Number = last_.Line;
        EndPiece("the routine ends");
        const std::size_t end = bytes_.size();
        Pad(largestAlignment_, std::nullopt);
        ClosePiece(end);
        CheckOverlaps();
    }

    Symbols& Defined() { return defined_; }

    // After the last pass allowed: names the first symbol whose value still moved from the pass
    // before, at the line that defines it (a value that depends on itself never settles).
    void ReportUnsettled(const Symbols& previous) {
        if (!errors_.empty() || current_ == 0) {
            return;
        }
        const std::string* moved = nullptr;  // the first in the order of names
        for (const auto& [name, value] : defined_.Values) {
            const auto before = previous.Values.find(name);
            if ((before == previous.Values.end() || before->second != value) &&
                (moved == nullptr || name < *moved)) {
                moved = &name;
            }
        }
        if (moved != nullptr) {
            const std::string& name = *moved;
            ErrorAt(definedAt_.find(name)->second,
                    equates_.contains(name)
                        ? "the value of " + Quote(name) + " does not settle: it depends on itself"
                        : "the address of label " + Quote(name) + " does not settle");
            return;
        }
        for (const auto& [name, places] : defined_.Numeric) {
            const auto before = previous.Numeric.find(name);
            if (before == previous.Numeric.end() || before->second != places) {
                ErrorAt(numericAt_.find(name)->second, "the addresses of the labels do not settle");
                return;
            }
        }
        ErrorAt(first_, "the addresses of the labels do not settle");
    }

    AssembledRoutine Result() {
        AssembledRoutine routine;
        routine.Origin = origin_;
        routine.Bytes = std::move(bytes_);
        routine.Pieces = std::move(pieces_);
        routine.Expectations = std::move(expectations_);
        routine.Listing = std::move(listing_);
        routine.Errors = std::move(errors_);
        routine.ErrorsLeftOut = errorsLeftOut_;
        routine.Gaps = std::move(gaps_);
        return routine;
    }

private:
    std::span<const std::string_view> Operands() const {
        return std::span(operands_).subspan(prepared_.FirstOperand, prepared_.OperandCount);
    }

    Place Here() const { return {line_.File, line_.Number}; }

    // Where the next byte stands: never past 0xFFFFFFFF + 1, which Room() keeps it from.
    std::int64_t Position() const {
        return std::int64_t{pieces_.back().Address} +
               static_cast<std::int64_t>(bytes_.size() - pieces_.back().Begin);
    }
    std::uint32_t Address() const { return static_cast<std::uint32_t>(Position()); }

    // What the piece holds comes to an end: its literal pool, and a delayed branch must not be
    // its last instruction.
    void EndPiece(const std::string& ends) {
        if (!pool_.empty() && listed_) {
            RoutineListingLine line;
            line.Address = Address();
            line.File = line_.File;
            line.Line = line_.Number;
            line.Begin = bytes_.size();
            line.Text = "(literal pool)";
            listing_.push_back(std::move(line));
            EmitPool();
            CloseListingLine();
        } else {
            EmitPool();
        }
        if (delayed_) {
            ErrorAt(delayed_->Where, ends + " after delayed branch " + delayed_->Mnemonic +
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
            AddError({named.File, named.Line,
                      "the piece at " + RoutineHex(named.Address) + ".." +
                          RoutineHex(static_cast<std::uint64_t>(last(std::max(before, after)))) +
                          " overlaps the one at " + RoutineHex(other.Address) + ".." +
                          RoutineHex(static_cast<std::uint64_t>(last(otherIndex))) +
                          (other.Line == 0 ? std::string(" (from the origin)")
                                           : " (.at on line " + std::to_string(other.Line) + ")")});
        }
    }

    void CloseListingLine() {
        if (!listing_.empty()) {
            listing_.back().End = bytes_.size();
        }
    }

    void ErrorAt(const Place& place, std::string message) {
        AddError({place.File, place.Line, std::move(message)});
    }

    void AddError(RoutineError error) {
        if (errors_.size() < MaxListedErrors) {
            errors_.push_back(std::move(error));
            return;
        }
        ++errorsLeftOut_;
        // A routine with so many errors is listed by its errors alone: the listing of a source
        // of bad lines would cost memory for every line.
        listed_ = false;
        listing_ = {};
    }

    void Error(std::string message) { ErrorAt(Here(), std::move(message)); }

    std::optional<std::int64_t> Lookup(std::string_view name) {
        if (name == ".") {
            usedLabel_ = true;
            return Position();
        }
        const char last = name.back();
        if (name.front() >= '0' && name.front() <= '9') {
            const std::string_view number = name.substr(0, name.size() - 1);
            usedLabel_ = true;
            if (last == 'b' || last == 'B') {
                const auto found = defined_.Numeric.find(number);
                if (found != defined_.Numeric.end() && !found->second.empty()) {
                    return found->second.back().second;
                }
                return std::nullopt;
            }
            const auto found = previous_.Numeric.find(number);
            if (found != previous_.Numeric.end()) {
                for (const auto& [statement, value] : found->second) {
                    if (statement > current_) {
                        return value;
                    }
                }
            }
            return std::nullopt;
        }
        if (const auto found = defined_.Values.find(name); found != defined_.Values.end()) {
            usedLabel_ = usedLabel_ || !equates_.contains(name);
            return found->second;
        }
        if (const auto value = ForwardEquate(name)) {
            return value;
        }
        if (const auto found = previous_.Values.find(name); found != previous_.Values.end()) {
            usedLabel_ = usedLabel_ || !previousEquates_.contains(name);
            return found->second;
        }
        return std::nullopt;
    }

    void NoteEquate(std::string_view name, std::string_view text) {
        EquateText& equate = equateTexts_[std::string(name)];
        equate.Text = text;
        ++equate.Definitions;
    }

    // The value of an equate set once, further on, worked out from its expression where it is
    // named: a chain of equates each set to the next settles in one pass, not in one pass a
    // link. Nothing where the pass before found no such equate, where the expression names
    // "." or a numeric label (which stand for something else where the equate stands), in a
    // cycle, or past kForwardDepth links: the pass then takes the value from the pass before,
    // and the passes go on until every value settles as they always do.
    std::optional<std::int64_t> ForwardEquate(std::string_view name) {
        const auto found = previousEquateTexts_.find(name);
        if (found == previousEquateTexts_.end() || found->second.Definitions != 1 ||
            forwardDepth_ >= kForwardDepth) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < forwardDepth_; ++i) {
            if (forwardNames_[i] == name) {
                return std::nullopt;  // a cycle
            }
        }
        forwardNames_[forwardDepth_++] = name;
        const bool usedLabel = usedLabel_;
        const ExpressionValue value =
            EvaluateExpression(found->second.Text, [this](std::string_view inner) {
                const char first = inner.front();
                return inner == "." || (first >= '0' && first <= '9') ? std::nullopt
                                                                      : Lookup(inner);
            });
        usedLabel_ = usedLabel;  // as the equate itself, not what it is made of
        --forwardDepth_;
        if (!value.Error.empty() || !value.Known) {
            return std::nullopt;
        }
        return value.Value;
    }

    // The value of an expression; an error, and nothing, when it has none.
    std::optional<std::int64_t> Evaluate(std::string_view text) {
        const ExpressionValue value =
            EvaluateExpression(text, [this](std::string_view name) { return Lookup(name); });
        if (!value.Error.empty()) {
            Error(value.Error);
            return std::nullopt;
        }
        if (!value.Known) {
            Error("undefined symbol " + Quote(value.Unknown));
            return std::nullopt;
        }
        return value.Value;
    }

    // An expression whose value may be a stand-in on a pass before the last: a symbol not
    // known yet is an error only if it is still not known on the last pass.
    std::int64_t EvaluateOrZero(std::string_view text) { return Evaluate(text).value_or(0); }

    bool Room(std::uint64_t count) {
        if (bytes_.size() + count > maxBytes_ ||
            Position() + static_cast<std::int64_t>(count) > kAddressSpace) {
            Error("the routine would pass " +
                  std::string(bytes_.size() + count > maxBytes_
                                  ? std::to_string(maxBytes_) + " bytes"
                                  : "the end of the address space (0xFFFFFFFF)"));
            stopped_ = true;
            listed_ = false;  // nothing more is read, and the routine is made of its errors
            listing_ = {};
            return false;
        }
        return true;
    }

    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    void Word(std::uint16_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
        bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }

    // Data follows the delayed branch: whatever it holds runs in the slot, as written.
    void DataEmitted() { delayed_.reset(); }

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

    void DefineLabel(const std::string& name) {
        const std::int64_t value = Position();
        if (name.front() >= '0' && name.front() <= '9') {
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                Error("label " + Quote(name) + " starts with a digit but is no number");
                return;
            }
            defined_.Numeric[name].emplace_back(current_, value);
            numericAt_.try_emplace(name, Here());
            return;
        }
        Define(name, value, false);
    }

    void Define(const std::string& name, std::int64_t value, bool redefinable) {
        if (IsRegisterName(name)) {
            Error(Quote(name) + " is a register name, not a symbol");
            return;
        }
        const auto [found, added] = defined_.Values.try_emplace(name, value);
        if (!added) {
            if (!redefinable || !equates_.contains(name) || fixedEquates_.contains(name)) {
                Error("symbol " + Quote(name) + " is already defined (" +
                      PlaceOf(definedAt_.find(name)->second) + ")");
                return;
            }
            found->second = value;
        }
        definedAt_.insert_or_assign(name, Here());
        if (redefinable) {
            equates_.insert(name);
        }
    }

    // Where a statement stands, for a message given at the current one: "on line 3", or
    // "at other.s:3" in another file.
    std::string PlaceOf(const Place& place) const {
        if (place.File == line_.File) {
            return "on line " + std::to_string(place.Line);
        }
        return "at " + std::string(place.File) + ":" + std::to_string(place.Line);
    }

    void Statement(const RoutineStatement& statement) {
        for (const std::string_view label : statement.Labels) {
            DefineLabel(std::string(label));
        }
        if (!statement.AssignedName.empty()) {
            NoteEquate(statement.AssignedName, statement.Operands);
            Define(std::string(statement.AssignedName), EvaluateOrZero(statement.Operands), true);
            return;
        }
        if (statement.Operation.empty()) {
            return;
        }
        if (statement.Operation.front() == '.') {
            Directive(statement);
        } else {
            Instruction(statement);
        }
    }

    // ---- directives

    void Directive(const RoutineStatement& statement) {
        const std::string& name = statement.Operation;
        const std::span<const std::string_view> operands = Operands();
        const DirectiveName* directive = prepared_.Directive;
        if (directive == nullptr || directive->Kind == DirectiveKind::ObjectFileOnly) {
            Error("unknown directive " + Quote(name));
            return;
        }
        switch (directive->Kind) {
            case DirectiveKind::NoEffect:
            case DirectiveKind::ObjectFileOnly:
                return;
            case DirectiveKind::Section:
                if (operands.empty() || operands[0] != ".text") {
                    Error("a routine is one .text section: .section " +
                          Quote(operands.empty() ? "" : operands[0]) + " is not taken");
                }
                return;
            case DirectiveKind::Equate:
                if (operands.size() != 2 || operands[0].empty()) {
                    Error(name + " takes a name and a value");
                    return;
                }
                NoteEquate(operands[0], operands[1]);
                Define(std::string(operands[0]), EvaluateOrZero(operands[1]), true);
                if (directive->DefinedOnce) {
                    fixedEquates_.insert(std::string(operands[0]));
                }
                return;
            case DirectiveKind::Align:
                Align(name, operands);
                return;
            case DirectiveKind::Org:
                Org(operands);
                return;
            case DirectiveKind::At:
                At(operands);
                return;
            case DirectiveKind::Expect:
                Expect(operands);
                return;
            case DirectiveKind::Data:
                Data(operands, directive->Size, name);
                return;
            case DirectiveKind::Strings:
                Strings(operands, directive->ZeroEnded);
                return;
            case DirectiveKind::Space:
                Space(operands, name);
                return;
            case DirectiveKind::Fill:
                Fill(operands);
                return;
            case DirectiveKind::Pool:
                if (!operands.empty()) {
                    Error(".pool takes no operands");
                }
                EmitPool();
                return;
        }
    }

    void Align(const std::string& name, std::span<const std::string_view> operands) {
        if (operands.empty() || operands.size() > 3) {
            Error(name + " takes an alignment, and optionally a fill byte and a limit");
            return;
        }
        const std::int64_t value = EvaluateOrZero(operands[0]);
        std::uint64_t alignment = 0;
        if (name == ".balign") {
            if (value < 1 || value > (1 << 16) || (value & (value - 1)) != 0) {
                Error(".balign " + Quote(operands[0]) + " is no power of two up to 65536");
                return;
            }
            alignment = static_cast<std::uint64_t>(value);
        } else {
            if (value < 0 || value > 16) {
                Error(name + " " + Quote(operands[0]) +
                      " is out of range: it gives a power of two, 0..16");
                return;
            }
            alignment = std::uint64_t{1} << value;
        }
        std::optional<std::uint8_t> fill;
        if (operands.size() >= 2 && !operands[1].empty()) {
            const std::int64_t byte = EvaluateOrZero(operands[1]);
            if (byte < -128 || byte > 255) {
                Error("fill " + Quote(operands[1]) + " does not fit in a byte");
                return;
            }
            fill = static_cast<std::uint8_t>(byte & 0xFF);
        }
        if (operands.size() == 3) {
            Error(name + "'s limit on the padding is not taken: give the alignment alone");
            return;
        }
        largestAlignment_ = std::max(largestAlignment_, alignment);
        Pad(alignment, fill);
    }

    void Org(std::span<const std::string_view> operands) {
        if (operands.size() != 1) {
            Error(".org takes one offset from the start of the routine");
            return;
        }
        usedLabel_ = false;
        std::int64_t offset = EvaluateOrZero(operands[0]);
        // A number is an offset from the start of the section, as GNU as reads it; an
        // expression of labels is an address, of which the origin is the start. A piece that
        // ".at" placed is a section of its own.
        if (usedLabel_) {
            offset -= pieces_.back().Address;
        }
        const std::size_t inPiece = bytes_.size() - pieces_.back().Begin;
        if (offset < static_cast<std::int64_t>(inPiece)) {
            Error(".org " + Quote(operands[0]) + " moves back, to offset " +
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
    std::optional<std::uint32_t> AbsoluteAddress(const std::string& name, std::string_view text) {
        const std::int64_t value = EvaluateOrZero(text);
        if (value < 0 || value >= kAddressSpace) {
            Error(name + " " + Quote(text) + " is no address (0..0xFFFFFFFF)");
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(value);
    }

    void At(std::span<const std::string_view> operands) {
        if (operands.size() != 1) {
            Error(".at takes one address");
            return;
        }
        const auto address = AbsoluteAddress(".at", operands[0]);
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
        pieces_.push_back({*address, bytes_.size(), bytes_.size(), line_.File, line_.Number});
        if (listed_) {
            line.Address = *address;
            line.Begin = bytes_.size();
            listing_.push_back(std::move(line));
        }
    }

    void Expect(std::span<const std::string_view> operands) {
        if (operands.size() != 2) {
            Error(".expect takes an address and the bytes, \"8D80 0009\"");
            return;
        }
        const auto address = AbsoluteAddress(".expect", operands[0]);
        if (!address) {
            return;
        }
        const std::string_view text = operands[1];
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
        expectations_.push_back({*address, std::move(*bytes), line_.File, line_.Number});
    }

    void Data(std::span<const std::string_view> operands, int size, const std::string& name) {
        if (operands.empty()) {
            Error(name + " takes one or more values");
            return;
        }
        const auto [low, high] = DataRangeOf(size);
        bool misaligned = false;
        for (const std::string_view operand : operands) {
            if (size > 1 && Address() % static_cast<std::uint32_t>(size) != 0 && !misaligned) {
                // The processor reads such data only byte by byte: GNU as refuses it too. (The
                // data still takes its room, so that the lines after it stand where written.)
                Error(name + " at " + RoutineHex(Address()) + " is not on a " +
                      std::to_string(size) + "-byte boundary: align it first (.align " +
                      (size == 4 ? "2" : "1") + ")");
                misaligned = true;
            }
            std::int64_t value = layout_ ? 0 : EvaluateOrZero(operand);
            if (value < low || value > high) {
                Error(Quote(operand) + " (" + std::to_string(value) + ") does not fit " + name +
                      " (" + std::to_string(low) + ".." + std::to_string(high) + ")");
                value = 0;
            }
            if (!Room(static_cast<std::uint64_t>(size))) {
                return;
            }
            DataEmitted();
            for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
                Byte(
                    static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> shift) & 0xFF));
            }
        }
    }

    void Strings(std::span<const std::string_view> operands, bool zeroEnded) {
        if (operands.empty()) {
            Error("a string directive takes one or more quoted strings");
            return;
        }
        for (const std::string_view operand : operands) {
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
            bytes_.insert(bytes_.end(), text.begin(), text.end());
        }
    }

    void Space(std::span<const std::string_view> operands, const std::string& name) {
        if (operands.empty() || operands.size() > 2) {
            Error(name + " takes a size and optionally a fill byte");
            return;
        }
        const std::int64_t count = EvaluateOrZero(operands[0]);
        const std::int64_t fill = operands.size() == 2 ? EvaluateOrZero(operands[1]) : 0;
        if (count < 0) {
            Error(name + " " + Quote(operands[0]) + " is negative");
            return;
        }
        if (fill < -128 || fill > 255) {
            Error("fill " + Quote(operands[1]) + " does not fit in a byte");
            return;
        }
        if (count > 0 && Room(static_cast<std::uint64_t>(count))) {
            DataEmitted();
            bytes_.resize(bytes_.size() + static_cast<std::size_t>(count),
                          static_cast<std::uint8_t>(fill & 0xFF));
        }
    }

    void Fill(std::span<const std::string_view> operands) {
        if (operands.empty() || operands.size() > 3) {
            Error(".fill takes a count, and optionally a size (1..8) and a value");
            return;
        }
        const std::int64_t repeat = EvaluateOrZero(operands[0]);
        const std::int64_t size = operands.size() >= 2 ? EvaluateOrZero(operands[1]) : 1;
        const std::int64_t value = operands.size() == 3 ? EvaluateOrZero(operands[2]) : 0;
        if (repeat < 0 || size < 0 || size > 8) {
            Error(".fill needs a count of 0 or more and a size of 0..8");
            return;
        }
        const auto total = static_cast<std::uint64_t>(repeat) * static_cast<std::uint64_t>(size);
        if (total == 0 || !Room(total)) {
            return;
        }
        DataEmitted();
        AppendFill(bytes_, repeat, size, value);
    }

    // ---- instructions

    std::optional<std::string> Operand(std::string_view operand, std::uint32_t pc,
                                       std::optional<std::int64_t>& target) {
        return OperandForEncoder(operand, pc, target,
                                 [this](std::string_view text) { return Evaluate(text); });
    }

    void Instruction(const RoutineStatement& statement) {
        if (!Room(Address() % 2 + 2)) {
            return;
        }
        if (Address() % 2 != 0) {
            Error("an instruction at an odd address, " + RoutineHex(Address()) +
                  ": align it (.align 1)");
            Byte(0);
        }
        const std::uint32_t pc = Address();
        const PreparedStatement& prepared = prepared_;
        const std::span<const std::string_view> operands = Operands();
        std::optional<DelayedBranch> slotOf;
        std::swap(slotOf, delayed_);

        if (prepared.PoolLoad) {
            PoolLoadInstruction(statement, operands, pc, slotOf);
            return;
        }
        if (prepared.FixedCode) {
            // No symbol and no address in it: not PC-relative, and no known target.
            if (slotOf && !CheckSlot(GnuMnemonic(statement.Operation), false, *slotOf)) {
                Word(0);
                return;
            }
            if (prepared.DelayedBranch) {
                delayed_ =
                    DelayedBranch{GnuMnemonic(statement.Operation), Here(), bytes_.size() + 2, 0};
            }
            Word(*prepared.FixedCode);
            return;
        }
        if (layout_) {
            if (prepared.DelayedBranch) {
                delayed_ =
                    DelayedBranch{GnuMnemonic(statement.Operation), Here(), bytes_.size() + 2, 0};
            }
            Word(0);
            return;
        }
        const std::string mnemonic = GnuMnemonic(statement.Operation);
        std::string text = statement.Operation;
        std::optional<std::int64_t> target;
        for (std::size_t i = 0; i < operands.size(); ++i) {
            const auto written = Operand(operands[i], pc, target);
            if (!written) {
                Word(0);
                return;
            }
            text += (i == 0 ? " " : ",") + *written;
        }
        // A target of mov.w or mov.l is the data it loads; mova has nothing else.
        const bool pcRelative =
            mnemonic == "mova" || ((mnemonic == "mov.w" || mnemonic == "mov.l") && target);
        std::uint32_t countedFrom = pc;
        if (slotOf) {
            if (!CheckSlot(mnemonic, pcRelative, *slotOf)) {
                Word(0);
                return;
            }
            if (pcRelative) {
                // In the slot of bra or bsr the load counts from the branch target + 2.
                countedFrom = static_cast<std::uint32_t>(slotOf->Target - 2);
                SetNote(SlotNote(*slotOf));
            }
        }
        const EncodedLine encoded = EncodeLine(text, countedFrom);
        if (encoded.Status != EncodeStatus::Encoded) {
            std::string message =
                encoded.Status == EncodeStatus::Empty ? "no instruction" : encoded.Message;
            if (countedFrom != pc) {
                message = "in the delay slot of " + std::string(slotOf->Mnemonic) +
                          ", which counts from its target + 2 (" +
                          RoutineHex(static_cast<std::uint64_t>(slotOf->Target + 2)) +
                          "): " + message;
            }
            Error(std::move(message));
            Word(0);
            return;
        }
        if (prepared.DelayedBranch) {
            delayed_ = DelayedBranch{mnemonic, Here(), bytes_.size() + 2, target.value_or(0)};
        }
        Word(encoded.Code);
    }

    void SetNote(std::string note) {
        if (listed_) {
            listing_.back().Note = std::move(note);
        }
    }

    std::string SlotNote(const DelayedBranch& branch) const {
        return "in the delay slot of " + branch.Mnemonic + ": PC-relative from its target + 2, " +
               RoutineHex(static_cast<std::uint64_t>(branch.Target + 2));
    }

    // Whether the instruction may stand in the slot of the branch; an error when not.
    bool CheckSlot(const std::string& mnemonic, bool pcRelative, const DelayedBranch& branch) {
        const bool illegal = IsSlotIllegal(mnemonic);
        if (!illegal && !pcRelative) {
            return true;
        }
        const std::string slotOf = " in the delay slot of " + branch.Mnemonic + " (line " +
                                   std::to_string(branch.Where.Line) + ")";
        if (illegal) {
            Error(mnemonic + slotOf +
                  " is a slot-illegal instruction: the processor raises an exception instead of "
                  "running it");
            return false;
        }
        switch (TargetOfDelayedBranch(branch.Mnemonic)) {
            case DelayedBranchTarget::Known:
                return true;
            case DelayedBranchTarget::Conditional:
                Error("PC-relative " + mnemonic + slotOf +
                      ": it counts from the target + 2 when the branch is taken and from its own "
                      "address otherwise; move it before the branch");
                return false;
            case DelayedBranchTarget::Unknown:
                Error("PC-relative " + mnemonic + slotOf +
                      ": it counts from the branch target + 2, which is in a register; move it "
                      "before the branch");
                return false;
        }
        return true;
    }

    void PoolLoadInstruction(const RoutineStatement& statement,
                             std::span<const std::string_view> operands, std::uint32_t pc,
                             const std::optional<DelayedBranch>& slotOf) {
        const int size = statement.Operation == "mov.l" ? 4 : 2;
        const std::string_view expression = TrimStatement(operands[0].substr(1));
        const ExpressionValue value =
            EvaluateExpression(expression, [this](std::string_view name) { return Lookup(name); });
        if (!value.Error.empty() || !value.Known) {
            Error(!value.Error.empty() ? value.Error : "undefined symbol " + Quote(value.Unknown));
            Word(0);
            return;
        }
        const auto [low, high] = PoolRangeOf(size);
        if (value.Value < low || value.Value > high) {
            Error(Quote(operands[0]) + " does not fit " + statement.Operation + " (" +
                  std::to_string(low) + ".." + std::to_string(high) + ")");
            Word(0);
            return;
        }
        if (!IsRegisterName(operands[1])) {
            Error("operand 2 of " + statement.Operation + " must be a register r0..r15, not " +
                  Quote(operands[1]));
            Word(0);
            return;
        }
        std::uint32_t countedFrom = pc;
        if (slotOf) {
            if (!CheckSlot(statement.Operation, true, *slotOf)) {
                Word(0);
                return;
            }
            countedFrom = static_cast<std::uint32_t>(slotOf->Target - 2);
            SetNote(SlotNote(*slotOf));
        }
        const std::int64_t stored =
            size == 4 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(value.Value))
                      : static_cast<std::int64_t>(static_cast<std::uint16_t>(value.Value));
        pool_.Entry(size, stored)
            .Loads.push_back({bytes_.size(), countedFrom, std::string(operands[1]), Here()});
        Word(0);  // encoded when the pool is placed
    }

    void EmitPool() {
        if (pool_.empty()) {
            return;
        }
        if (delayed_) {
            ErrorAt(delayed_->Where, "a literal pool follows delayed branch " + delayed_->Mnemonic +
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
                for (int b = size - 1; b >= 0; --b) {
                    Byte(static_cast<std::uint8_t>(
                        (static_cast<std::uint64_t>(pool_[i].Value) >> (8 * b)) & 0xFF));
                }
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
        const auto [from, reach] = PoolLoadReachOf(constant.Size, load.CountedFrom);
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
            EncodeLine(PoolLoadText(constant.Size, address, load.Register), load.CountedFrom);
        if (encoded.Status != EncodeStatus::Encoded) {
            ErrorAt(load.Where, encoded.Message);
            return;
        }
        bytes_[load.Position] = static_cast<std::uint8_t>(encoded.Code >> 8);
        bytes_[load.Position + 1] = static_cast<std::uint8_t>(encoded.Code & 0xFF);
    }

    const PassLines& lines_;
    // The statements of the line being read, and what is prepared of the one being made.
    std::vector<RoutineStatement> lineStatements_;
    std::vector<std::string_view> operands_;
    PreparedStatement prepared_;
    RoutineSourceLine line_;  // the line being read
    Place first_;             // of the first statement
    Place last_;              // of the last statement read
    std::uint32_t origin_;
    std::size_t maxBytes_;
    const Symbols& previous_;
    bool layout_;
    bool listed_;
    Symbols defined_;
    Names equates_;
    Names fixedEquates_;
    // The statement that gave each symbol its value as it stands.
    std::unordered_map<std::string, Place, NameHash, std::equal_to<>> definedAt_;
    // Where each numeric label is first defined.
    std::map<std::string, Place, std::less<>> numericAt_;
    Names previousEquates_;
    std::unordered_map<std::string, EquateText, NameHash, std::equal_to<>> equateTexts_;
    std::unordered_map<std::string, EquateText, NameHash, std::equal_to<>> previousEquateTexts_;
    static constexpr std::size_t kForwardDepth = 256;
    std::array<std::string_view, kForwardDepth> forwardNames_{};  // the chain being worked out
    std::size_t forwardDepth_ = 0;
    std::size_t current_ = 0;
    bool usedLabel_ = false;
    bool stopped_ = false;
    std::vector<std::uint8_t> bytes_;
    std::vector<RoutineListingLine> listing_;
    std::vector<RoutineError> errors_;
    std::size_t errorsLeftOut_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> gaps_;
    Pool pool_;
    std::vector<RoutinePiece> pieces_;
    std::vector<RoutineExpectation> expectations_;
    std::optional<DelayedBranch> delayed_;
    std::uint64_t largestAlignment_ = 1;

public:
    void SetPreviousEquates(Names equates) { previousEquates_ = std::move(equates); }
    void SetPreviousEquateTexts(
        std::unordered_map<std::string, EquateText, NameHash, std::equal_to<>> texts) {
        previousEquateTexts_ = std::move(texts);
    }
    std::unordered_map<std::string, EquateText, NameHash, std::equal_to<>>& EquateTexts() {
        return equateTexts_;
    }
    const Names& Equates() const { return equates_; }
};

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

AssembledRoutine AssembleRoutine(const std::vector<RoutineSourceLine>& lines, std::uint32_t origin,
                                 std::size_t maxBytes, RoutineListing listing) {
    if (std::optional<AssembledRoutine> routine =
            AssembleInOnePass(lines, origin, maxBytes, listing)) {
        return std::move(*routine);
    }
    return AssembleInPasses(lines, origin, maxBytes, listing);
}

AssembledRoutine AssembleRoutine(std::span<const RoutineSourceText> sources, std::uint32_t origin,
                                 std::size_t maxBytes, RoutineListing listing) {
    if (std::optional<AssembledRoutine> routine =
            AssembleInOnePass(sources, origin, maxBytes, listing)) {
        return std::move(*routine);
    }
    return AssembleInPasses(sources, origin, maxBytes, listing);
}

std::vector<RoutineSourceLine> RoutineSourceLines(std::span<const RoutineSourceText> sources) {
    std::vector<RoutineSourceLine> lines;
    for (const RoutineSourceText& source : sources) {
        lines.reserve(
            lines.size() +
            static_cast<std::size_t>(std::count(source.Text.begin(), source.Text.end(), '\n')) + 1);
        ForEachSourceLine(source.Text, [&](std::string_view text, std::size_t number) {
            lines.push_back({source.File, number, text});
            return true;
        });
    }
    return lines;
}

namespace {

AssembledRoutine RunPasses(const PassLines& lines, std::uint32_t origin, std::size_t maxBytes,
                           RoutineListing listing) {
    const bool listed = listing == RoutineListing::Made;
    // Each pass takes the symbols of the pass before for what is defined further on; the
    // addresses have settled when a pass defines every symbol as the one before did. The first
    // pass only lays the routine out, as nothing is known before it; most routines settle on the
    // second, which makes them. One that settles on the first (it defines no symbol) is made
    // by a pass from the same symbols.
    const std::size_t limit = std::min(maxBytes, MaxRoutineBytes);
    Symbols previous;
    Names previousEquates;
    std::unordered_map<std::string, EquateText, NameHash, std::equal_to<>> previousTexts;
    for (int pass = 1;; ++pass) {
        const bool layout = pass == 1;
        RoutinePass run(lines, origin, limit, previous, layout, listed);
        run.SetPreviousEquates(previousEquates);
        run.SetPreviousEquateTexts(previousTexts);
        run.Run();
        const bool settled = run.Defined() == previous;
        if (settled && layout) {
            RoutinePass made(lines, origin, limit, previous, false, listed);
            made.SetPreviousEquates(std::move(previousEquates));
            made.SetPreviousEquateTexts(std::move(previousTexts));
            made.Run();
            return made.Result();
        }
        if (settled || pass == kMaxPasses) {
            if (!settled) {
                run.ReportUnsettled(previous);
            }
            return run.Result();
        }
        previous = std::move(run.Defined());
        previousEquates = run.Equates();
        previousTexts = std::move(run.EquateTexts());
    }
}

}  // namespace

AssembledRoutine AssembleInPasses(const std::vector<RoutineSourceLine>& lines, std::uint32_t origin,
                                  std::size_t maxBytes, RoutineListing listing) {
    return RunPasses(PassLines(lines), origin, maxBytes, listing);
}

AssembledRoutine AssembleInPasses(std::span<const RoutineSourceText> sources, std::uint32_t origin,
                                  std::size_t maxBytes, RoutineListing listing) {
    return RunPasses(PassLines(sources), origin, maxBytes, listing);
}
