#pragma once

#include <string>
#include <string_view>

// The manual page korvane-cli(1), in roff, made from the help texts that --help prints, so the
// two never tell different things: the general help's sections, then one section for each
// command with its description, options and examples, and the copyright and licence lines of
// --version.
std::string ManPage(std::string_view version);
