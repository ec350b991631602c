#include "populated_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Below this the heap gives the room: a page or two fault in no slower than they are filled in.
constexpr std::size_t kPagesFrom = std::size_t{1} << 16;

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
// From this on the room is made of huge pages (2 MiB on x86-64 and arm64) where the system gives
// them: one huge page is made in a fraction of the time of the 512 pages it holds, and in about
// the time of the 64 plain pages of the smallest room made of one.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugePagesFrom = std::size_t{1} << 18;

std::size_t HugeRoom(std::size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Room of whole huge pages (HugeRoom), aligned to one where the system gives that, filled in;
// nullptr where there is no memory.
void* AllocateHuge(std::size_t bytes) {
    const std::size_t room = HugeRoom(bytes);
    void* raw =
        mmap(nullptr, room + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        // Not room for the alignment: the room alone, of plain pages.
        raw = mmap(nullptr, room, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return raw == MAP_FAILED ? nullptr : raw;
    }
    // Only the aligned room is kept: what is before and after it is given back.
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    if (const std::size_t after = start + kHugePage - aligned; after > 0) {
        munmap(reinterpret_cast<void*>(aligned + room), after);
    }
    void* memory = reinterpret_cast<void*>(aligned);
    // Advice only: where huge pages are off, plain pages are filled in; where the kernel knows no
    // such advice, the pages fault in as they are first written.
    madvise(memory, room, MADV_HUGEPAGE);
    madvise(memory, room, MADV_POPULATE_WRITE);
    return memory;
}
#endif

}  // namespace

void PopulatePages(void* memory, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Whole pages inside the range only: the pages at its ends may hold other data.
    constexpr std::uintptr_t kPage = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(kPage - 1);
    if (bytes >= kPagesFrom && end > begin) {
        // An older kernel refuses the advice (EINVAL): the pages then fault in as before.
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
#else
    (void)memory;
    (void)bytes;
#endif
}

void* AllocatePopulated(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    if (bytes >= kHugePagesFrom) {
        return AllocateHuge(bytes);
    }
#endif
#if defined(__linux__)
    if (bytes >= kPagesFrom) {
        void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return pages == MAP_FAILED ? nullptr : pages;
    }
#endif
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void FreePopulated(void* memory, std::size_t bytes) {
    if (memory == nullptr) {
        return;
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    if (bytes >= kHugePagesFrom) {
        munmap(memory, HugeRoom(bytes));
        return;
    }
#endif
#if defined(__linux__)
    if (bytes >= kPagesFrom) {
        munmap(memory, bytes);
        return;
    }
#endif
    std::free(memory);
}

PopulatedRegion::PopulatedRegion(std::size_t bytes)
    : base_(static_cast<char*>(AllocatePopulated(bytes))), size_(base_ == nullptr ? 0 : bytes) {}

PopulatedRegion::~PopulatedRegion() {
    FreePopulated(base_, size_);
}

void* PopulatedRegion::Take(std::size_t bytes) {
    constexpr std::size_t kAlignment = 64;  // a cache line: each buffer starts on its own
    const std::size_t start = (used_ + kAlignment - 1) & ~(kAlignment - 1);
    if (base_ == nullptr || start > size_ || bytes > size_ - start) {
        return nullptr;
    }
    used_ = start + bytes;
    return base_ + start;
}

bool PopulatedRegion::Holds(const void* memory) const {
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const auto base = reinterpret_cast<std::uintptr_t>(base_);
    return base_ != nullptr && at >= base && at - base < size_;
}
