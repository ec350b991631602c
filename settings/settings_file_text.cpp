#include "settings_file_text.h"

#include <cstdint>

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
    std::size_t equals = std::string_view::npos;
};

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
    if (at < text.size() && text[at] == ';') {
        while (at < text.size() && !IsLineBreak(text[at])) {
            ++at;
        }
    }
    return line;
}

}  // namespace

bool IsPlainWord(std::string_view text) {
    return !text.empty() && text.find_first_not_of(
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                "abcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos;
}

std::map<SettingKey, std::optional<std::string>> ReadSettingsText(std::string_view text) {
    if (text.starts_with(kUtf8ByteOrderMark)) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    std::map<SettingKey, std::optional<std::string>> values;
    std::string section;
    std::size_t at = 0;
    while (at < text.size()) {
        const Line line = NextLine(text, at);
        if (line.text.starts_with('[')) {
            const std::size_t close = line.text.find(']');
            section =
                Trimmed(line.text.substr(1, close == std::string_view::npos ? close : close - 1));
        } else if (line.equals != std::string_view::npos) {
            std::string name(Trimmed(line.text.substr(0, line.equals)));
            values[{section, std::move(name)}] =
                ValueReader(line.text.substr(line.equals + 1)).Read();
        }
    }
    return values;
}

std::string WriteSettingsText(const std::map<SettingKey, std::string>& values) {
    std::string text;
    const std::string* section = nullptr;
    for (const auto& [key, value] : values) {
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
