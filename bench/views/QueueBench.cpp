#include <benchmark/benchmark.h>

#include <memory>

#include "localisation/Localizer.h"
#include "views/QueueBatch.h"
#include "views/queue/QueueFeed.h"
#include "views/queue/QueueProjection.h"

using namespace lumerant;
using lumerant::bench::batch;
using lumerant::bench::Batch;

namespace {

// The prompt-only task's title as the feed shows it in English.
const QString &promptTitle()
{
    static const QString title = Localizer::tableText(QStringLiteral("generatedSource"), AppLanguage::en);
    return title;
}

// A feed over the batch's images and roots, without jobs yet.
std::unique_ptr<QueueFeed> feedOfTheBatch()
{
    auto feed = std::make_unique<QueueFeed>([](const QString &) { return true; });
    feed->setLanguage(AppLanguage::en);
    feed->setImages(batch().images);
    feed->setRoots(batch().roots);
    return feed;
}

void BM_QueueProjectionRecompute(benchmark::State &state)
{
    const Batch &b = batch();
    const QString term = state.range(0) ? QStringLiteral("photo-12") : QString();
    for (auto _ : state) {
        auto groups = QueueProjection::sourceGroups(b.images, b.jobs, term, promptTitle());
        auto visible = QueueProjection::visibleQueuePaths(groups);
        auto roots = QueueProjection::rootGroups(b.roots, term);
        benchmark::DoNotOptimize(groups);
        benchmark::DoNotOptimize(visible);
        benchmark::DoNotOptimize(roots);
    }
    state.SetLabel(term.isEmpty() ? "no search" : "search");
}
BENCHMARK(BM_QueueProjectionRecompute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A whole new job list through the feed into both list models (projection and row updates).
void BM_QueueFeedNewJobList(benchmark::State &state)
{
    const Batch &b = batch();
    const std::unique_ptr<QueueFeed> made = feedOfTheBatch();
    QueueFeed &feed = *made;
    // Two lists that differ in one job, made beforehand: the engine's copy is not the feed's cost.
    QList<ImageJob> other = b.jobs;
    other[5000].status = JobStatus::failed;
    feed.setJobs(b.jobs);
    int flip = 0;
    for (auto _ : state)
        feed.setJobs(++flip % 2 ? other : b.jobs);
}
BENCHMARK(BM_QueueFeedNewJobList)->Unit(benchmark::kMillisecond);

// A search typed over the whole batch: the jobs are grouped already.
void BM_QueueFeedSearchKeystroke(benchmark::State &state)
{
    const Batch &b = batch();
    const std::unique_ptr<QueueFeed> made = feedOfTheBatch();
    QueueFeed &feed = *made;
    feed.setJobs(b.jobs);
    int flip = 0;
    for (auto _ : state)
        feed.setSearch(++flip % 2 ? QStringLiteral("photo-1") : QStringLiteral("photo-12"));
}
BENCHMARK(BM_QueueFeedSearchKeystroke)->Unit(benchmark::kMillisecond);

// One job's change until both list models have announced its rows.
void BM_QueueJobChangeReachesRow(benchmark::State &state)
{
    const Batch &b = batch();
    const std::unique_ptr<QueueFeed> made = feedOfTheBatch();
    QueueFeed &feed = *made;
    feed.setJobs(b.jobs);
    int announced = 0;
    QObject::connect(feed.groups(), &QAbstractItemModel::dataChanged, [&announced] { ++announced; });
    QObject::connect(feed.sections(), &QAbstractItemModel::dataChanged, [&announced] { ++announced; });
    ImageJob job = b.jobs.at(7001);
    int flip = 0;
    for (auto _ : state) {
        job.status = ++flip % 2 ? JobStatus::generating : JobStatus::completed;
        feed.jobChanged(job);
    }
    if (announced != 2 * flip)
        state.SkipWithError("a change did not reach both rows");
}
BENCHMARK(BM_QueueJobChangeReachesRow)->Unit(benchmark::kMicrosecond);

} // namespace
