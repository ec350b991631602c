// Writes korvane-cli's manual page, made from its help texts, to the file named by the first
// argument. Run by the build; not installed.

#include <cstdio>
#include <string>

#include "man_page.h"

#ifndef KORVANE_VERSION
#define KORVANE_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvane-cli-man OUTPUT\n", stderr);
        return 2;
    }
    const std::string page = ManPage(KORVANE_VERSION);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), out) == page.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
