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

}  // namespace
