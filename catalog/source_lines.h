#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// The lines of a source text: LF, CR LF and CR alone each end a line, and a byte-order mark
// before the first line is left out. A text that ends with a line end has no empty line after
// it. Hands each line to use(text), numbered from 1, for as long as use returns true.
template <class Use>
void ForEachSourceLine(std::string_view text, Use&& use) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    for (std::size_t number = 1; !text.empty(); ++number) {
        // LF, CR LF or CR alone: the LF found first (memchr), then a CR before it.
        const std::size_t newline = text.find('\n');
        const std::size_t end = std::min(newline, text.substr(0, newline).find('\r'));
        if (!use(text.substr(0, end), number) || end == std::string_view::npos) {
            return;
        }
        const std::size_t next = text.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
}
