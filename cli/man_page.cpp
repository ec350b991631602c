#include "man_page.h"

#include <vector>

#include "usage_text.h"

namespace {

// How far a body line is indented under its heading. SectionsOf takes this off once; AppendBody
// takes it off again from a block indented further.
constexpr std::size_t kTextIndent = 4;

struct HelpSection {
    std::string_view Heading;
    std::vector<std::string_view> Lines;  // without their first four blanks; blank ones too
};

// A line that starts with anything but a blank opens a section; lines before the first heading are
// dropped. The result holds views into help, whose text must outlive it.
std::vector<HelpSection> SectionsOf(std::string_view help) {
    std::vector<HelpSection> sections;
    while (!help.empty()) {
        const std::size_t end = help.find('\n');
        const std::string_view line = help.substr(0, end);
        // A last line without a newline takes the whole rest: npos + 1 would be 0, and the loop
        // would never end.
        help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
        if (!line.empty() && line.front() != ' ') {
            sections.push_back({line, {}});
        } else if (!sections.empty()) {
            // The min keeps substr from throwing on a line of fewer than four characters, which
            // becomes an empty one.
            sections.back().Lines.push_back(line.substr(std::min(line.size(), kTextIndent)));
        }
    }
    return sections;
}

// Text as roff shows it literally.
std::string Escaped(std::string_view text) {
    std::string out;
    // roff reads a line that starts with a dot or an apostrophe as a request; the zero-width \&
    // before it makes it text.
    if (text.starts_with('.') || text.starts_with('\'')) {
        out = "\\&";
    }
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // A bare "-" may be set as a hyphen, which does not copy as the minus sign of an
            // option.
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

bool Indented(std::string_view line) {
    return line.starts_with(' ');
}

std::string_view Trimmed(std::string_view line) {
    while (line.starts_with(' ')) {
        line.remove_prefix(1);
    }
    return line;
}

// "--pc ADDR   address..." or "0   everything...": a term, two blanks or more, its text.
bool SplitTerm(std::string_view line, std::string_view& term, std::string_view& text) {
    // Prose may hold two blanks too, so a term must also start with a dash or a digit.
    if (line.empty() || Indented(line) ||
        !(line.front() == '-' || (line.front() >= '0' && line.front() <= '9'))) {
        return false;
    }
    const std::size_t gap = line.find("  ");
    if (gap == std::string_view::npos) {
        return false;
    }
    term = line.substr(0, gap);
    text = Trimmed(line.substr(gap));
    return true;
}

// Two states carry over from line to line: inLiteral while an .nf block is open, and inTerm while
// indented lines still belong to the last .TP.
void AppendBody(std::string& page, const HelpSection& section, bool literal) {
    bool inLiteral = false;
    const auto endLiteral = [&] {
        if (inLiteral) {
            page += ".fi\n.RE\n";
            inLiteral = false;
        }
    };
    bool inTerm = false;
    for (const std::string_view line : section.Lines) {
        if (line.empty()) {
            endLiteral();
            inTerm = false;
            page += ".PP\n";
            continue;
        }
        std::string_view term;
        std::string_view text;
        if (!literal && SplitTerm(line, term, text)) {
            endLiteral();
            page += ".TP\n.B " + Escaped(term) + "\n" + Escaped(text) + "\n";
            inTerm = true;
            continue;
        }
        // Tested before the literal case, or the second line of an option's text would open an .nf
        // block.
        if (inTerm && Indented(line)) {
            page += Escaped(Trimmed(line)) + "\n";  // the rest of the term's text
            continue;
        }
        if (literal || Indented(line)) {
            if (!inLiteral) {
                page += ".RS\n.nf\n";
                inLiteral = true;
            }
            page += Escaped(literal ? line : line.substr(kTextIndent)) + "\n";
            continue;
        }
        endLiteral();
        page += Escaped(line) + "\n";
    }
    // Without this a section that ends in a literal block would leave filling off for the next
    // one.
    endLiteral();
}

bool IsLiteralSection(std::string_view heading) {
    return heading == "SYNOPSIS" || heading == "EXAMPLES";
}

}  // namespace

std::string ManPage(std::string_view version) {
    std::string page =
        ".TH KORVANE\\-CLI 1 \"\" \"Korvane " + std::string(version) + "\" \"User Commands\"\n";
    for (const HelpSection& section : SectionsOf(MainHelpText())) {
        page += ".SH " + std::string(section.Heading) + "\n";
        AppendBody(page, section, IsLiteralSection(section.Heading));
    }
    for (const auto& [command, help] :
         {std::pair{"ENCODE", EncodeHelpText()}, std::pair{"DECODE", DecodeHelpText()},
          std::pair{"FIND", FindHelpText()}, std::pair{"ASM", AsmHelpText()},
          std::pair{"PATCH", PatchHelpText()}}) {
        page += std::string(".SH \"COMMAND ") + command + "\"\n";
        for (const HelpSection& section : SectionsOf(help)) {
            if (section.Heading == "NAME") {
                continue;  // the general NAME says it
            }
            page += ".SS " + std::string(section.Heading) + "\n";
            AppendBody(page, section, IsLiteralSection(section.Heading));
        }
    }
    // The lines of --version after the first, one under the other as that prints them.
    page += ".SH COPYRIGHT\n";
    for (std::string_view lines = CopyrightText(); !lines.empty();) {
        const std::size_t end = lines.find('\n');
        page += Escaped(lines.substr(0, end)) + "\n";
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        if (!lines.empty()) {
            // roff would fill the lines into one paragraph; the last needs no break after it.
            page += ".br\n";
        }
    }
    page +=
        ".SH \"SEE ALSO\"\n.BR korvane (1),\n.BR sh\\-elf\\-as (1),\n"
        ".BR sh\\-elf\\-objdump (1)\n";
    return page;
}
