#include <benchmark/benchmark.h>

#include <algorithm>

#include <time.h>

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

using namespace lumerant;

namespace {

constexpr qint64 documentLimit = 16'777'216;

// Two views of how long the GUI thread could not react, both taken between ticks of a 1 ms timer.
// The timer gap is what a user would feel, but it includes the machine's scheduling noise (see the
// idle baseline). The busy time is the thread's own CPU time between two ticks: the longest stretch
// of GUI-thread work, which is the part our code is answerable for.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        reset();
        m_cpuAtStart = m_cpuAtTick;
        m_timer.start();
    }
    double largestGapMs() const { return m_largestGapMs; }
    double largestBusyMs() const { return m_largestBusyMs; }
    // All GUI-thread CPU time since the meter started: no single stall can be longer.
    double totalBusyMs() const { return threadCpuMs() - m_cpuAtStart; }
    void reset()
    {
        m_largestGapMs = 0;
        m_largestBusyMs = 0;
        m_sinceTick.start();
        m_cpuAtTick = threadCpuMs();
    }

private:
    static double threadCpuMs()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    void tick()
    {
        const double cpu = threadCpuMs();
        m_largestGapMs = std::max(m_largestGapMs, double(m_sinceTick.nsecsElapsed()) / 1e6);
        m_largestBusyMs = std::max(m_largestBusyMs, cpu - m_cpuAtTick);
        m_sinceTick.restart();
        m_cpuAtTick = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_cpuAtStart = 0;
    double m_cpuAtTick = 0;
    double m_largestGapMs = 0;
    double m_largestBusyMs = 0;
};

// A history document just under the 16 MiB cap. One record in ten comes from a build that stored
// no output paths; its folder holds images that preparation matches by modification time.
QByteArray historyDocument(const QString &outputRoot)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    QList<HistoryRecord> records;
    QByteArray encoded;
    for (int index = 0;; ++index) {
        HistoryRecord record;
        record.date = start.addSecs(index * 600);
        record.sourceFolder = QStringLiteral("/home/user/Pictures/products/batch-%1").arg(index % 300);
        record.prompt = QStringLiteral("A studio photograph of product %1 on a soft grey background, "
                                       "natural light, shallow depth of field, catalogue style")
                            .arg(index);
        record.imageCount = 4;
        record.requestedCount = 4;
        record.successes = 3;
        record.failures = 1;
        record.batchID = QUuid::createUuid();
        record.mode = GenerationMode::studio;
        record.quality = ImageOutputQuality::high;
        if (index % 10 == 0) {
            record.outputFolder = outputRoot + QStringLiteral("/folder-%1").arg(index % 20);
        } else {
            record.outputFolder = QStringLiteral("/home/user/Pictures/AI_OUTPUT/batch-%1").arg(index);
            record.outputPaths = QStringList{record.outputFolder + QStringLiteral("/1.png"),
                                             record.outputFolder + QStringLiteral("/2.png"),
                                             record.outputFolder + QStringLiteral("/3.png")};
            record.outputFormat = ImageOutputFormat::png;
        }
        records.append(record);
        if (index % 1000 == 999) {
            encoded = encodeJson(records);
            if (encoded.size() > documentLimit - 600'000)
                return encoded;
        }
    }
}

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
        QFile::remove(dataFolder + QStringLiteral("/history.json.backup"));
        QFile file(dataFolder + QStringLiteral("/history.json"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(document);
        file.close();
        state.ResumeTiming();

        LibraryStore store{Persistence(dataFolder)};
        StallMeter meter;
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(store.loadPersistedContent());
        loadMs += double(timer.nsecsElapsed()) / 1e6;
        largestLoadGapMs = std::max(largestLoadGapMs, meter.largestGapMs());
        largestLoadBusyMs = std::max(largestLoadBusyMs, meter.largestBusyMs());
        meter.reset();
        timer.restart();
        // Reload prepares the legacy records and rewrites the document.
        QCoro::waitFor(store.reloadHistory());
        reloadMs += double(timer.nsecsElapsed()) / 1e6;
        guiCpuMs += meter.totalBusyMs();
        largestReloadGapMs = std::max(largestReloadGapMs, meter.largestGapMs());
        largestReloadBusyMs = std::max(largestReloadBusyMs, meter.largestBusyMs());
        shown = store.historyCount();
    }
    state.counters["document_MiB"] = double(document.size()) / (1024.0 * 1024.0);
    state.counters["records"] = double(shown);
    state.counters["load_ms"] = loadMs / double(state.iterations());
    state.counters["reload_prepare_write_ms"] = reloadMs / double(state.iterations());
    state.counters["gui_cpu_total_ms"] = guiCpuMs / double(state.iterations());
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
