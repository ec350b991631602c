#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "file_outcome_text.h"
#include "file_writer.h"

// An output file of korvane-cli, written by the one writer of users' files (file_writer.h), so
// that it is at every moment the old file or the new one. Only a regular file, a link to one,
// the null device or nothing in a folder that exists is ever written.

// Why the file at path could not be made to hold content; nothing when it was.
std::optional<std::string> WriteOutputFile(const std::string& path, std::string_view content);

// Whether the output at path is the same file as one of the inputs (through links too).
bool IsOneOfTheInputs(const std::string& path, std::span<const std::string_view> inputs);
