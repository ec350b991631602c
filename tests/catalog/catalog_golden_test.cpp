#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "catalog_dump.h"

namespace {

// Every text, width and position of the catalogue, against the dump checked in beside this
// test. After a deliberate change of the catalogue, rewrite the dump with
// `cmake --build <build dir> --target update_catalog_golden` and review it with git diff.
TEST(CatalogGolden, WholeCatalogueMatchesTheCheckedInDump) {
    std::ifstream file(KORVANE_CATALOG_GOLDEN, std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << KORVANE_CATALOG_GOLDEN;
    std::stringstream golden;
    golden << file.rdbuf();
    const std::string expected = golden.str();
    const std::string actual = DumpCatalog();
    if (actual == expected) {
        return;
    }

    std::ofstream(KORVANE_CATALOG_ACTUAL, std::ios::binary) << actual;
    std::istringstream expectedLines(expected);
    std::istringstream actualLines(actual);
    std::string expectedLine;
    std::string actualLine;
    int line = 0;
    while (true) {
        ++line;
        const bool moreExpected = static_cast<bool>(std::getline(expectedLines, expectedLine));
        const bool moreActual = static_cast<bool>(std::getline(actualLines, actualLine));
        if (!moreExpected && !moreActual) {
            break;
        }
        if (moreExpected != moreActual || expectedLine != actualLine) {
            ADD_FAILURE() << "the catalogue differs from " << KORVANE_CATALOG_GOLDEN << " at line "
                          << line << "\n  expected: " << (moreExpected ? expectedLine : "(end)")
                          << "\n  actual:   " << (moreActual ? actualLine : "(end)")
                          << "\nThe whole dump is in " << KORVANE_CATALOG_ACTUAL
                          << "; if the change is meant, run: cmake --build <build dir> --target "
                             "update_catalog_golden";
            return;
        }
    }
    ADD_FAILURE() << "the catalogue dump differs from " << KORVANE_CATALOG_GOLDEN
                  << " in its line ends";
}

}  // namespace
