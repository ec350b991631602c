// How the log window copes with a million rows: the cost of one append as the log grows, the
// heap each row takes, the latency of one "Generate code" append with the window repainting, and
// "Copy all" over the whole log. The benchmarks share one log window and run in the order they
// are registered; the chunk benchmarks build the log up to a million rows for the ones after.

#include "log_model.h"
#include "log_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kChunkRows = 100'000;
constexpr int kChunks = 10;

struct SampleRow {
    const char* code;
    const char* commandLine;
};

// Typical rows, cycled through so that building text costs nothing in the loop.
constexpr std::array<SampleRow, 8> kSampleRows{{
    {"E17F", "MOV #0x7F, R1"},
    {"0009", "NOP"},
    {"A7FF", "BRA 0x06005002"},
    {"2326", "MOV.L R2, @ \u2013 R3"},
    {"C5FF", "MOV.W @(0x1FE, GBR), R0"},
    {"4F22", "STS.L PR, @ \u2013 R15"},
    {"D3FF", "MOV.L @(0x3FC, PC), R3"},
    {"8BFE", "BF 0x06004FFE"},
}};

struct QtRow {
    QString code;
    QString commandLine;
};

std::array<QtRow, kSampleRows.size()> qtRows() {
    std::array<QtRow, kSampleRows.size()> rows;
    for (std::size_t i = 0; i < kSampleRows.size(); ++i) {
        rows[i] = {QString::fromUtf8(kSampleRows[i].code),
                   QString::fromUtf8(kSampleRows[i].commandLine)};
    }
    return rows;
}

// Bytes the process has taken from the heap right now (small blocks and mapped ones).
double heapInUse() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#else
    return 0.0;
#endif
}

// The main window stand-in and the log window docked to it, shown as the user would have them.
struct Windows {
    Windows() {
        mainWindow.resize(600, 500);
        mainWindow.show();
        log = new TForm2(&mainWindow);
        log->show();
        QCoreApplication::processEvents();
    }

    QWidget mainWindow;
    TForm2* log = nullptr;
    std::array<QtRow, kSampleRows.size()> rows = qtRows();
    std::size_t appended = 0;
    double heapAtStart = heapInUse();

    void appendOne() {
        const QtRow& row = rows[appended % rows.size()];
        log->AppendLogRow(row.code, row.commandLine);
        ++appended;
    }
};

Windows* windows = nullptr;

// One "Generate code": append one row and let the window lay out and repaint.
void BM_GenerateLatency(benchmark::State& state) {
    for ([[maybe_unused]] auto _ : state) {
        windows->appendOne();
        QCoreApplication::processEvents();
    }
    state.counters["log_rows"] = static_cast<double>(windows->log->logModel()->lineCount());
}

// Appends kChunkRows rows; registered kChunks times in a row, each one growing the same log.
void BM_AppendChunk(benchmark::State& state) {
    for ([[maybe_unused]] auto _ : state) {
        for (int i = 0; i < kChunkRows; ++i) {
            windows->appendOne();
        }
        state.PauseTiming();
        QCoreApplication::processEvents();  // the view catches up once per chunk
        state.ResumeTiming();
    }
    const double rows = windows->log->logModel()->lineCount();
    state.SetItemsProcessed(state.iterations() * kChunkRows);
    state.counters["ns_per_row"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kChunkRows),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["log_rows"] = rows;
    state.counters["heap_bytes_per_row"] = (heapInUse() - windows->heapAtStart) / rows;
}

void BM_CopyAll(benchmark::State& state) {
    for ([[maybe_unused]] auto _ : state) {
        windows->log->CopyClick();
    }
    state.counters["log_rows"] = static_cast<double>(windows->log->logModel()->lineCount());
}

// The row store alone, without a view: what the text and offsets of a million rows take.
void BM_ModelOnly(benchmark::State& state) {
    const auto rows = qtRows();
    const int count = kChunks * kChunkRows;
    double bytesPerRow = 0;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<LogModel>();
        const double before = heapInUse();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            const QtRow& row = rows[static_cast<std::size_t>(i) % rows.size()];
            model->appendRow(row.code, row.commandLine);
        }
        state.PauseTiming();
        bytesPerRow = (heapInUse() - before) / count;
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_row"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["heap_bytes_per_row"] = bytesPerRow;
}

void registerBenchmarks() {
    benchmark::RegisterBenchmark("GenerateLatency/empty_log", BM_GenerateLatency)
        ->Iterations(1000)
        ->Unit(benchmark::kMicrosecond);
    for (int chunk = 1; chunk <= kChunks; ++chunk) {
        const std::string name = "AppendThroughLogWindow/chunk_" + std::to_string(chunk);
        benchmark::RegisterBenchmark(name.c_str(), BM_AppendChunk)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("GenerateLatency/million_row_log", BM_GenerateLatency)
        ->Iterations(1000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CopyAll/million_row_log", BM_CopyAll)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ModelOnly/million_rows", BM_ModelOnly)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Windows shared;
    windows = &shared;
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows = nullptr;
    return 0;
}
