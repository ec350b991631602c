#pragma once

#include <string>

// The whole catalogue as text, one line per item, every text in double quotes so that its
// blanks show: groups; pages with caption, button width and remark lines; entries in order
// with caption, code template and description; the notation legend; and the code template
// table cell by cell.
std::string DumpCatalog();
