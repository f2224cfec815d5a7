#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <malloc.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroFuture>

#include "engine/BatchViewModel.h"
#include "library/LibraryStore.h"
#include "service/GenerationConcurrencySettings.h"
#include "support/EngineFixture.h"
#include "support/StallMeter.h"

using namespace lumerant;
using lumerant::bench::Bench;
using namespace std::chrono_literals;

namespace {

// 300 prompt-only jobs, 200 ms per answer: the wall time against the ideal schedule (each slot
// busy back to back), and the GUI thread's longest busy stretch meanwhile.
void promptOnlyBatch(benchmark::State &state)
{
    const int limit = static_cast<int>(state.range(0));
    constexpr int jobs = 300;
    for (auto _ : state) {
        Bench bench;
        bench.concurrency.update(limit);
        const auto engine = bench.engine(LumerantWorkflow::promptOnly);
        engine->setPrompt(QStringLiteral("a lighthouse at dusk"));
        engine->setIsFreeMode(true);
        bench.preferences.setBoolean(QStringLiteral("customerSafeMode"), false);
        engine->setPerImage(20);
        bool finished = false;
        QObject::connect(engine.get(), &BatchViewModel::runFinished, [&finished] { finished = true; });
        // 300 jobs: fifteen starts of twenty, 10 ms apart while the run goes on, the first one
        // starting it. Each start is a user's click: its own length is reported apart, and the
        // stall meter covers the clicks as well as the run.
        const bench::StallMeter stalls;
        QElapsedTimer wall;
        wall.start();
        double longestStart = 0;
        int clicks = 0;
        QTimer clicker;
        clicker.setInterval(10);
        const auto click = [&] {
            QElapsedTimer length;
            length.start();
            finished = false;
            engine->start();
            longestStart = std::max(longestStart, double(length.nsecsElapsed()) / 1e6);
            if (++clicks == jobs / 20)
                clicker.stop();
        };
        QObject::connect(&clicker, &QTimer::timeout, click);
        click();
        clicker.start();
        while (!finished || clicker.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.counters["longest_start_ms"] = longestStart;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double ideal = jobs * 0.2 / limit;
        state.counters["wall_s"] = seconds;
        state.counters["ratio_to_ideal"] = seconds / ideal;
        state.counters["longest_gui_gap_ms"] = stalls.largestGapMs();
        state.counters["longest_gui_busy_ms"] = stalls.largestBusyMs();
        state.counters["completed"] = engine->jobCount() - engine->waiting();
    }
}

// Resident memory after freed blocks went back to the system, so the figure is what is held.
qint64 residentBytes()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// One engine holding a 10,000-job queue (restored from a snapshot), then writing its snapshot:
// the memory over an empty engine and the time of the write off the GUI thread.
void tenThousandJobQueue(benchmark::State &state)
{
    for (auto _ : state) {
        Bench bench;
        BatchSnapshot snapshot;
        snapshot.workflow = LumerantWorkflow::promptOnly;
        snapshot.sourceFolder = bench.root.path();
        snapshot.prompt = QStringLiteral("a lighthouse at dusk");
        snapshot.mode = GenerationMode::anime;
        const auto empty = bench.engine(LumerantWorkflow::promptOnly);
        for (int i = 0; i < 10'000; ++i) {
            ImageJob job;
            job.sourcePath = ImageJob::promptOnlySourcePath;
            job.outputIndex = i + 1;
            job.promptSnapshot = snapshot.prompt;
            job.batchID = snapshot.id;
            job.outputDateFolder = QStringLiteral("250101");
            job.outputFormat = ImageOutputFormat::jpeg;
            job.generationSettings = empty->captureGenerationSettings();
            job.outputPath = bench.root.path() + QStringLiteral("/output/AI_GENERATED/250101/AI_GEN_ANIME_%1.jpg").arg(i + 1);
            snapshot.jobs.append(job);
        }
        const Result<void, PersistenceError> stored = Persistence(bench.root.path() + QStringLiteral("/data"))
            .writeEncodedData(encodeJson(snapshot), Persistence::activeSnapshotName(LumerantWorkflow::promptOnly));
        if (!stored) {
            state.SkipWithError("the snapshot could not be written");
            return;
        }
        snapshot.jobs.clear();
        snapshot.jobs.squeeze();

        const qint64 before = residentBytes();
        const auto engine = bench.engine(LumerantWorkflow::promptOnly);
        engine->restore();
        while (engine->isRestoring())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QElapsedTimer onGui;
        onGui.start();
        const PersistenceWrite write = engine->saveSnapshotTask(QUrl::fromLocalFile(bench.root.path()));
        const double guiMs = double(onGui.nsecsElapsed()) / 1e6;
        QElapsedTimer total;
        total.start();
        while (!write.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.counters["jobs"] = engine->jobCount();
        state.counters["memory_over_empty_MB"] = double(residentBytes() - before) / 1e6;
        state.counters["snapshot_write_ms"] = double(total.nsecsElapsed()) / 1e6 + guiMs;
        state.counters["snapshot_gui_part_ms"] = guiMs;
    }
}

// A saved prompt-only batch of `count` jobs that a kill left generating, each with `answer` staged
// for its reserved name in the bench's output folder; false (the bench skipped) when it fails.
bool stageSavedBatch(const Bench &bench, int count, const QByteArray &answer, benchmark::State &state)
{
    const QString data = bench.root.path() + QStringLiteral("/data");
    const QString output = bench.root.path() + QStringLiteral("/output");
    BatchSnapshot snapshot;
    snapshot.workflow = LumerantWorkflow::promptOnly;
    snapshot.sourceFolder = bench.root.path();
    snapshot.prompt = QStringLiteral("a lighthouse at dusk");
    snapshot.mode = GenerationMode::anime;
    for (int i = 0; i < count; ++i) {
        ImageJob job;
        job.sourcePath = ImageJob::promptOnlySourcePath;
        job.outputIndex = i + 1;
        job.status = JobStatus::generating;
        job.outputDateFolder = QStringLiteral("250101");
        job.outputFormat = ImageOutputFormat::png;
        job.outputPath = output + QStringLiteral("/AI_GENERATED/250101/AI_GEN_ANIME_%1.png").arg(i + 1, 4, 10, QLatin1Char('0'));
        snapshot.jobs.append(job);
        if (!StagedAnswers::stage(data, StagedAnswer{job, LumerantWorkflow::promptOnly, output, std::nullopt}, answer)) {
            state.SkipWithError("an answer could not be staged");
            return false;
        }
    }
    if (!Persistence(data).writeEncodedData(encodeJson(snapshot), Persistence::activeSnapshotName(LumerantWorkflow::promptOnly))) {
        state.SkipWithError("the snapshot could not be written");
        return false;
    }
    return true;
}

// A launch that finds three 20 MB paid answers staged for the saved batch, and the user presses
// Clear before its read came back: the GUI thread's longest busy stretch until all three are in
// their files.
void stagedAnswersAtALaunch(benchmark::State &state)
{
    QImage noise(2600, 2600, QImage::Format_RGB888);
    for (int y = 0; y < noise.height(); ++y) {
        uchar *row = noise.scanLine(y);
        for (int x = 0; x < noise.bytesPerLine(); ++x)
            row[x] = uchar((x * 7919 + y * 104729) >> 3);
    }
    QByteArray answer;
    QBuffer buffer(&answer);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG", 100);
    for (auto _ : state) {
        Bench bench;
        const QString data = bench.root.path() + QStringLiteral("/data");
        if (!stageSavedBatch(bench, 3, answer, state))
            return;
        const auto engine = bench.engine(LumerantWorkflow::promptOnly);
        const bench::StallMeter stalls;
        QElapsedTimer wall;
        wall.start();
        engine->clearBatch();
        while (!QDir(StagedAnswers::folder(data)).isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.counters["answer_MB"] = double(answer.size()) / 1e6;
        state.counters["until_committed_ms"] = double(wall.nsecsElapsed()) / 1e6;
        state.counters["longest_gui_busy_ms"] = stalls.largestBusyMs();
        state.counters["longest_gui_gap_ms"] = stalls.largestGapMs();
    }
}

// The window holds 1,001 jobs whose paid answers wait for their folder; the folder comes back and
// one pass commits them all: the GUI thread's longest busy stretch until every job shows done and
// every record has gone.
void passOfAThousandAnswers(benchmark::State &state)
{
    constexpr int answers = 1001;
    QByteArray answer;
    QBuffer buffer(&answer);
    buffer.open(QIODevice::WriteOnly);
    QImage(16, 16, QImage::Format_RGB888).save(&buffer, "PNG");
    for (auto _ : state) {
        Bench bench;
        const QString data = bench.root.path() + QStringLiteral("/data");
        const QString output = bench.root.path() + QStringLiteral("/output");
        if (!stageSavedBatch(bench, answers, answer, state))
            return;
        const auto engine = bench.engine(LumerantWorkflow::promptOnly);
        const QString away = output + QStringLiteral("-away");
        QDir().rename(output, away);
        engine->restore();
        while (engine->isRestoring() || !engine->stagedAnswersNotice() || engine->stagedAnswersNotice()->waiting < answers)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QDir().rename(away, output);
        const auto done = [&engine] {
            return std::all_of(engine->jobs().cbegin(), engine->jobs().cend(),
                               [](const ImageJob &job) { return job.status == JobStatus::completed; });
        };
        const bench::StallMeter stalls;
        QElapsedTimer wall;
        wall.start();
        engine->commitWaitingAnswers();
        while (!done() || !QDir(StagedAnswers::folder(data)).isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.counters["until_done_ms"] = double(wall.nsecsElapsed()) / 1e6;
        state.counters["longest_gui_busy_ms"] = stalls.largestBusyMs();
        state.counters["longest_gui_gap_ms"] = stalls.largestGapMs();
    }
}

} // namespace

BENCHMARK(passOfAThousandAnswers)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(stagedAnswersAtALaunch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(promptOnlyBatch)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(tenThousandJobQueue)->Iterations(1)->Unit(benchmark::kMillisecond);
