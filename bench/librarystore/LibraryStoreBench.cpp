/*
 * Measures how long a library store takes to load a persisted history document and then reload it,
 * and what a StallMeter reports for the GUI thread meanwhile. The same meter is also run on an
 * idle event loop for comparison. Each iteration rewrites history.json from an in-memory document
 * while timing is paused, so every iteration starts from the same file. The two awaited calls are
 * then timed separately. Times are averaged over iterations, while the gap and busy figures keep
 * the largest seen.
 */
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroTask>

#include "base/Json.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "support/BenchHistory.h"
#include "support/StallMeter.h"

using namespace lumerant;
using namespace lumerant::bench;

namespace {

// Makes 20 folders of 50 one-byte .png files, 1,000 in all, under the root that historyDocument is
// then given.
void makeOutputFolders(const QString &outputRoot)
{
    for (int folder = 0; folder < 20; ++folder) {
        const QString path = outputRoot + QStringLiteral("/folder-%1").arg(folder);
        QDir().mkpath(path);
        for (int image = 0; image < 50; ++image) {
            QFile file(path + QStringLiteral("/%1.png").arg(image));
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
    }
}

void BM_LoadAndPrepareHistory(benchmark::State &state)
{
    QTemporaryDir root;
    const QString dataFolder = root.filePath(QStringLiteral("data"));
    const QString outputRoot = root.filePath(QStringLiteral("output"));
    makeOutputFolders(outputRoot);
    // Built once before the loop, so every iteration writes identical bytes and document_MiB is
    // constant.
    const QByteArray document = historyDocument(outputRoot);
    QDir().mkpath(dataFolder);

    double largestLoadGapMs = 0;
    double largestLoadBusyMs = 0;
    double largestReloadGapMs = 0;
    double largestReloadBusyMs = 0;
    double guiCpuMs = 0;
    double loadMs = 0;
    double reloadMs = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing the backup as well as truncating the document keeps one iteration's files from
        // carrying into the next.
        QFile::remove(dataFolder + QStringLiteral("/history.json.backup"));
        QFile file(dataFolder + QStringLiteral("/history.json"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(document);
        file.close();
        state.ResumeTiming();

        // A fresh store each iteration, so nothing loaded earlier is reused.
        LibraryStore store{Persistence(dataFolder)};
        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(store.loadPersistedContent());
        loadMs += double(timer.nsecsElapsed()) / 1e6;
        largestLoadGapMs = std::max(largestLoadGapMs, meter.largestGapMs());
        largestLoadBusyMs = std::max(largestLoadBusyMs, meter.largestBusyMs());
        // Reset between phases so the reload figures exclude anything the load measured.
        meter.reset();
        timer.restart();
        // Reload prepares the legacy records and rewrites the document.
        QCoro::waitFor(store.reloadHistory());
        reloadMs += double(timer.nsecsElapsed()) / 1e6;
        // Only the reload's busy total feeds gui_cpu_total_ms; the load's busy time is not summed.
        guiCpuMs += meter.totalBusyMs();
        largestReloadGapMs = std::max(largestReloadGapMs, meter.largestGapMs());
        largestReloadBusyMs = std::max(largestReloadBusyMs, meter.largestBusyMs());
        shown = store.historyCount();
    }
    state.counters["document_MiB"] = double(document.size()) / (1024.0 * 1024.0);
    state.counters["records"] = double(shown);
    // Sums divided by the iteration count: with Iterations(5), five loads totalling 500 ms report
    // load_ms as 100.
    state.counters["load_ms"] = loadMs / double(state.iterations());
    state.counters["reload_prepare_write_ms"] = reloadMs / double(state.iterations());
    state.counters["gui_cpu_total_ms"] = guiCpuMs / double(state.iterations());
    // Maxima over all iterations, not averages.
    state.counters["load_timer_gap_ms"] = largestLoadGapMs;
    state.counters["load_gui_busy_ms"] = largestLoadBusyMs;
    state.counters["reload_timer_gap_ms"] = largestReloadGapMs;
    state.counters["reload_gui_busy_ms"] = largestReloadBusyMs;
}
// The same meter on an idle GUI thread: the scheduling noise of the machine the figures come from.
void BM_IdleGuiThreadBaseline(benchmark::State &state)
{
    double largestGapMs = 0;
    double largestBusyMs = 0;
    for (auto _ : state) {
        StallMeter meter;
        QEventLoop loop;
        // The single-shot quits the loop after 800 ms, so each iteration meters roughly 800 ms of
        // an event loop with nothing else to do.
        QTimer::singleShot(800, &loop, &QEventLoop::quit);
        loop.exec();
        largestGapMs = std::max(largestGapMs, meter.largestGapMs());
        largestBusyMs = std::max(largestBusyMs, meter.largestBusyMs());
    }
    state.counters["timer_gap_ms"] = largestGapMs;
    state.counters["gui_busy_ms"] = largestBusyMs;
}
BENCHMARK(BM_IdleGuiThreadBaseline)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK(BM_LoadAndPrepareHistory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
