#include "cli_process.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cli_process {

std::string ReadAll(const gnu_tools::fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ShellQuoted(const std::string& text) {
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

}  // namespace cli_process
