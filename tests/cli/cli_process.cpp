/*
 * Runs a program through the shell, captures what it printed, and compares listings on disk.
 * RunBashScript writes a script and hands it to RunRedirected, which sends both output streams to
 * files in the caller's folder and reads them back with ReadAll. Those files have fixed names, so
 * a second run in the same folder overwrites the first one's. CompareWithObjdump stands apart from
 * this path and works on two listings already written.
 */
#include "cli_process.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace cli_process {

// A file that cannot be opened gives an empty text, not an error.
std::string ReadAll(const gnu_tools::fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellQuoted(const std::string& text) {
    // A single quote inside the text closes the quoting, adds an escaped quote and reopens it:
    // it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string Program() {
    const char* other = std::getenv("KORVANE_CLI");
    return other != nullptr && *other != '\0' ? other : KORVANE_CLI;
}

std::string WithPlaceholders(
    std::string text,
    std::initializer_list<std::pair<std::string_view, gnu_tools::fs::path>> paths) {
    // The search restarts at the beginning of the text after each replacement, so a path must not
    // contain its own placeholder.
    const auto fill = [&text](std::string_view name, const gnu_tools::fs::path& path) {
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name)) {
            text.replace(at, name.size(), path.string());
        }
    };
    for (const auto& [name, path] : paths) {
        fill(name, path);
    }
    fill("{cli}", Program());
    return text;
}

CliRun RunRedirected(const std::string& command, const gnu_tools::fs::path& folder) {
    const gnu_tools::fs::path out = folder / "out.txt";
    const gnu_tools::fs::path err = folder / "err.txt";
    // The redirections bind to the last command in the string, so callers pass one simple command;
    // pipelines go through RunBashScript.
    const std::string redirected =
        command + " > " + gnu_tools::Quoted(out) + " 2> " + gnu_tools::Quoted(err);
    const int status = std::system(redirected.c_str());
    CliRun run;
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

CliRun RunBashScript(const std::string& commandLine, const gnu_tools::fs::path& folder) {
    const gnu_tools::fs::path script = folder / "run.sh";
    std::ofstream(script, std::ios::binary) << commandLine << "\n";
    return RunRedirected("bash " + gnu_tools::Quoted(script) + " < /dev/null", folder);
}

ListingComparison CompareWithObjdump(const gnu_tools::fs::path& ours,
                                     const gnu_tools::fs::path& objdumps) {
    const auto listing = gnu_tools::ReadListing(objdumps);
    ListingComparison comparison;
    std::ifstream in(ours);
    std::string line;
    // Only our lines drive the comparison, so a word missing from ours shows in the line count,
    // which callers check.
    while (std::getline(in, line)) {
        ++comparison.lines;
        // Address, code, text and a remark, split at the TABs.
        std::istringstream columns(line);
        std::string column;
        std::string address;
        std::string text;
        std::string remark;
        for (int i = 0; std::getline(columns, column, '\t'); ++i) {
            (i == 0 ? address : i == 2 ? text : i == 3 ? remark : column) = column;
        }
        // stoul stops at the colon after the address, and throws on a line that starts with no hex
        // number, such as "----".
        const auto theirs =
            listing.find(static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)));
        const bool inSlot = remark.find("delay slot") != std::string::npos;
        // objdump writes the value in as few digits as it can, korvane-cli in all of them.
        std::string theirRemark;
        if (theirs != listing.end() && !theirs->second.remark.empty()) {
            const std::string& digits = theirs->second.remark;
            // A word load shows four digits, the rest eight: objdump's 1234 becomes "! 0x1234"
            // after mov.w and "! 0x00001234" otherwise. The min keeps the padding from wrapping
            // when there are more digits than the width.
            const std::size_t width = text.starts_with("mov.w") ? 4 : 8;
            theirRemark =
                "! 0x" + std::string(width - std::min(width, digits.size()), '0') + digits;
        }
        comparison.remarks += !inSlot && !remark.empty() ? 1 : 0;
        if (theirs == listing.end() || theirs->second.text != text ||
            (!inSlot && remark != theirRemark)) {
            if (++comparison.mismatches <= 10) {
                comparison.failures +=
                    line + " / objdump: " +
                    (theirs == listing.end() ? std::string("none")
                                             : theirs->second.text + " " + theirRemark) +
                    "\n";
            }
        }
    }
    return comparison;
}

}  // namespace cli_process
