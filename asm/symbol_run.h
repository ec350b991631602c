#pragma once

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "asm_expression.h"

// How many characters of a name (IsSymbolCharacter) stand at text, for a text that a run of
// them cannot pass the end of: one that 16 readable bytes follow wherever the run stops (a
// source with its padding). Sixteen characters are tested at once where the processor can
// (SSE2), so that a name's length costs no branch that the next name's length must foresee.
inline std::size_t SymbolRunAt(const char* text) {
#if defined(__SSE2__)
    const auto inRange = [](__m128i chars, char lowest, char highest) {
        return _mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8(static_cast<char>(lowest - 1))),
                             _mm_cmplt_epi8(chars, _mm_set1_epi8(static_cast<char>(highest + 1))));
    };
    for (std::size_t at = 0;; at += 16) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i lower = _mm_or_si128(chars, _mm_set1_epi8(0x20));
        const __m128i symbol =
            _mm_or_si128(_mm_or_si128(inRange(lower, 'a', 'z'), inRange(chars, '0', '9')),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8('_')),
                                                   _mm_cmpeq_epi8(chars, _mm_set1_epi8('.'))),
                                      _mm_cmpeq_epi8(chars, _mm_set1_epi8('$'))));
        const auto others = static_cast<unsigned>(~_mm_movemask_epi8(symbol)) & 0xFFFFU;
        if (others != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(others));
        }
    }
#else
    std::size_t size = 0;
    while (IsSymbolCharacter(text[size])) {
        ++size;
    }
    return size;
#endif
}
