#include "routine_build.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string_view>

#include "listing_notes.h"
#include "routine_output.h"
#include "routine_spans.h"
#include "source_lines.h"

namespace {

// A row shows this many code words; a line that makes more says how many bytes it makes.
constexpr std::size_t kShownWords = 4;

bool PointsInto(std::string_view part, const std::string& text) {
    const std::less<const char*> before;
    return !before(part.data(), text.data()) && before(part.data(), text.data() + text.size());
}

// Which lines hold instructions alone, so that their words are code that a note may speak of;
// a line with data (".long") holds words that only look like code.
std::vector<bool> InstructionLines(const std::string& text, std::size_t& lineCount) {
    std::vector<bool> lines;
    std::vector<RoutineSpan> spans;
    ForEachSourceLine(text, [&](std::string_view line, std::size_t) {
        spans.clear();
        AppendRoutineLineSpans(line, spans);
        const auto has = [&](RoutineSpanRole role) {
            return std::any_of(spans.begin(), spans.end(),
                               [role](const RoutineSpan& span) { return span.Role == role; });
        };
        lines.push_back(has(RoutineSpanRole::Mnemonic) && !has(RoutineSpanRole::Directive));
        return true;
    });
    lineCount = lines.size();
    return lines;
}

std::string AddressDigits(std::uint32_t address) {
    return AddressText(address).substr(2);
}

// The words of bytes[begin, end), the first at address: the first kShownWords of them.
std::string ShownWords(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end,
                       std::uint32_t address) {
    const std::size_t shown = 2 * kShownWords - address % 2;
    std::string words;
    AppendCodeWords(words, bytes, begin, std::min(end, begin + shown), address);
    if (end - begin > shown) {
        words += " \xE2\x80\xA6 (" + std::to_string(end - begin) + " bytes)";
    }
    return words;
}

// A row's bytes while the listing is read: where they start and end in the routine's bytes.
struct RowBytes {
    std::uint32_t Address = 0;
    std::size_t Begin = 0;
    std::size_t End = 0;
    bool Listed = false;
    bool Instructions = false;
};

class RowMaker {
public:
    explicit RowMaker(RoutineBuild& build) : build_(build), routine_(build.Routine) {}

    void Make() {
        std::size_t lineCount = 0;
        const std::vector<bool> instructionLines = InstructionLines(build_.Text, lineCount);
        // A text that ends with a line end has an empty line after it, as the editor shows.
        const std::size_t shownLines =
            lineCount +
            (!build_.Text.empty() && (build_.Text.back() == '\n' || build_.Text.back() == '\r')
                 ? 1
                 : 0);
        rows_.assign(lineCount, {});
        build_.Rows.assign(shownLines, {});
        for (const RoutineListingLine& line : routine_.Listing) {
            if (line.Line == 0 || line.Line > lineCount) {
                continue;
            }
            const std::size_t index = line.Line - 1;
            if (!PointsInto(line.Text, build_.Text) && !line.Text.empty()) {
                Added(line, index);
                continue;
            }
            RowBytes& row = rows_[index];
            if (!row.Listed) {
                row = {line.Address, line.Begin, line.End, true, instructionLines[index]};
            } else {
                row.End = std::max(row.End, line.End);
            }
            if (!line.Note.empty() && build_.Rows[index].Note.empty()) {
                build_.Rows[index].Note = line.Note;
            }
        }
        MarkCode();
        for (std::size_t index = 0; index < lineCount; ++index) {
            if (rows_[index].Listed &&
                std::find(pooled_.begin(), pooled_.end(), index) == pooled_.end()) {
                Fill(build_.Rows[index], rows_[index]);
            }
        }
        build_.Rows.insert(build_.Rows.end(), after_.begin(), after_.end());
        for (const RoutineError& error : routine_.Errors) {
            if (error.Line == 0 || error.Line > lineCount) {
                continue;
            }
            ListingRow& row = build_.Rows[error.Line - 1];
            if (!row.Refused) {
                row.Refused = true;
                row.Words.clear();
                row.Note = error.Message;
            }
        }
    }

private:
    // A line the assembler added, a literal pool: beside the line it is named for where that
    // line makes no bytes of its own (an ".at" that ends the piece before it), else after the
    // source's last line.
    void Added(const RoutineListingLine& line, std::size_t index) {
        ListingRow row;
        row.Address = AddressDigits(line.Address);
        row.Words = ShownWords(routine_.Bytes, line.Begin, line.End, line.Address);
        row.Note = std::string(line.Text);
        ListingRow& beside = build_.Rows[index];
        if (beside.Empty() && rows_[index].Begin == rows_[index].End) {
            beside = std::move(row);
            pooled_.push_back(index);
        } else {
            after_.push_back(std::move(row));
        }
    }

