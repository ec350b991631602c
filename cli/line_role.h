#pragma once

#include <string>
#include <string_view>

// What a line of a source file is, where encode reads instructions only: labels and
// directives (other than .word) are told apart from instructions, so that they are refused for
// what they are and never shift the addresses of the lines after them unnoticed.

enum class LineRole {
    Instruction,             // or anything else encode reads as one, and refuses when it is none
    Label,                   // "loop:" alone: it takes no room
    LabelBeforeInstruction,  // "loop: nop": the instruction takes its 2 bytes
    SymbolDirective,         // ".global _start": says something of a name, takes no room
    Directive,               // ".align 4", ".long 1": takes room that encode cannot know
};

struct ClassifiedLine {
    LineRole Role = LineRole::Instruction;
    std::string_view Word;  // the label or directive, as written
};

ClassifiedLine ClassifyLine(std::string_view line);

// Why encode refuses a line of that role.
std::string LineRoleMessage(const ClassifiedLine& line);
