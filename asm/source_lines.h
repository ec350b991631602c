#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

// The lines of a source text: LF, CR LF and CR alone each end a line, and a byte-order mark
// before the first line is left out. A text that ends with a line end has no empty line after
// it.
//
// Offers each line first to take(start, number, length), start pointing at its first
// character: a line it takes (true), giving its length up to the LF that ends it, is done with;
// what it takes must end at an LF and hold no CR. Every other line goes to use(text, number),
// for as long as that returns true. Lines are numbered from 1.
template <class Take, class Use>
void ForEachSourceLine(std::string_view text, Take&& take, Use&& use) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    constexpr std::size_t kNone = std::string_view::npos;
    // Where the next CR and the next LF stand, each looked for again only once the lines have
    // passed it: a text of CR-only line ends holds no LF, and one of LF line ends no CR, and
    // neither is searched to its end again for every line.
    std::size_t carriageReturn = text.find('\r');
    std::size_t newline = text.find('\n');
    std::size_t at = 0;
    for (std::size_t number = 1; at < text.size(); ++number) {
        if (std::size_t length = 0; take(text.data() + at, number, length)) {
            at += length + 1;
            continue;
        }
        if (carriageReturn != kNone && carriageReturn < at) {
            carriageReturn = text.find('\r', at);
        }
        if (newline != kNone && newline < at) {
            newline = text.find('\n', at);
        }
        // LF, CR LF or CR alone: whichever comes first.
        const std::size_t end = newline < carriageReturn ? newline : carriageReturn;
        if (!use(text.substr(at, end == kNone ? kNone : end - at), number) || end == kNone) {
            return;
        }
        at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
}

// Every line to use(text, number).
template <class Use>
void ForEachSourceLine(std::string_view text, Use&& use) {
    ForEachSourceLine(
        text, [](const char*, std::size_t, std::size_t&) { return false; }, std::forward<Use>(use));
}
