// The catalogue core's hot calls: GenerateCode for every entry and NormalizePcLow for the texts
// the PC low field typically holds. Besides time, each benchmark reports how many heap
// allocations one call makes (counter allocs_per_call), counted by the replaced global
// operator new below. A call should allocate nothing beyond its result strings: Code and
// OperandText fit the small-string buffer, so at most the command line allocates.

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "code_generator.h"
#include "field_rules.h"
#include "instr_catalog.h"

namespace {

std::atomic<std::uint64_t> gAllocations{0};

void* CountedAllocate(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

// Every allocating form funnels into CountedAllocate; the aligned forms are left to the
// library, since nothing measured here over-aligns.
void* operator new(std::size_t size) {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size) {
    return CountedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
    std::free(block);
}

namespace {

// Counts the allocations made between its construction and Report, and reports them per call.
class AllocationMeter {
public:
    AllocationMeter() : start_(gAllocations.load(std::memory_order_relaxed)) {}

    void Report(benchmark::State& state, std::int64_t callsPerIteration) const {
        const std::uint64_t made = gAllocations.load(std::memory_order_relaxed) - start_;
        const auto calls = static_cast<double>(state.iterations() * callsPerIteration);
        state.counters["allocs_per_call"] = static_cast<double>(made) / calls;
        state.SetItemsProcessed(state.iterations() * callsPerIteration);
        // Seconds per call, shown by the library in a readable unit.
        state.counters["time_per_call"] = benchmark::Counter(
            static_cast<double>(callsPerIteration),
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

private:
    std::uint64_t start_;
};

// One request per catalogue entry, with a typical operand for the entry's field and typical
// registers and PC, built once outside the timed loop.
std::vector<TGenRequest> RequestsForEveryEntry() {
    std::vector<TGenRequest> requests;
    const TInstrCatalog& catalog = InstrCatalog();
    for (std::size_t g = 0; g < catalog.Groups.size(); ++g) {
        for (std::size_t p = 0; p < catalog.Groups[g].Pages.size(); ++p) {
            const auto& entries = catalog.Groups[g].Pages[p].Entries;
            for (std::size_t e = 0; e < entries.size(); ++e) {
                TGenRequest request;
                request.Group = static_cast<int>(g);
                request.Page = static_cast<int>(p);
                request.Entry = static_cast<int>(e);
                request.RnIndex = 4;
                request.RmIndex = 11;
                request.OperandText = entries[e].CodeTemplate.size() == 2 ? "7FF" : "1C";
                request.PcHighText = "060";
                request.PcLowText = "04000";
                requests.push_back(request);
            }
        }
    }
    return requests;
}

void BM_GenerateCodeAllEntries(benchmark::State& state) {
    const std::vector<TGenRequest> requests = RequestsForEveryEntry();
    const AllocationMeter meter;
    for ([[maybe_unused]] auto _ : state) {
        for (const TGenRequest& request : requests) {
            TGenResult result = GenerateCode(request);
            benchmark::DoNotOptimize(result);
        }
    }
    meter.Report(state, static_cast<std::int64_t>(requests.size()));
    state.counters["entries"] = static_cast<double>(requests.size());
}
BENCHMARK(BM_GenerateCodeAllEntries);

void BM_NormalizePcLow(benchmark::State& state) {
    // Typed, pasted and left-alone texts of the PC low field.
    static constexpr std::array<std::string_view, 8> kTexts = {"04000", "04001", "8ACE6", "abc",
                                                               "FFBFD", "FFFFF", "",      "zz"};
    const AllocationMeter meter;
    for ([[maybe_unused]] auto _ : state) {
        for (const std::string_view text : kTexts) {
            std::string normal = NormalizePcLow(text);
            benchmark::DoNotOptimize(normal);
        }
    }
    meter.Report(state, static_cast<std::int64_t>(kTexts.size()));
}
BENCHMARK(BM_NormalizePcLow);

}  // namespace

BENCHMARK_MAIN();
