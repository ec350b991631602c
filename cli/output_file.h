#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "regular_file.h"

// An output file of korvane-cli: written whole beside the old one and moved over it (see
// ReplaceRegularFile), so that it is at every moment the old file or the new one. Only a
// regular file, a link to one or nothing is ever replaced.

// The largest file that is read to be replaced.
inline constexpr std::size_t MaxReplacedFileBytes = std::size_t{1} << 30;

// What stands at path now, read so that it can be replaced: as many bytes as it holds, up to
// MaxReplacedFileBytes (the reader makes room for as many as it is allowed), or (LeftOut) none
// of them, for an output that is written whole.
FileRead ReadFileToReplace(const std::string& path, FileContent reading = FileContent::Read);

// Why the file that before was read from could not be replaced, in a message's words; nothing
// when it was.
std::optional<std::string> ReplaceOutputFile(const std::string& path, const FileRead& before,
                                             std::string_view content);
