#pragma once

#include <optional>
#include <string>

#include "file_writer.h"

// Why an outcome of the writer of users' files is no success, in a message's words ("Permission
// denied", "it is not a regular file"); nothing when it is one. korvane-cli and the windows say
// it the same way.
std::optional<std::string> FileOutcomeText(const FileOutcome& outcome);
