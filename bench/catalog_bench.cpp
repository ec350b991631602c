// The catalogue core's hot calls: GenerateCode for every entry and NormalizePcLow for the texts
// the PC low field typically holds; the other direction's DecodeCode and GNU text for every
// word, and EncodeLine on both spellings of a mix of lines. Besides time, each benchmark reports
// how many heap allocations one call makes (counter allocs_per_call), counted by the replaced
// global operator new below. A call should allocate nothing beyond its result strings: Code and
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

#include "code_decoder.h"
#include "code_generator.h"
#include "field_rules.h"
#include "gnu_code_text.h"
#include "instr_catalog.h"
#include "line_encoder.h"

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

constexpr std::uint32_t kWordCount = 0x10000;
constexpr std::uint32_t kBenchPc = 0x06004000;

void BM_DecodeCodeAllWords(benchmark::State& state) {
    const AllocationMeter meter;
    for ([[maybe_unused]] auto _ : state) {
        for (std::uint32_t word = 0; word < kWordCount; ++word) {
            DecodedCode decoded = DecodeCode(static_cast<std::uint16_t>(word), kBenchPc);
            benchmark::DoNotOptimize(decoded);
        }
    }
    meter.Report(state, kWordCount);
}
BENCHMARK(BM_DecodeCodeAllWords);

// The text a listing line holds, written into a caller's buffer as the command-line tool does.
void BM_WriteGnuCodeTextAllWords(benchmark::State& state) {
    std::array<char, GnuCodeTextMaxLength> buffer{};
    const AllocationMeter meter;
    for ([[maybe_unused]] auto _ : state) {
        for (std::uint32_t word = 0; word < kWordCount; ++word) {
            benchmark::DoNotOptimize(WriteGnuCodeText(
                buffer.data(), static_cast<std::uint16_t>(word), kBenchPc + 2 * word));
        }
    }
    meter.Report(state, kWordCount);
}
BENCHMARK(BM_WriteGnuCodeTextAllWords);

// Lines to encode: the GNU text (range 0) or the generator's command line (range 1) of every
// 7th word that is an instruction, each at its own address.
struct LineAt {
    std::string text;
    std::uint32_t pc;
};

std::vector<LineAt> LinesToEncode(bool commandLines) {
    std::vector<LineAt> lines;
    for (std::uint32_t word = 0; word < kWordCount; word += 7) {
        const auto code = static_cast<std::uint16_t>(word);
        const std::uint32_t pc = kBenchPc + 2 * static_cast<std::uint32_t>(lines.size());
        const DecodedCode decoded = DecodeCode(code, pc);
        if (decoded.IsInstruction) {
            lines.push_back(
                {commandLines ? GenerateCode(decoded.Request).CommandLine : GnuCodeText(code, pc),
                 pc});
        }
    }
    return lines;
}

void BM_EncodeLine(benchmark::State& state) {
    const std::vector<LineAt> lines = LinesToEncode(state.range(0) == 1);
    const AllocationMeter meter;
    for ([[maybe_unused]] auto _ : state) {
        for (const LineAt& line : lines) {
            EncodedLine encoded = EncodeLine(line.text, line.pc);
            benchmark::DoNotOptimize(encoded);
        }
    }
    meter.Report(state, static_cast<std::int64_t>(lines.size()));
    state.SetLabel(state.range(0) == 1 ? "command lines" : "GNU syntax");
}
BENCHMARK(BM_EncodeLine)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
