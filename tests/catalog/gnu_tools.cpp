/*
 * Looks up the SH cross tools, drives them through the shell, and turns the files they leave into
 * values a test can compare. The paths from FindGnuLinker go into GnuFlatImage, which assembles,
 * links and extracts one source inside a folder the caller supplies. ReadListing works from a
 * disassembler's text to a map by address, with OneBlank evening out the column padding. A missing
 * tool or a failing tool run comes back as an empty optional.
 */
#include "gnu_tools.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace gnu_tools {

std::optional<fs::path> FindOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
#ifdef _WIN32
    constexpr char kSeparator = ';';
    const std::string fileName = std::string(name) + ".exe";
#else
    constexpr char kSeparator = ':';
    const std::string fileName(name);
#endif
    std::istringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, kSeparator)) {
        // A POSIX shell reads an empty PATH entry as the current directory; here "a::b" searches a
        // and b only.
        if (dir.empty()) {
            continue;
        }
        std::error_code error;
        const fs::path candidate = fs::path(dir) / fileName;
        // With the error_code overload a folder that can't be read counts as no match and the
        // search goes on, where the other overload would throw.
        if (fs::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

ScratchDir::ScratchDir(std::string_view label) {
    std::random_device seed;
    // The random number makes it unlikely that two runs with the same label share, and then
    // delete, one folder.
    path_ = fs::temp_directory_path() /
            ("korvane-" + std::string(label) + "-" + std::to_string(seed()));
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // An exception leaving a destructor ends the program, so a failed removal is dropped and the
    // folder stays behind.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool WriteBigEndian(const fs::path& file, const std::vector<std::uint16_t>& words) {
    std::string bytes;
    bytes.reserve(2 * words.size());
    for (const std::uint16_t word : words) {
        // Shifting puts the high byte first whatever the host's byte order: 0x8D80 becomes 8D 80.
        bytes.push_back(static_cast<char>(word >> 8));
        bytes.push_back(static_cast<char>(word & 0xFF));
    }
    // Text mode on Windows would write each 0A byte as 0D 0A and move all the code after it.
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

int Run(const std::string& command) {
    // On POSIX std::system gives a wait status, in which exit code 1 reads as 256, so compare the
    // result with 0 only.
    return std::system(command.c_str());
}

std::optional<GnuLinker> FindGnuLinker() {
    const auto as = FindOnPath("sh-elf-as");
    const auto ld = FindOnPath("sh-elf-ld");
    const auto objcopy = FindOnPath("sh-elf-objcopy");
    if (!as || !ld || !objcopy) {
        return std::nullopt;
    }
    return GnuLinker{*as, *ld, *objcopy};
}

std::optional<std::string> GnuFlatImage(const GnuLinker& tools, const fs::path& source,
                                        const std::string& origin, const fs::path& folder) {
    const fs::path object = folder / "gnu.o";
    const fs::path linked = folder / "gnu.elf";
    const fs::path image = folder / "gnu.bin";
    // Each tool reads the file the one before it wrote, and || stops at the first non-zero status,
    // so no step runs on the output of a failed one.
    if (Run(Quoted(tools.as) + " --isa=sh2 --big -o " + Quoted(object) + " " + Quoted(source)) !=
            0 ||
        Run(Quoted(tools.ld) + " -e 0 -Ttext=" + origin + " -o " + Quoted(linked) + " " +
            Quoted(object)) != 0 ||
        Run(Quoted(tools.objcopy) + " -O binary -j .text " + Quoted(linked) + " " +
            Quoted(image)) != 0) {
        return std::nullopt;
    }
    std::ifstream in(image, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string OneBlank(std::string_view text) {
    std::string result;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            // The blank is only noted here and written before the next other character, so blanks
            // at the end are never written; with nothing in the result yet, leading ones are not
            // even noted.
            blank = !result.empty();
            continue;
        }
        if (blank) {
            result.push_back(' ');
            blank = false;
        }
        result.push_back(c);
    }
    return result;
}

// A disassembly line reads " 6004000:\t71 ff       \tadd\t#-1,r1", PC-relative loads with a
// trailing "\t! c4ffc5ff" (the loaded data, when it lies inside the file).
std::map<std::uint32_t, ListingLine> ReadListing(const fs::path& listing) {
    std::map<std::uint32_t, ListingLine> lines;
    std::ifstream in(listing);
    std::string raw;
    while (std::getline(in, raw)) {
        const std::size_t colon = raw.find(":\t");
        if (colon == std::string::npos) {
            continue;
        }
        const std::string address = OneBlank(std::string_view(raw).substr(0, colon));
        // Checked before std::stoul, which throws on text without digits and would quietly stop at
        // a character that is no hex digit.
        if (address.empty() || address.find_first_not_of("0123456789abcdef") != std::string::npos) {
            continue;
        }
        std::string_view rest = std::string_view(raw).substr(colon + 2);
        const std::size_t tab = rest.find('\t');
        ListingLine line;
        line.bytes = OneBlank(rest.substr(0, tab));
        rest = tab == std::string_view::npos ? std::string_view{} : rest.substr(tab + 1);
        const std::size_t mark = rest.find('!');
        line.text = OneBlank(rest.substr(0, mark));
        // Without this test npos + 1 would wrap to 0 and the whole instruction text would land in
        // the remark.
        if (mark != std::string_view::npos) {
            line.remark = OneBlank(rest.substr(mark + 1));
        }
        lines[static_cast<std::uint32_t>(std::stoul(address, nullptr, 16))] = std::move(line);
    }
    return lines;
}

}  // namespace gnu_tools
