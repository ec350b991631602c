#pragma once

#include <string>

#include "file_change.h"

// VCDIFF patches (RFC 3284), as xdelta3 applies them (xdelta3 -d -s ORIGINAL PATCH OUT): the
// header, then windows of the target in turn, each of at most VcdiffWindowBytes, copying its
// unchanged bytes from the same stretch of the source (a COPY of the window's source segment)
// and adding the changed ones (ADD, or RUN for a run of one value), with the RFC's default
// code table and no secondary compression. Made from the change alone: nothing of the original
// is read, and the patch holds the changed bytes and a few bytes for each window.

inline constexpr std::uint64_t VcdiffWindowBytes = std::uint64_t{1} << 23;

std::string MakeVcdiffPatch(const FileChange& change);
