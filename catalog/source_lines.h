#pragma once

#include <cstddef>
#include <string_view>

// The lines of a source text: LF, CR LF and CR alone each end a line, and a byte-order mark
// before the first line is left out. A text that ends with a line end has no empty line after
// it. Hands each line to use(text, number), numbered from 1, for as long as use returns true.
template <class Use>
void ForEachSourceLine(std::string_view text, Use&& use) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    constexpr std::size_t kNone = std::string_view::npos;
    // Where the next CR stands, looked for again only once the lines have passed it: most
    // texts hold none, or one before each LF.
    std::size_t carriageReturn = text.find('\r');
    std::size_t at = 0;
    for (std::size_t number = 1; at < text.size(); ++number) {
        if (carriageReturn != kNone && carriageReturn < at) {
            carriageReturn = text.find('\r', at);
        }
        // LF, CR LF or CR alone: whichever comes first.
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline < carriageReturn ? newline : carriageReturn;
        if (!use(text.substr(at, end == kNone ? kNone : end - at), number) || end == kNone) {
            return;
        }
        at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
}
