/*
 * Benchmarks JSON encoding and decoding of a 10,000-job batch snapshot, a write of a document at
 * Persistence's size cap, and a burst of queued saves expected to coalesce. The snapshot is built
 * outside each timed loop. For the burst, the snapshot is wrapped in a type whose writeJson bumps
 * a shared atomic counter. That lets the benchmark report how many encodes actually happened per
 * burst next to the elapsed time.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include <QCoroTask>
#include <QTemporaryDir>

#include "library/Persistence.h"
#include "library/PersistenceWriteQueue.h"
#include "model/BatchSnapshot.h"

using namespace lumerant;

namespace {

// A product-model batch of 10,000 jobs, each with its frozen settings, as a long run saves it.
BatchSnapshot largeSnapshot()
{
    BatchSnapshot snapshot;
    snapshot.schemaVersion = BatchSnapshot::currentSchemaVersion;
    snapshot.sourceFolder = QStringLiteral("/home/user/Pictures/catalogue");
    snapshot.outputFolder = snapshot.sourceFolder + QStringLiteral("/AI_OUTPUT");
    snapshot.prompt = QStringLiteral("A model wearing the product in a bright studio, soft shadows, catalogue style.");
    snapshot.perImage = 4;
    snapshot.workflow = LumerantWorkflow::productModel;
    GenerationSettingsSnapshot settings;
    settings.workflow = LumerantWorkflow::productModel;
    settings.referencePaths = {QStringLiteral("/home/user/Pictures/reference/model.jpg")};
    settings.variationProfile = ProductModelVariationProfile::catalog;
    const QUuid batch = QUuid::createUuid();
    // i / 4 gives four jobs per source file, matching perImage 4: jobs 0–3 share product_00000 and
    // job 4 starts product_00001. Every third job (i = 0, 3, 6…) is completed with an output path
    // and score, 3,334 in all; the rest wait.
    for (int i = 0; i < 10'000; ++i) {
        ImageJob job;
        job.sourcePath = QStringLiteral("/home/user/Pictures/catalogue/product_%1.jpg").arg(i / 4, 5, 10, QChar(u'0'));
        // 1-based, so the last job's index is 10,000.
        job.outputIndex = i + 1;
        job.status = i % 3 == 0 ? JobStatus::completed : JobStatus::waiting;
        if (job.status == JobStatus::completed) {
            job.outputPath = snapshot.outputFolder + QStringLiteral("/general/output_%1.png").arg(i);
            job.consistencyScore = 0.9;
        }
        job.attempts = 1;
        job.batchID = batch;
        job.outputFormat = ImageOutputFormat::png;
        job.generationSettings = settings;
        snapshot.jobs.append(job);
    }
    return snapshot;
}

void encodeSnapshot(benchmark::State &state)
{
    const BatchSnapshot snapshot = largeSnapshot();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = encodeJson(snapshot);
        // Taken from the last iteration; SetBytesProcessed assumes every encode has this size.
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.constData());
    }
    state.counters["documentBytes"] = double(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(encodeSnapshot)->Unit(benchmark::kMillisecond);

void decodeSnapshot(benchmark::State &state)
{
    const QByteArray encoded = encodeJson(largeSnapshot());
    for (auto _ : state) {
        const auto decoded = decodeJson<BatchSnapshot>(encoded);
        // Fails on a decode error or on any job count other than the 10,000 built.
        if (!decoded || decoded.value().jobs.size() != 10'000)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(&decoded);
    }
    state.SetBytesProcessed(state.iterations() * encoded.size());
}
BENCHMARK(decodeSnapshot)->Unit(benchmark::kMillisecond);

// A routine write of a document at the size cap: temporary file, fsync, rename, fsync of the folder.
void routineWrite16MiB(benchmark::State &state)
{
    QTemporaryDir folder;
    const Persistence persistence(folder.path());
    // One bracket, maximumDocumentBytes − 2 spaces and one bracket add up to exactly
    // maximumDocumentBytes bytes.
    const QByteArray document = '[' + QByteArray(Persistence::maximumDocumentBytes - 2, ' ') + ']';
    for (auto _ : state) {
        if (!persistence.writeEncodedData(document, QStringLiteral("history.json")))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(routineWrite16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 saves of the 10,000-job snapshot requested in one burst, as a run that changes a job
// after each result would: they must coalesce into the newest write, not queue 1,000 rewrites.
struct CountingSnapshot
{
    BatchSnapshot snapshot;
    std::shared_ptr<std::atomic<int>> encodes;

    // Decoding leaves encodes null, and writeJson dereferences it, so only instances built with a
    // counter may be written.
    static CountingSnapshot readJson(JsonReader &reader) { return {BatchSnapshot::readJson(reader), nullptr}; }
    void writeJson(JsonWriter &writer) const
    {
        // One count per actual encode of this value; all 1,000 copies in a burst share the same
        // atomic counter.
        ++*encodes;
        snapshot.writeJson(writer);
    }
};

// Awaits every task in order and returns the result of the last one, the save with the highest
// revision; earlier results are overwritten.
QCoro::Task<PersistenceWriteResult> lastOf(std::vector<QCoro::Task<PersistenceWriteResult>> tasks)
{
    PersistenceWriteResult last;
    for (auto &task : tasks)
        last = co_await task;
    co_return last;
}

void burstOfSnapshotSaves(benchmark::State &state)
{
    QTemporaryDir folder;
    PersistenceWriteQueue queue{Persistence(folder.path())};
    const BatchSnapshot snapshot = largeSnapshot();
    auto encodes = std::make_shared<std::atomic<int>>(0);
    // Keeps rising across iterations, so each burst is newer than any earlier one: the first burst
    // uses revisions 1–1000, the second 1001–2000.
    quint64 revision = 0;
    for (auto _ : state) {
        std::vector<QCoro::Task<PersistenceWriteResult>> tasks;
        for (int i = 0; i < 1000; ++i)
            tasks.push_back(queue.enqueue(CountingSnapshot{snapshot, encodes}, QStringLiteral("active-productModel.json"), ++revision));
        // Only the newest save's result is compared with written().
        if (QCoro::waitFor(lastOf(std::move(tasks))) != PersistenceWriteResult::written())
            state.SkipWithError("the newest save was not written");
    }
    // Encodes per burst: 1.0 would mean a single write per burst, 1000 would mean no coalescing at
    // all.
    state.counters["writesPerBurst"] = double(encodes->load()) / double(state.iterations());
}
BENCHMARK(burstOfSnapshotSaves)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
