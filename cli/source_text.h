#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "routine_assembler.h"

// A source file's text as korvane-cli reads it: the whole stream in one buffer, with zero bytes
// after it (see Padding), in populated memory (populated_memory.h).
class SourceText {
public:
    // The zero bytes that always follow the text.
    static constexpr std::size_t Padding = RoutineSourcePadding;

    SourceText() = default;
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;
    SourceText(SourceText&& other) noexcept;
    SourceText& operator=(SourceText&& other) noexcept;
    ~SourceText();

    std::string_view View() const { return {data_ == nullptr ? kEmpty : data_, size_}; }

    // Reads the rest of the stream after what the text holds, up to limit bytes in all; false,
    // with the reason in error (EFBIG past the limit), when a read fails. sizeHint: how large
    // the stream says it is, for room made once; 0 when it cannot tell.
    bool ReadAll(std::FILE* file, std::size_t sizeHint, std::size_t limit, int& error);

private:
    static constexpr const char kEmpty[Padding + 1] = {};

    // Room for capacity bytes and the padding, the text copied over.
    bool Grow(std::size_t capacity);
    void Release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // of text, the padding not counted
};
