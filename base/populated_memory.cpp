#include "populated_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Below this the heap gives the room: a page or two fault in no slower than they are filled in.
constexpr std::size_t kPagesFrom = std::size_t{1} << 16;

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
#if defined(__linux__)
    if (bytes >= kPagesFrom) {
        munmap(memory, bytes);
        return;
    }
#endif
    std::free(memory);
}
