#pragma once

#include <string>

#include "file_change.h"

// BPS patches, as their author describes them: "BPS1"; the source's size, the target's and the
// metadata's (none here), each a number of BPS's own variable length; actions up to the last 12
// bytes, each a number whose low 2 bits say what it does (0 SourceRead: bytes of the source at
// the same offset; 1 TargetRead: bytes in the patch; 2 SourceCopy and 3 TargetCopy: bytes from
// the source or the target so far, at a read pointer that a signed number moves) and whose
// rest, plus 1, is how many bytes it gives; then the CRC-32 of the source, of the target and of
// the patch up to that last one, each least significant byte first.
//
// The patch holds the changed bytes alone: the source's own bytes are read by SourceRead, a run
// of one value is one byte and a TargetCopy of it. Its CRCs take the whole source and target,
// so the original is read once from end to end, a piece at a time.

struct BpsPatch {
    std::string Bytes;  // the patch, when it could be made
    int ReadError = 0;  // else why the original could not be read (errno)
};

BpsPatch MakeBpsPatch(const FileChange& change, const OriginalBytes& original);
