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

// One piece of populated memory shared by buffers made at the same time (the tables of one
// task): each takes its first room from it in turn, so that their pages are made in one go;
// room taken later (a buffer that grows) comes on its own.
class PopulatedRegion {
public:
    explicit PopulatedRegion(std::size_t bytes);
    PopulatedRegion(const PopulatedRegion&) = delete;
    PopulatedRegion& operator=(const PopulatedRegion&) = delete;
    ~PopulatedRegion();

    // Zeroed room for bytes, aligned for any type; nullptr once the region has no more.
    void* Take(std::size_t bytes);
    bool Holds(const void* memory) const;

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

// For a std::vector whose first room comes from a region.
template <class T>
struct RegionAllocator {
    using value_type = T;

    explicit RegionAllocator(PopulatedRegion& region) noexcept : Region(&region) {}
    template <class U>
    RegionAllocator(const RegionAllocator<U>& other) noexcept  // NOLINT: as std::allocator
        : Region(other.Region) {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        if (void* memory = Region->Take(count * sizeof(T))) {
            return static_cast<T*>(memory);
        }
        return PopulatedAllocator<T>().allocate(count);
    }
    void deallocate(T* memory, std::size_t count) noexcept {
        if (!Region->Holds(memory)) {
            PopulatedAllocator<T>().deallocate(memory, count);
        }
    }

    template <class U>
    bool operator==(const RegionAllocator<U>& other) const noexcept {
        return Region == other.Region;
    }

    PopulatedRegion* Region;
};
