// Memory for large buffers: zeros from the first byte to the last, every byte writable, given
// back whole, at the sizes where the way it is taken changes (heap, pages, huge pages).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "populated_memory.h"

namespace {

TEST(PopulatedMemory, ZerosAtEverySizeAndWritableToTheEnd) {
    constexpr std::size_t kSizes[] = {0,       1,
                                      4095,    (1 << 16) - 1,
                                      1 << 16, (1 << 20) - 1,
                                      1 << 20, (2 << 20) + 5,
                                      3 << 20, (4 << 20) + 1};
    for (const std::size_t size : kSizes) {
        for (int round = 0; round < 3; ++round) {
            auto* bytes = static_cast<unsigned char*>(AllocatePopulated(size));
            ASSERT_NE(bytes, nullptr) << size;
            EXPECT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; }))
                << size;
            std::fill(bytes, bytes + size, static_cast<unsigned char>(0xA5 + round));
            FreePopulated(bytes, size);
        }
    }
}

TEST(PopulatedMemory, VectorsGrowAndKeepTheirElements) {
    std::vector<std::uint32_t, PopulatedAllocator<std::uint32_t>> values;
    for (std::uint32_t i = 0; i < 3'000'000; ++i) {
        values.push_back(i * 7);
    }
    for (std::uint32_t i = 0; i < values.size(); i += 999) {
        ASSERT_EQ(values[i], i * 7);
    }
    std::vector<std::uint8_t> plain(5 << 20, 0x11);
    PopulatePages(plain.data(), plain.size());
    EXPECT_TRUE(std::all_of(plain.begin(), plain.end(), [](std::uint8_t b) { return b == 0x11; }));
}

// Tables that share a region take their first room from it one after another, zeroed, and keep
// their elements when they grow past it; the region gives nothing once it is full.
TEST(PopulatedRegion, SharedByTablesThatGrowPastIt) {
    PopulatedRegion region(1 << 20);
    std::vector<std::uint64_t, RegionAllocator<std::uint64_t>> first{
        RegionAllocator<std::uint64_t>(region)};
    std::vector<std::uint32_t, RegionAllocator<std::uint32_t>> second{
        RegionAllocator<std::uint32_t>(region)};
    first.reserve(50'000);
    second.reserve(50'000);
    EXPECT_TRUE(region.Holds(first.data()) && region.Holds(second.data()));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.data()) % 64, 0U);
    EXPECT_GE(reinterpret_cast<const char*>(second.data()),
              reinterpret_cast<const char*>(first.data() + 50'000));
    for (std::uint32_t i = 0; i < 400'000; ++i) {  // past the region: room of their own
        first.push_back(i);
        second.push_back(3 * i);
    }
    EXPECT_FALSE(region.Holds(first.data()));
    for (std::uint32_t i = 0; i < 400'000; i += 997) {
        ASSERT_EQ(first[i], i);
        ASSERT_EQ(second[i], 3 * i);
    }
    EXPECT_EQ(region.Take(1 << 20), nullptr);
    auto* rest = static_cast<unsigned char*>(region.Take(100));
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(std::all_of(rest, rest + 100, [](unsigned char b) { return b == 0; }));
}

}  // namespace