    void MarkCode() {
        code_.assign(routine_.Bytes.size(), false);
        for (const RowBytes& row : rows_) {
            if (row.Instructions) {
                std::fill(code_.begin() + static_cast<std::ptrdiff_t>(row.Begin),
                          code_.begin() + static_cast<std::ptrdiff_t>(row.End), true);
            }
        }
    }

    const RoutinePiece* PieceOf(std::size_t at) const {
        for (const RoutinePiece& piece : routine_.Pieces) {
            if (at >= piece.Begin && at < piece.End) {
                return &piece;
            }
        }
        return nullptr;
    }

    void Fill(ListingRow& shown, const RowBytes& row) {
        shown.Address = AddressDigits(row.Address);
        if (row.End == row.Begin) {
            return;
        }
        shown.Words = ShownWords(routine_.Bytes, row.Begin, row.End, row.Address);
        if (!row.Instructions || row.Address % 2 != 0) {
            return;
        }
        std::string notes;
        for (std::size_t at = row.Begin; at + 1 < row.End; at += 2) {
            const std::string note =
                WordNote(at, row.Address + static_cast<std::uint32_t>(at - row.Begin));
            if (!note.empty()) {
                notes += notes.empty() ? note : "; " + note;
            }
        }
        if (!notes.empty()) {
            shown.Note = std::move(notes);
        }
    }

    // What a listing of the image says of the word at Bytes[at], which stands at pc.
    std::string WordNote(std::size_t at, std::uint32_t pc) const {
        const RoutinePiece* piece = PieceOf(at);
        if (piece == nullptr) {
            return {};
        }
        const std::vector<std::uint8_t>& bytes = routine_.Bytes;
        const auto word = static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
        std::optional<std::uint16_t> before;
        if (at >= piece->Begin + 2 && code_[at - 2]) {
            before = static_cast<std::uint16_t>(bytes[at - 2] << 8 | bytes[at - 1]);
        }
        const ImageWindow image{bytes.data() + piece->Begin, piece->End - piece->Begin,
                                piece->Address};
        std::array<char, ListingNoteMaxLength> buffer{};
        std::string_view note(buffer.data(),
                              WriteListingNote(buffer.data(), word, pc, before, image));
        while (!note.empty() && (note.front() == '!' || note.front() == ' ')) {
            note.remove_prefix(1);
        }
        return std::string(note);
    }

    RoutineBuild& build_;
    const AssembledRoutine& routine_;
    std::vector<RowBytes> rows_;
    std::vector<bool> code_;
    std::vector<std::size_t> pooled_;  // rows that show a pool in place of their own bytes
    std::vector<ListingRow> after_;
};

}  // namespace

std::string ListingRow::Text() const {
    std::string text = Address;
    for (const std::string* part : {&Words, &Note}) {
        if (!part->empty()) {
            text += text.empty() ? "" : "  ";
            text += part == &Note && !Refused ? "! " + Note : *part;
        }
    }
    return text;
}

std::shared_ptr<const RoutineBuild> BuildRoutine(std::string name, std::string text,
                                                 std::uint32_t origin, std::uint64_t generation) {
    auto build = std::make_shared<RoutineBuild>();
    build->Name = std::move(name);
    build->Text = std::move(text);
    build->Origin = origin;
    build->Generation = generation;
    const RoutineSourceText source{build->Name, build->Text, false};
    build->Routine = AssembleRoutine(std::span(&source, 1), origin);
    for (const RoutineError& error : build->Routine.Errors) {
        std::string where = build->Name;
        if (error.Line != 0) {
            where += ":" + std::to_string(error.Line);
        }
        build->Problems.push_back({error.Line, where + ": " + error.Message});
    }
    RowMaker(*build).Make();
    return build;
}
