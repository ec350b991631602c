#pragma once

#include <cstddef>
#include <new>

// Zeroed memory for a large buffer that is written as soon as it is made (a source read whole,
// a table of a routine's names), taken whole from the system with its pages there at once
// where the system can (Linux: MAP_POPULATE), rather than one page fault at a time as each page
// is first written: for a buffer of megabytes the faults cost as much as the work done with it.
// Small buffers come from the heap.

// Fills in the pages of memory already taken (a reserved std::vector's, say) at once, where the
// system can; nothing where it cannot, the pages then faulting in as they are first written.
void PopulatePages(void* memory, std::size_t bytes);

// At least bytes of zeros; nullptr when there is no memory.
void* AllocatePopulated(std::size_t bytes);
// Gives back what AllocatePopulated gave for the same number of bytes.
void FreePopulated(void* memory, std::size_t bytes);

// For a std::vector of such a buffer.
template <class T>
struct PopulatedAllocator {
    using value_type = T;

    PopulatedAllocator() = default;
    template <class U>
    PopulatedAllocator(const PopulatedAllocator<U>&) noexcept {}  // NOLINT: as std::allocator

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void* memory = AllocatePopulated(count * sizeof(T));
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        FreePopulated(memory, count * sizeof(T));
    }

    template <class U>
    bool operator==(const PopulatedAllocator<U>&) const noexcept {
        return true;
    }
};
