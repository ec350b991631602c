#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Stops the fuzzer with a message when an invariant does not hold: libFuzzer then saves the
// input that broke it. Unlike assert, it stays in every build type.
inline void FuzzCheck(bool holds, std::string_view invariant) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(invariant.size()),
                     invariant.data());
        std::abort();
    }
}

inline bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

inline bool IsUpperHex(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!IsUpperHexDigit(c)) {
            return false;
        }
    }
    return true;
}
