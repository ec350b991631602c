/*
 * Reads a stream into one growing buffer whose text is followed by zero bytes. ReadAll drives it:
 * it asks Grow for room, reads until the end, an error or the limit, and keeps size_ as the count
 * of text bytes. The buffer has one owner, and a move leaves the other object empty.
 */
#include "source_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "populated_memory.h"

namespace {

constexpr std::size_t kFirstRoom = std::size_t{1} << 16;

}  // namespace

SourceText::SourceText(SourceText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SourceText& SourceText::operator=(SourceText&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

SourceText::~SourceText() {
    Release();
}

// Leaves size_ and capacity_ alone: Grow still needs size_ afterwards. capacity_ must still be
// that of the old buffer here, as it gives the size to free.
void SourceText::Release() {
    FreePopulated(data_, capacity_ + Padding);
    data_ = nullptr;
}

bool SourceText::Grow(std::size_t capacity) {
    // Zeroed: the padding is there from the start.
    auto* room = static_cast<char*>(AllocatePopulated(capacity + Padding));
    // The old buffer is untouched at this point, so a failed growth loses no text.
    if (room == nullptr) {
        return false;
    }
    if (size_ > 0) {
        std::memcpy(room, data_, size_);
    }
    Release();
    data_ = room;
    capacity_ = capacity;
    return true;
}

bool SourceText::ReadAll(std::FILE* file, std::size_t sizeHint, std::size_t limit, int& error) {
    // One byte more than the stream says it holds, so that its end is seen without growing.
    std::size_t want = std::min(sizeHint, limit) + 1;
    for (;;) {
        if (size_ == capacity_) {
            const std::size_t room = std::max({want, kFirstRoom, 2 * capacity_});
            // The byte past the limit tells a text of exactly limit bytes, which reaches its end,
            // from a longer one. Without a hint the room goes 65536, 131072, 262144.
            if (!Grow(std::min(room, limit + 1))) {
                error = ENOMEM;
                return false;
            }
        }
        const std::size_t count = std::fread(data_ + size_, 1, capacity_ - size_, file);
        size_ += count;
        if (size_ > limit) {
            // What was read past the limit is no part of the text.
            std::memset(data_ + limit, 0, size_ - limit);
            size_ = limit;
            error = EFBIG;
            return false;
        }
        if (std::ferror(file) != 0) {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        if (std::feof(file) != 0) {
            return true;
        }
        want = 0;
    }
}
