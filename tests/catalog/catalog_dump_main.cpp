// Writes the catalogue dump to the file named by the argument, or to standard output.
#include <fstream>
#include <iostream>

#include "catalog_dump.h"

int main(int argc, char* argv[]) {
    const std::string dump = DumpCatalog();
    if (argc < 2) {
        std::cout << dump;
        return std::cout ? 0 : 1;
    }
    std::ofstream file(argv[1], std::ios::binary);
    file << dump;
    return file ? 0 : 1;
}
