#include "routine_file.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t length = 0;
        std::uint32_t lowest = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            lowest = 0x10000;
        } else {
            return false;
        }
        if (at + length > bytes.size()) {
            return false;
        }
        std::uint32_t code = lead & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

SourceFormat FormatOf(std::string_view bytes) {
    SourceFormat format;
    if (bytes.starts_with(kByteOrderMark)) {
        format.ByteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    format.Encoding = IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Latin1;
    const std::size_t end = bytes.find_first_of("\r\n");
    if (end != std::string_view::npos && bytes[end] == '\r') {
        format.Ends =
            end + 1 < bytes.size() && bytes[end + 1] == '\n' ? LineEnds::CrLf : LineEnds::Cr;
    }
    return format;
}

std::string EditorText(std::string_view bytes, const SourceFormat& format) {
    if (format.ByteOrderMark && bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\r') {
            text.push_back('\n');
            if (at + 1 < bytes.size() && bytes[at + 1] == '\n') {
                ++at;
            }
        } else {
            text.push_back(bytes[at]);
        }
    }
    return text;
}

std::string FileBytes(std::string_view text, const SourceFormat& format) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16 + kByteOrderMark.size());
    if (format.ByteOrderMark) {
        bytes.append(kByteOrderMark);
    }
    const std::string_view end = format.Ends == LineEnds::CrLf ? "\r\n"
                                 : format.Ends == LineEnds::Cr ? "\r"
                                                               : "\n";
    for (const char c : text) {
        if (c == '\n') {
            bytes.append(end);
        } else {
            bytes.push_back(c);
        }
    }
    return bytes;
}
