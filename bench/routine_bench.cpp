// The routine window while the user types, on the offscreen platform: how soon after the pause
// in the typing the listing of a 2,000-line routine is made again and shown (the goal: within
// 16 ms), and what each key costs while typing into a 10,000-line routine at 30 keys a second,
// in bursts with pauses between them in which the listing is made again (the goal: every key
// handled well within the 33 ms before the next). The figures are reported, never asserted.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

#include "routine_assembly.h"
#include "routine_editor.h"
#include "routine_window.h"

namespace {

constexpr int kKeysPerSecond = 30;
constexpr int kKeyInterval = 1000 / kKeysPerSecond;
constexpr int kKeysPerBurst = 15;
constexpr int kPauseBetweenBursts = 400;  // ms: longer than the window's pause

// A routine of the kind written by hand, lines lines long: code with its delay slots, pool
// loads, labels, data and remarks.
QString Routine(int lines) {
    static const char* const kLines[] = {
        "loop%1:\tmov.l\t#0x0607F000,r1\t! a counter",
        "\tmov.l\t@r1,r0",
        "\tadd\t#1,r0",
        "\tcmp/eq\t#16,r0",
        "\tbf/s\tloop%1",
        "\tmov.l\tr0,@r1\t\t! in the delay slot",
        "\tsts.l\tpr,@-r15",
        "\tmov.w\t#0x1234,r2",
        "\tjsr\t@r2",
        "\tnop",
        "\tlds.l\t@r15+,pr",
        "\t.pool",
    };
    QString text = QStringLiteral("! korvane: origin 0x06004000\n");
    for (int at = 1, label = 0; at < lines; ++at) {
        const int which = at % static_cast<int>(std::size(kLines));
        QString line = QString::fromLatin1(kLines[which]);
        if (line.contains(QLatin1String("%1"))) {
            line = line.arg(which == 0 ? ++label : label);
        }
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

void Key(QWidget* editor, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &release);
}

// Waits, running the window's events, until ms have passed.
void RunFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
}

struct Window {
    explicit Window(int lines) {
        window = std::make_unique<RoutineWindow>();
        window->resize(1100, 700);
        window->show();
        window->editor()->setPlainText(Routine(lines));
        QCoreApplication::processEvents();
        window->currentBuild();
        window->repaint();
        // The cursor in the middle of the routine, where a line is being written.
        QTextCursor middle(window->editor()->document()->findBlockByNumber(lines / 2));
        middle.movePosition(QTextCursor::EndOfBlock);
        window->editor()->setTextCursor(middle);
        Key(window->editor(), Qt::Key_Return, QStringLiteral("\r"));
        Key(window->editor(), Qt::Key_Tab, QStringLiteral("\t"));
    }

    std::unique_ptr<RoutineWindow> window;
};

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// One key, then the pause: the time from the pause's end to the listing shown and painted.
void BM_ListingAfterThePause(benchmark::State& state) {
    Window shown(static_cast<int>(state.range(0)));
    RoutineWindow* window = shown.window.get();
    // What the window's signals tell, kept where the connections can reach it for as long as
    // the window lives.
    struct Pause {
        QElapsedTimer since;
        bool paused = false;
        bool listed = false;
        double painted = 0;
    };
    auto pause = std::make_shared<Pause>();
    QObject::connect(window, &RoutineWindow::typingPaused, window, [pause] {
        pause->since.start();
        pause->paused = true;
    });
    QObject::connect(window, &RoutineWindow::listingShown, window, [pause, window] {
        if (pause->paused) {
            window->repaint();  // shown: painted on the screen
            pause->painted = static_cast<double>(pause->since.nsecsElapsed()) / 1e9;
            pause->listed = true;
        }
    });
    std::vector<double> times;
    const QString keys = QStringLiteral("add #1,r3 ");
    int next = 0;
    for ([[maybe_unused]] auto _ : state) {
        pause->paused = false;
        pause->listed = false;
        const QChar c = keys.at(next++ % keys.size());
        Key(window->editor(), c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, QString(c));
        while (!pause->listed) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        state.SetIterationTime(pause->painted);
        times.push_back(pause->painted * 1000);
    }
    state.counters["median_ms"] = Percentile(times, 0.5);
    state.counters["p99_ms"] = Percentile(times, 0.99);
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["lines"] = static_cast<double>(state.range(0));
}

// Keys at 30 a second into a large routine, in bursts: what each key costs the window's thread
// (the key handled and everything it set off, painting included) and how many were late, that
// is took longer than the 33 ms until the next one.
void BM_TypingIntoALargeRoutine(benchmark::State& state) {
    Window shown(static_cast<int>(state.range(0)));
    RoutineWindow* window = shown.window.get();
    std::vector<double> keyTimes;
    int late = 0;
    auto listings = std::make_shared<int>(0);
    QObject::connect(window, &RoutineWindow::listingShown, window, [listings] { ++*listings; });
    const QString keys = QStringLiteral("mov.l @(4,r2),r1 ");
    int next = 0;
    for ([[maybe_unused]] auto _ : state) {
        for (int key = 0; key < kKeysPerBurst; ++key) {
            QElapsedTimer timer;
            timer.start();
            const QChar c = keys.at(next++ % keys.size());
            Key(window->editor(), c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, QString(c));
            QCoreApplication::processEvents();
            window->editor()->viewport()->repaint();
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            keyTimes.push_back(ms);
            late += ms > kKeyInterval ? 1 : 0;
            RunFor(std::max(0, kKeyInterval - static_cast<int>(ms)));
        }
        RunFor(kPauseBetweenBursts);
    }
    state.counters["keys"] = static_cast<double>(keyTimes.size());
    state.counters["key_median_ms"] = Percentile(keyTimes, 0.5);
    state.counters["key_p99_ms"] = Percentile(keyTimes, 0.99);
    state.counters["key_max_ms"] = *std::max_element(keyTimes.begin(), keyTimes.end());
    state.counters["keys_late"] = late;
    state.counters["listings_shown"] = *listings;
    state.counters["lines"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_ListingAfterThePause)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingIntoALargeRoutine)->Arg(10000)->Iterations(8)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The window's settings and recent files go to a folder of the run's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
