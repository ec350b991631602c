#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A routine's file as its bytes stand on the disk, and the text the editor shows of it: which
// encoding and line ends it has, so that a save writes it back the same way. A file that is no
// valid UTF-8 (Shift JIS remarks, say) is read byte for byte as Latin-1, so that every byte
// comes back as it was.

enum class TextEncoding { Utf8, Latin1 };
enum class LineEnds { Lf, CrLf, Cr };

struct SourceFormat {
    TextEncoding Encoding = TextEncoding::Utf8;
    LineEnds Ends = LineEnds::Lf;
    bool ByteOrderMark = false;
};

// The format of a file's bytes: its first line end gives the line ends (LF where it has none).
SourceFormat FormatOf(std::string_view bytes);

// The text in the editor's form: the byte-order mark left out and every line end an LF. Its
// bytes are UTF-8 or Latin-1 as the format says.
std::string EditorText(std::string_view bytes, const SourceFormat& format);

// The bytes to write for a text in the editor's form (LF line ends), in the format.
std::string FileBytes(std::string_view text, const SourceFormat& format);

// Whether the bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);
