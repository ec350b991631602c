#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "gnu_tools.h"

// What the korvane-cli tests share: the program under test, and the text of a run.
namespace cli_process {

struct CliRun {
    std::string out;
    std::string err;
    int status = -1;
};

std::string ReadAll(const gnu_tools::fs::path& path);

// The text in single quotes, as bash reads it back unchanged.
std::string ShellQuoted(const std::string& text);

// The program under test; KORVANE_CLI in the environment runs another build of it (an older
// one, to see a case fail).
std::string Program();

// The text with each placeholder ("{dir}", ...) replaced by its path, and "{cli}" by the program.
std::string WithPlaceholders(
    std::string text,
    std::initializer_list<std::pair<std::string_view, gnu_tools::fs::path>> paths);

// Runs a shell command with its standard output and error sent to files in folder: what it
// printed and its exit status (-1 where it did not exit).
CliRun RunRedirected(const std::string& command, const gnu_tools::fs::path& folder);

// Runs commandLine as a bash script in folder, standard input from /dev/null unless the line
// says otherwise.
CliRun RunBashScript(const std::string& commandLine, const gnu_tools::fs::path& folder);

// A bash command line run as a user's shell runs it, and what it must print and return.
struct ShellCase {
    const char* name;
    const char* commandLine;
    const char* out;
    const char* err;
    int status;
};

inline void PrintTo(const ShellCase& c, std::ostream* os) {
    *os << c.name;
}

// korvane-cli's listing of an image beside objdump's (sh-elf-objdump -D) of the same image:
// the lines whose address or text differ, or whose remark outside a delay slot gives another
// value than objdump's "!" remark (objdump counts a load in a delay slot from its own address,
// as if no branch stood before it); the first ten of them described in failures.
struct ListingComparison {
    std::size_t lines = 0;
    std::size_t remarks = 0;  // the values compared
    int mismatches = 0;
    std::string failures;
};
ListingComparison CompareWithObjdump(const gnu_tools::fs::path& ours,
                                     const gnu_tools::fs::path& objdumps);

// The bytes of the tests' binary file: bt.s, nop, a word that is no instruction.
inline const std::string kCode("\x8D\x80\x00\x09\xFF\xFF", 6);

}  // namespace cli_process
