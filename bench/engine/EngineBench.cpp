#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoroFuture>
#include <QCoroTimer>

#include "base/Preferences.h"
#include "base/Random.h"
#include "engine/AIDataConsentStore.h"
#include "engine/AccountStatusRefresher.h"
#include "engine/BatchViewModel.h"
#include "engine/EngineDesktop.h"
#include "engine/GenerationBackend.h"
#include "engine/GenerationNotificationManager.h"
#include "engine/LocalSignOut.h"
#include "library/LibraryStore.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/LumerantServiceSession.h"
#include "support/StallMeter.h"

using namespace lumerant;
using namespace std::chrono_literals;

namespace {

class BenchDesktop final : public EngineDesktop
{
public:
    explicit BenchDesktop(QString folder) : m_folder(std::move(folder)) {}
    std::optional<QList<QUrl>> chooseSourceItems() override { return std::nullopt; }
    std::optional<QList<QUrl>> chooseReferenceImages() override { return std::nullopt; }
    std::optional<QUrl> chooseOutputFolder(const QUrl &, const QString &) override { return QUrl::fromLocalFile(m_folder); }
    QCoro::Task<bool> openFolder(const QUrl &) override { co_return true; }

private:
    QString m_folder;
};

QByteArray pngImage()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The backend as the real client uses it: a permit of the admission gate, a fixed answer time on
// the wire, the permit back at once, success reported.
class LatencyBackend final : public GenerationBackend
{
public:
    LatencyBackend(GenerationRequestCoordinator &gate, std::chrono::milliseconds latency)
        : m_gate(gate), m_latency(latency), m_image(pngImage())
    {
    }

    QCoro::Task<Result<QByteArray, ServiceError>> generate(QString, ImageRequestOptions options, CancelToken cancel) override
    {
        return send(std::move(options), std::move(cancel));
    }
    QCoro::Task<Result<QByteArray, ServiceError>> edit(QString, QStringList, QString, ImageRequestOptions options, CancelToken cancel) override
    {
        return send(std::move(options), std::move(cancel));
    }

private:
    QCoro::Task<Result<QByteArray, ServiceError>> send(ImageRequestOptions options, CancelToken cancel)
    {
        const std::optional<QUuid> permit = co_await m_gate.acquire(1, cancel);
        if (!permit)
            co_return ServiceError::cancelled();
        if (options.onRequestStarted && !options.onRequestStarted()) {
            m_gate.release(*permit);
            co_return ServiceError::cancelled();
        }
        co_await QCoro::sleepFor(m_latency);
        m_gate.release(*permit);
        m_gate.recordSuccess();
        co_return m_image;
    }

    GenerationRequestCoordinator &m_gate;
    std::chrono::milliseconds m_latency;
    QByteArray m_image;
};

// Nobody signs out during a benchmark, and the credits are not looked at.
class NoSignIn final : public LocalSignOut, public AccountStatusRefresher
{
public:
    void signOutLocally() override {}
    QCoro::Task<> refreshAccountStatus() override { co_return; }
};

// Everything one engine needs, in a temporary folder, with the real clock.
struct Bench
{
    QTemporaryDir root;
    Preferences preferences{QStringLiteral("bench"), root.path() + QStringLiteral("/config")};
    // The backend is a stand-in that never asks for an attestation token.
    LumerantServiceSession session{[](bool, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
        co_return std::optional<QString>();
    }};
    GenerationRequestCoordinator gate;
    GenerationConcurrencySettings concurrency{preferences, gate};
    LibraryStore library{Persistence(root.path() + QStringLiteral("/data"))};
    BenchDesktop desktop{root.path() + QStringLiteral("/output")};
    GenerationNotificationManager notifications{preferences, QDBusConnection(QStringLiteral("no-bus"))};
    LatencyBackend backend{gate, 200ms};
    NoSignIn signIn;

    std::unique_ptr<BatchViewModel> engine(LumerantWorkflow workflow)
    {
        QDir().mkpath(root.path() + QStringLiteral("/output"));
        QDir().mkpath(root.path() + QStringLiteral("/data"));
        session.update(QStringLiteral("token"));
        AIDataConsentStore(preferences).accept(QDateTime::currentDateTimeUtc());
        BatchEngineServices services{.clock = Clock::system(), .preferences = preferences, .session = session,
                                     .concurrency = concurrency, .gate = gate, .desktop = desktop,
                                     .notifications = notifications, .random = Random::system()};
        services.backend = &backend;
        services.stagingBase = root.path() + QStringLiteral("/data");
        auto made = std::make_unique<BatchViewModel>(library, workflow, Persistence(root.path() + QStringLiteral("/data")), signIn,
                                                     signIn, services);
        made->requestOutputLocation();
        return made;
    }
};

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
        // 300 jobs: fifteen starts of twenty while the run goes on, the first one starting it.
        // Each start is a user's click; its own length is reported apart from the run's.
        QElapsedTimer wall;
        wall.start();
        double longestStart = 0;
        for (int batch = 0; batch < jobs / 20; ++batch) {
            QElapsedTimer click;
            click.start();
            engine->start();
            longestStart = std::max(longestStart, double(click.nsecsElapsed()) / 1e6);
        }
        state.counters["longest_start_ms"] = longestStart;
        const bench::StallMeter stalls;
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

} // namespace

BENCHMARK(promptOnlyBatch)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(tenThousandJobQueue)->Iterations(1)->Unit(benchmark::kMillisecond);
