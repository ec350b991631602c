#include "settings_file_text.h"

#include <cstdint>
#include <vector>

#include "hex_digits.h"
#include "setting_text.h"

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (IsBlank(text.front()) || IsLineBreak(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (IsBlank(text.back()) || IsLineBreak(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// A character given by its number in an escape, as UTF-8.
void AppendCodeUnit(std::string& out, std::uint16_t unit) {
    // One byte below 0x80, two below 0x800, three above. 0xE9 takes the second branch: 0xC0 | 3
    // and 0x80 | 0x29 give the bytes C3 A9.
    if (unit < 0x80) {
        out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

// Returns 0 for a character that is no simple escape, and ReadEscape then tries numbers and line
// breaks. \0 goes that way too, as an octal number.
char SimpleEscape(char c) {
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case '"':
        case '?':
        case '\'':
        case '\\':
            return c;
        default:
            return 0;
    }
}

// Decodes the value part of a line (everything after its "=").
class ValueReader {
public:
    explicit ValueReader(std::string_view raw) : raw_(raw) {}

    // Quotes may open and close anywhere in the value, so a"b"c reads as abc. A comma outside them
    // makes the whole value a list, whatever follows it.
    std::optional<std::string> Read() {
        SkipBlanks();
        while (at_ < raw_.size()) {
            const char c = raw_[at_];
            if (c == '\\') {
                ++at_;
                ReadEscape();
            } else if (c == '"') {
                ++at_;
                quoted_ = true;
                inQuotes_ = !inQuotes_;
                // Blanks right after a closing quote are dropped: "a" b reads as ab.
                if (!inQuotes_) {
                    SkipBlanks();
                }
            } else if (c == ',' && !inQuotes_) {
                ++at_;
                isList_ = true;
                out_.clear();
                keep_ = 0;
                quoted_ = false;
                SkipBlanks();
            } else {
                out_.push_back(c);
                ++at_;
            }
        }
        // With the escape \t after a 1 and then a blank, keep_ is 2, so the blank is cut and the
        // decoded tab stays. Once a quote has been seen, nothing is cut.
        if (!quoted_) {
            while (out_.size() > keep_ && IsBlank(out_.back())) {
                out_.pop_back();
            }
        }
        if (isList_) {
            return std::nullopt;
        }
        return Unwrapped(out_);
    }

private:
    void SkipBlanks() {
        while (at_ < raw_.size() && IsBlank(raw_[at_])) {
            ++at_;
        }
        keep_ = out_.size();
    }

    // Expects at_ just past the backslash. A backslash that ends the value adds nothing.
    void ReadEscape() {
        if (at_ >= raw_.size()) {
            return;
        }
        const char c = raw_[at_++];
        if (const char simple = SimpleEscape(c); simple != 0) {
            out_.push_back(simple);
        } else if (c == 'x' || (c >= '0' && c <= '7')) {
            const int base = c == 'x' ? 16 : 8;
            std::uint16_t unit = c == 'x' ? 0 : static_cast<std::uint16_t>(c - '0');
            bool digits = c != 'x';
            // Takes as many digits as follow: \x41 goes from 0 to 4 to 4 * 16 + 1 = 65, the letter
            // A. Only the low 16 bits of a longer number are kept, so \x10041 gives A as well.
            for (int d = 0; at_ < raw_.size() && (d = DigitValue(raw_[at_], base)) >= 0; ++at_) {
                unit = static_cast<std::uint16_t>(unit * base + d);
                digits = true;
            }
            if (digits) {
                AppendCodeUnit(out_, unit);
            }
        } else if (IsLineBreak(c)) {
            // A line continued on the next: "\r\n" and "\n\r" count as one break.
            if (at_ < raw_.size() && IsLineBreak(raw_[at_]) && raw_[at_] != c) {
                ++at_;
            }
        }
        // Any other escaped character is dropped. Blanks before an escape stay in the value.
        keep_ = out_.size();
    }

    // Works on the decoded text. @String(abc) gives abc, and a doubled @ at the start stands for
    // one, so @@String(abc) gives the literal text @String(abc).
    static std::string Unwrapped(std::string_view text) {
        constexpr std::string_view kStringForm = "@String(";
        if (text.starts_with(kStringForm) && text.ends_with(')')) {
            text = text.substr(kStringForm.size(), text.size() - kStringForm.size() - 1);
        } else if (text.starts_with("@@")) {
            text.remove_prefix(1);
        }
        return std::string(text);
    }

    std::string_view raw_;
    std::size_t at_ = 0;
    std::string out_;
    std::size_t keep_ = 0;  // trailing blanks are cut back to here at most
    bool inQuotes_ = false;
    bool quoted_ = false;
    bool isList_ = false;
};

// One logical line: it ends at a line break or ";" outside double quotes; a backslash
// escapes the character after it, a line break included.
struct Line {
    std::string_view text;
    // Offset within text of the first "=" outside quotes; npos when there is none.
    std::size_t equals = std::string_view::npos;
};

// Leaves at on the line break that ended the line, or at the end of the text; the next call skips
// that break and any blank lines. Every call moves at forward while text is left, which is what
// lets ForEachLine finish.
Line NextLine(std::string_view text, std::size_t& at) {
    while (at < text.size() && (IsBlank(text[at]) || IsLineBreak(text[at]))) {
        ++at;
    }
    const std::size_t start = at;
    Line line;
    bool inQuotes = false;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\\') {
            // Passing both characters at once keeps an escaped quote from toggling inQuotes and an
            // escaped break from ending the line. The minimum keeps a final backslash from
            // carrying at beyond the text.
            at = std::min(at + 2, text.size());
            continue;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes && (IsLineBreak(c) || c == ';')) {
            break;
        } else if (c == '=' && !inQuotes && line.equals == std::string_view::npos) {
            line.equals = at - start;
        }
        ++at;
    }
    line.text = text.substr(start, at - start);
    // The comment stays out of line.text. Quotes and backslashes in it have no meaning, so it ends
    // at the first line break.
    if (at < text.size() && text[at] == ';') {
        while (at < text.size() && !IsLineBreak(text[at])) {
            ++at;
        }
    }
    return line;
}

// Every logical line of an ini text, in order, with the section it belongs to: a header line
// starts the section it names.
struct ScannedLine {
    Line line;
    std::size_t start = 0;  // where the line's text starts
    std::size_t end = 0;    // where the line ends, a comment after it included: at its line break
    std::string_view section;
    bool header = false;
};

// Lines before the first header get an empty section name. The section passed to visit is a view
// of the local string here, so a visitor that keeps a ScannedLine must not read its section after
// the visit.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    std::string section;
    std::size_t at = 0;
    while (at < text.size()) {
        ScannedLine scanned;
        scanned.line = NextLine(text, at);
        scanned.start = static_cast<std::size_t>(scanned.line.text.data() - text.data());
        scanned.end = at;
        if (scanned.line.text.starts_with('[')) {
            // In [Settings] the bracket is found at 9, so 8 characters are taken from position 1.
            // Without a closing bracket the rest of the line is the name.
            const std::size_t close = scanned.line.text.find(']');
            section = Trimmed(
                scanned.line.text.substr(1, close == std::string_view::npos ? close : close - 1));
            scanned.header = true;
        }
        scanned.section = section;
        visit(scanned);
    }
}

std::string_view NameOf(const Line& line) {
    return Trimmed(line.text.substr(0, line.equals));
}

// A header such as [a=b] has an equals position too, so both tests are needed.
bool IsEntry(const ScannedLine& scanned) {
    return !scanned.header && scanned.line.equals != std::string_view::npos;
}

// The line break the text uses: that of its first line feed, else a lone carriage return.
std::string LineBreakOf(std::string_view text) {
    const std::size_t feed = text.find('\n');
    if (feed != std::string_view::npos) {
        return feed > 0 && text[feed - 1] == '\r' ? "\r\n" : "\n";
    }
    return text.find('\r') != std::string_view::npos ? "\r" : "\n";
}

enum class Replacement { Replaced, NoLine, Damaged };

// Puts value in place of the value on the last line that holds key. A value whose text runs
// over a line break (an unclosed quote swallows the lines after it) is Damaged: what it swallowed
// would go with it.
Replacement ReplaceValue(std::string& text, const SettingKey& key, std::string_view value) {
    std::optional<ScannedLine> last;
    ForEachLine(text, [&](const ScannedLine& scanned) {
        if (IsEntry(scanned) && scanned.section == key.section &&
            NameOf(scanned.line) == key.name) {
            last = scanned;
        }
    });
    if (!last) {
        return Replacement::NoLine;
    }
    std::string_view old = last->line.text.substr(last->line.equals + 1);
    std::size_t from = last->start + last->line.equals + 1;
    while (!old.empty() && IsBlank(old.front())) {
        old.remove_prefix(1);
        ++from;
    }
    while (!old.empty() && (IsBlank(old.back()) || IsLineBreak(old.back()))) {
        old.remove_suffix(1);
    }
    if (old.find_first_of("\r\n") != std::string_view::npos) {
        return Replacement::Damaged;
    }
    text.replace(from, old.size(), value);
    return Replacement::Replaced;
}

// Adds a line for key after the last line of its section, or the section at the end.
void AddValue(std::string& text, const SettingKey& key, std::string_view value,
              const std::string& lineBreak) {
    const std::string entry = key.name + "=" + std::string(value);
    std::optional<std::size_t> after;
    // Headers count as well, so a section without entries gets its first one right below its
    // header.
    ForEachLine(text, [&](const ScannedLine& scanned) {
        if (scanned.section == key.section && (scanned.header || IsEntry(scanned))) {
            after = scanned.end;
        }
    });
    // The section's last line ends the text without a break, so the break has to come before the
    // entry.
    if (after && *after == text.size()) {
        text += lineBreak + entry;
        return;
    }
    if (after) {
        // A scanned line ends at a break or at the end of the text, so a break stands here. "\r\n"
        // is passed as a pair, or the entry would land between its two halves.
        std::size_t at = *after;
        at += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
        text.insert(at, entry + lineBreak);
        return;
    }
    if (!text.empty()) {
        if (!IsLineBreak(text.back())) {
            text += lineBreak;
        }
        // "a=1\n" has a 1 before its last break and gets another break; "a=1\n\n" already ends in
        // a blank line and gets none.
        const std::size_t lastBreak = text.ends_with("\r\n") ? 2 : 1;
        if (text.size() > lastBreak && !IsLineBreak(text[text.size() - lastBreak - 1])) {
            text += lineBreak;  // a blank line before the new section
        }
    }
    text += "[" + key.section + "]" + lineBreak + entry + lineBreak;
}

}  // namespace

bool IsPlainWord(std::string_view text) {
    return !text.empty() && text.find_first_not_of(
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                "abcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
}

std::map<SettingKey, std::optional<std::string>> ReadSettingsText(std::string_view text) {
    // Left in place, the mark would stand before a "[" on the first line, and that header would go
    // unrecognised.
    if (text.starts_with(kUtf8ByteOrderMark)) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    std::map<SettingKey, std::optional<std::string>> values;
    ForEachLine(text, [&values](const ScannedLine& scanned) {
        if (IsEntry(scanned)) {
            // Assignment lets a later line win even when it holds a list: its std::nullopt then
            // hides an earlier text.
            values[{std::string(scanned.section), std::string(NameOf(scanned.line))}] =
                ValueReader(scanned.line.text.substr(scanned.line.equals + 1)).Read();
        }
    });
    return values;
}

std::optional<std::string> EditSettingsText(std::string_view text,
                                            const std::map<SettingKey, std::string>& values) {
    const bool marked = text.starts_with(kUtf8ByteOrderMark);
    std::string edited(text.substr(marked ? kUtf8ByteOrderMark.size() : 0));
    const std::string lineBreak = LineBreakOf(edited);
    std::vector<const std::pair<const SettingKey, std::string>*> added;
    for (const auto& value : values) {
        const Replacement replaced = ReplaceValue(edited, value.first, value.second);
        if (replaced == Replacement::Damaged) {
            return std::nullopt;
        }
        if (replaced == Replacement::NoLine) {
            added.push_back(&value);
        }
    }
    for (const auto* value : added) {
        AddValue(edited, value->first, value->second, lineBreak);
    }
    if (marked) {
        edited.insert(0, kUtf8ByteOrderMark);
    }

    // The edit must read back as the old text with these values set, and as nothing else.
    std::map<SettingKey, std::optional<std::string>> expected = ReadSettingsText(text);
    for (const auto& [key, value] : values) {
        expected[key] = value;
    }
    if (ReadSettingsText(edited) != expected) {
        return std::nullopt;
    }
    return edited;
}

std::string WriteSettingsText(const std::map<SettingKey, std::string>& values) {
    std::string text;
    const std::string* section = nullptr;
    for (const auto& [key, value] : values) {
        // The map is sorted by section before name, so the entries of a section are adjacent and
        // one header serves them all.
        if (section == nullptr || *section != key.section) {
            if (section != nullptr) {
                text += '\n';
            }
            section = &key.section;
            text.append("[").append(key.section).append("]\n");
        }
        text.append(key.name).append("=").append(value).append("\n");
    }
    return text;
}
