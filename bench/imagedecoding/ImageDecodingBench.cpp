#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoroTask>

#include "base/Background.h"
#include "engine/BatchViewModel.h"
#include "library/ImageThumbnailLoader.h"
#include "library/LibraryStore.h"
#include "model/LargeDecodePermit.h"
#include "model/ProductConsistencyChecker.h"
#include "service/ImageAnswer.h"
#include "support/EngineFixture.h"
#include "support/LargeDecodePermitWaits.h"
#include "support/TestImages.h"

using namespace lumerant;
using lumerant::bench::Bench;

namespace {

constexpr int thumbnails = 16;
constexpr int manyThumbnails = 64;
constexpr int rounds = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The time from asking to save a preset until the save is acknowledged.
double presetSaveMs(LibraryStore &library, int round)
{
    QElapsedTimer timer;
    timer.start();
    const bool saved = QCoro::waitFor(library.savePreset(
        PromptPreset{.name = QStringLiteral("preset %1").arg(round), .prompt = QStringLiteral("a lighthouse at dusk")}));
    benchmark::DoNotOptimize(saved);
    return double(timer.nsecsElapsed()) / 1e6;
}

// One prompt-only job: the time from the backend's answer until the run has staged, committed and
// recorded the image.
double commitMs(BatchViewModel &engine, Bench &bench)
{
    bool finished = false;
    const auto connection = QObject::connect(&engine, &BatchViewModel::runFinished, [&finished] { finished = true; });
    engine.start();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
    return bench.backend.msSinceLastAnswer();
}

QCoro::Task<> loadThumbnail(QString path, int &loaded)
{
    co_await ImageThumbnailLoader::load(std::move(path), 320);
    ++loaded;
}

struct Figures
{
    std::vector<double> saves;
    std::vector<double> commits;
};

// Medians alone and under load, and the slowest under load: the first one waited longest when
// saves queued behind the decodes.
void report(benchmark::State &state, const std::string &name, const std::vector<double> &alone,
            const std::vector<double> &loaded)
{
    const double worst = *std::max_element(loaded.begin(), loaded.end());
    state.counters[name + "_alone_ms"] = median(alone);
    state.counters[name + "_loaded_ms"] = median(loaded);
    state.counters[name + "_loaded_worst_ms"] = worst;
    state.counters[name + "_worst_ratio"] = worst / median(alone);
}

Figures measure(Bench &bench, BatchViewModel &engine)
{
    Figures figures;
    for (int round = 0; round < rounds; ++round) {
        figures.saves.push_back(presetSaveMs(bench.library, round));
        figures.commits.push_back(commitMs(engine, bench));
    }
    return figures;
}

// Sixteen thumbnails of progressive JPEGs that declare 12,247 × 12,247 pixels: each holds 430 MiB
// of coefficients, over Qt's allocation limit, so they decode one at a time with the large-decode
// permit while the others wait for it. Meanwhile preset saves and a generated image's commit are
// acknowledged about as fast as without them (the aim: each within twice its time alone).
void savesAndCommitsWhileLargeThumbnailsLoad(benchmark::State &state)
{
    QTemporaryDir pictures;
    const QByteArray header = test::jpegDeclaring(12'247, 12'247, true);
    for (int i = 0; i < thumbnails; ++i)
        test::writeFile(pictures.filePath(QStringLiteral("%1.jpg").arg(i)), header);

    for (auto _ : state) {
        Bench bench;
        QCoro::waitFor(bench.library.loadPersistedContent());
        const auto engine = bench.engine(LumerantWorkflow::promptOnly);
        engine->setPrompt(QStringLiteral("a lighthouse at dusk"));
        engine->setIsFreeMode(true);
        bench.preferences.setBoolean(QStringLiteral("customerSafeMode"), false);
        engine->setPerImage(1);
        commitMs(*engine, bench); // the first run sets up the output folder

        const Figures alone = measure(bench, *engine);

        int loaded = 0;
        std::vector<QCoro::Task<>> loads;
        QElapsedTimer loading;
        loading.start();
        for (int i = 0; i < thumbnails; ++i)
            loads.push_back(loadThumbnail(pictures.filePath(QStringLiteral("%1.jpg").arg(i)), loaded));
        const Figures busy = measure(bench, *engine);
        state.counters["thumbnails_done_meanwhile"] = loaded;
        while (loaded < thumbnails)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.counters["thumbnails_s"] = double(loading.nsecsElapsed()) / 1e9;

        report(state, "save", alone.saves, busy.saves);
        report(state, "commit", alone.commits, busy.commits);
    }
}
BENCHMARK(savesAndCommitsWhileLargeThumbnailsLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The backend's answer: the image as base64 in the JSON body.
QByteArray answerBody(const QByteArray &image)
{
    const QJsonObject item{{QStringLiteral("b64_json"), QString::fromLatin1(image.toBase64())}};
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{item}}}).toJson(QJsonDocument::Compact);
}

// The time of one answer's conversion as the client runs it: checked, decoded, cut to a square
// and encoded again, on the decoding pool.
QCoro::Task<bool> convertAnswer(QByteArray body)
{
    const auto received = co_await ImageAnswer::imageBytesInBackground(std::move(body));
    if (!received)
        co_return false;
    const auto converted = co_await ImageAnswer::convertedImageInBackground(received.value(), AspectRatioOption::square,
                                                                            ImageOutputFormat::png, ImageOutputQuality::high);
    co_return converted.ok();
}

double answerMs(const QByteArray &body)
{
    QElapsedTimer timer;
    timer.start();
    if (!QCoro::waitFor(convertAnswer(body)))
        qFatal("the answer was refused");
    return double(timer.nsecsElapsed()) / 1e6;
}

// A received 1536 × 1024 PNG answer converted alone, and while 64 thumbnails of large progressive
// JPEGs load (a gallery scrolled past them): the aim is within twice its time alone.
void answerWhileManyLargeThumbnailsLoad(benchmark::State &state)
{
    QTemporaryDir pictures;
    const QByteArray header = test::jpegDeclaring(12'247, 12'247, true);
    for (int i = 0; i < manyThumbnails; ++i)
        test::writeFile(pictures.filePath(QStringLiteral("%1.jpg").arg(i)), header);
    const QByteArray body = answerBody(test::encodedImage({1536, 1024}, "png"));

    for (auto _ : state) {
        std::vector<double> alone;
        for (int round = 0; round < rounds; ++round)
            alone.push_back(answerMs(body));

        int loaded = 0;
        std::vector<QCoro::Task<>> loads;
        for (int i = 0; i < manyThumbnails; ++i)
            loads.push_back(loadThumbnail(pictures.filePath(QStringLiteral("%1.jpg").arg(i)), loaded));
        std::vector<double> busy;
        for (int round = 0; round < rounds; ++round)
            busy.push_back(answerMs(body));
        state.counters["thumbnails_done_meanwhile"] = loaded;
        while (loaded < manyThumbnails)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

        report(state, "answer", alone, busy);
    }
}
BENCHMARK(answerWhileManyLargeThumbnailsLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Genuine progressive photos on disk: one of 8,000 × 6,000 that the user previews or whose
// consistency is checked, and a gallery of sixteen of 12,000 × 12,000 (about 430 MiB of coefficients
// each, so each thumbnail takes the large-decode permit). Made once: the large one takes a while.
struct LargePhotos
{
    LargePhotos()
    {
        photo = folder.filePath(QStringLiteral("photo.jpg"));
        test::writeFile(photo, test::progressivePhoto({8'000, 6'000}));
        const QByteArray largePhoto = test::progressivePhoto({12'000, 12'000});
        for (int i = 0; i < thumbnails; ++i) {
            gallery.push_back(folder.filePath(QStringLiteral("large-%1.jpg").arg(i)));
            test::writeFile(gallery.back(), largePhoto);
        }
        small = folder.filePath(QStringLiteral("small.jpg"));
        test::writeFile(small, test::encodedImage({640, 480}, "jpeg"));
    }

    QTemporaryDir folder;
    QString photo;
    std::vector<QString> gallery;
    QString small;
    // What the check compares the photo with: a generated image as the backend sends it.
    QByteArray generated = test::encodedImage({1536, 1024}, "png");
};

const LargePhotos &largePhotos()
{
    static const LargePhotos photos;
    return photos;
}

// The reference preview's size.
constexpr int previewSide = 1'400;

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double previewMs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const QImage image = QCoro::waitFor(ImageThumbnailLoader::load(path, previewSide, {}, ImageThumbnailLoader::Purpose::preview));
    if (image.isNull())
        qFatal("the preview was not decoded");
    return msSince(timer);
}

double checkMs(const QString &source, const QByteArray &generated)
{
    QElapsedTimer timer;
    timer.start();
    if (!QCoro::waitFor(ProductConsistencyChecker::evaluate(source, generated)))
        qFatal("the check gave no score");
    return msSince(timer);
}

// A gallery's thumbnail load that can be cancelled, and when it ended.
struct ThumbnailLoad
{
    CancelToken cancel = CancelToken::create();
    bool ended = false;
    bool decoded = false;
    double endedMs = 0;
};

QCoro::Task<> loadThumbnail(QString path, const QElapsedTimer &clock, ThumbnailLoad &load)
{
    const QImage image = co_await ImageThumbnailLoader::load(std::move(path), 320, load.cancel);
    load.decoded = !image.isNull();
    load.endedMs = msSince(clock);
    load.ended = true;
}

std::vector<QString> galleryPaths(int count)
{
    std::vector<QString> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(largePhotos().gallery[std::size_t(i) % thumbnails]);
    return paths;
}

// Loads of pictures as a gallery asks for them, each to be cancelled.
class GalleryLoads
{
public:
    explicit GalleryLoads(int count)
        : GalleryLoads(galleryPaths(count))
    {
    }
    explicit GalleryLoads(const std::vector<QString> &paths)
        : m_loads(paths.size())
    {
        m_clock.start();
        for (std::size_t i = 0; i < paths.size(); ++i)
            m_tasks.push_back(loadThumbnail(paths[i], m_clock, m_loads[i]));
    }

    // Cancels every load; returns when, on the loads' clock.
    double cancelAll()
    {
        for (const ThumbnailLoad &load : m_loads)
            load.cancel.cancel();
        return msSince(m_clock);
    }

    // The time from `since` until each load ended, in ms.
    std::vector<double> untilEnded(double since)
    {
        const auto allEnded = [this] {
            return std::all_of(m_loads.begin(), m_loads.end(), [](const ThumbnailLoad &load) { return load.ended; });
        };
        while (!allEnded())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::vector<double> ends;
        for (const ThumbnailLoad &load : m_loads)
            ends.push_back(std::max(0.0, load.endedMs - since));
        return ends;
    }

    GalleryLoads(const GalleryLoads &) = delete;
    GalleryLoads &operator=(const GalleryLoads &) = delete;

    const QElapsedTimer &clock() const { return m_clock; }

    int decoded() const
    {
        return int(std::count_if(m_loads.begin(), m_loads.end(), [](const ThumbnailLoad &load) { return load.decoded; }));
    }

private:
    QElapsedTimer m_clock;
    std::vector<ThumbnailLoad> m_loads;
    std::vector<QCoro::Task<>> m_tasks;
};

// Starts a decode that takes the large-decode permit and returns once it holds a place: every place
// is held meanwhile, so that the decode is the only one waiting when they are let go.
void startHoldingThePermit(const std::function<void()> &start)
{
    std::vector<LargeDecodePermit::Lease> before = test::holdEveryPlace();
    start();
    test::untilWaitingForPermit(1);
    before.clear();
    test::untilWaitingForPermit(0);
}

int thumbnailThreads()
{
    return backgroundPool(BackgroundPriority::Thumbnail).maxThreadCount();
}

// The preview and the consistency check of a genuine 8,000 × 6,000 progressive photo, alone and
// while the thumbnails of sixteen genuine 12,000 × 12,000 photos load (one decoding with the
// large-decode permit, the others waiting for it): the aim is within twice their time alone. An
// awaited decode takes the permit ahead of the waiting thumbnails, and the one holding it gives it
// back.
void previewAndCheckWhileLargeThumbnailsLoad(benchmark::State &state)
{
    const LargePhotos &photos = largePhotos();
    for (auto _ : state) {
        std::vector<double> previewsAlone, checksAlone, previewsLoaded, checksLoaded;
        for (int round = 0; round < rounds; ++round) {
            previewsAlone.push_back(previewMs(photos.photo));
            checksAlone.push_back(checkMs(photos.photo, photos.generated));
        }

        GalleryLoads gallery(thumbnails);
        // One holds the permit, the others of the pool's threads wait for it.
        test::untilWaitingForPermit(std::min(thumbnails, thumbnailThreads()) - 1);
        for (int round = 0; round < rounds; ++round) {
            previewsLoaded.push_back(previewMs(photos.photo));
            checksLoaded.push_back(checkMs(photos.photo, photos.generated));
        }
        state.counters["thumbnails_done_meanwhile"] = gallery.decoded();
        gallery.untilEnded(gallery.cancelAll());

        report(state, "preview", previewsAlone, previewsLoaded);
        report(state, "check", checksAlone, checksLoaded);
    }
}
BENCHMARK(previewAndCheckWhileLargeThumbnailsLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// While the large-decode permit is held (as two previews hold it while they decode), as many thumbnail
// loads of large photos as the thumbnail pool has threads wait for it; then each is cancelled. The
// aim: each has left the permit and freed its thread within 50 ms, and a small thumbnail asked for
// next decodes at once.
void cancelledLoadsWaitingForThePermitLeave(benchmark::State &state)
{
    QThreadPool &pool = backgroundPool(BackgroundPriority::Thumbnail);
    std::vector<double> ends, threadsFree, smalls;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            std::vector<LargeDecodePermit::Lease> held = test::holdEveryPlace();
            GalleryLoads waiting(thumbnailThreads());
            test::untilWaitingForPermit(thumbnailThreads());

            const double cancelled = waiting.cancelAll();
            // Polled in short sleeps, so that this thread takes no core from the waking ones.
            while (pool.activeThreadCount() > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            threadsFree.push_back(msSince(waiting.clock()) - cancelled);
            const std::vector<double> ended = waiting.untilEnded(cancelled);
            ends.push_back(*std::max_element(ended.begin(), ended.end()));
            QElapsedTimer small;
            small.start();
            if (QCoro::waitFor(ImageThumbnailLoader::load(largePhotos().small, 320)).isNull())
                qFatal("the small thumbnail was not decoded");
            smalls.push_back(msSince(small));
        }
    }
    state.counters["cancelled_load_ended_worst_ms"] = *std::max_element(ends.begin(), ends.end());
    state.counters["threads_free_worst_ms"] = *std::max_element(threadsFree.begin(), threadsFree.end());
    state.counters["small_thumbnail_next_worst_ms"] = *std::max_element(smalls.begin(), smalls.end());
}
BENCHMARK(cancelledLoadsWaitingForThePermitLeave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every core busy at normal weight while it lives.
class BusyCores
{
public:
    explicit BusyCores(bool busy)
    {
        for (int i = 0; busy && i < QThread::idealThreadCount(); ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed))
                    ;
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// How long an awaited decode waits for the large-decode permit while a thumbnail of a 12,000 ×
// 12,000 photo decodes with it, on a thumbnail thread a tenth of a normal thread's weight: with
// idle cores, and with every core busy at normal weight. It takes the other place at once.
void awaitedDecodeTakesThePermitFromAThumbnail(benchmark::State &state)
{
    LargeDecodePermit &permit = LargeDecodePermit::process();
    std::vector<double> waits;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            std::optional<GalleryLoads> holder;
            startHoldingThePermit([&] { holder.emplace(1); });
            // Well into its decode.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const BusyCores cores(state.range(0) != 0);
            QElapsedTimer asked;
            asked.start();
            const LargeDecodePermit::Lease awaited = permit.acquire(DecodePriority::awaited, {});
            waits.push_back(msSince(asked));
            holder->untilEnded(holder->cancelAll());
        }
    }
    state.counters["awaited_wait_median_ms"] = median(waits);
    state.counters["awaited_wait_worst_ms"] = *std::max_element(waits.begin(), waits.end());
}
BENCHMARK(awaitedDecodeTakesThePermitFromAThumbnail)
    ->ArgName("busy_cores")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Genuine pictures that Qt's readers decode in full before they scale them, and cannot stop: a
// 16-bit RGBA PNG of 5,600 × 5,600 (500 MB at its peak) and a lossless WebP of 4,400 × 4,400 (155 MB;
// Qt writes lossless WebP only at its slowest setting, so it is no larger). Made once.
struct UnstoppablePictures
{
    UnstoppablePictures()
    {
        png = folder.filePath(QStringLiteral("deep.png"));
        test::writeFile(png, test::encode(test::photoLike({5'600, 5'600}).convertToFormat(QImage::Format_RGBA64), "png"));
        webp = folder.filePath(QStringLiteral("lossless.webp"));
        test::writeFile(webp, test::encode(test::photoLike({4'400, 4'400}), "webp", 100));
    }

    QTemporaryDir folder;
    QString png;
    QString webp;
};

const UnstoppablePictures &unstoppablePictures()
{
    static const UnstoppablePictures pictures;
    return pictures;
}

constexpr int besideRounds = 3;

// The preview and the consistency check of the genuine 8,000 × 6,000 photo, each asked for 0.3 s
// after a thumbnail of a large picture that Qt cannot stop started its decode with the permit,
// as a ratio to their time alone: the aim is about 1 (the awaited decode starts within 0.1 s
// beside the thumbnail), where waiting the thumbnail out took 2–5 times as long.
void previewAndCheckBesideAThumbnailThatCannotStop(benchmark::State &state)
{
    const LargePhotos &photos = largePhotos();
    const QString thumbnail = state.range(0) == 0 ? unstoppablePictures().png : unstoppablePictures().webp;
    for (auto _ : state) {
        std::vector<double> previewsAlone, checksAlone, previewsBeside, checksBeside, thumbnailsMs;
        for (int round = 0; round < rounds; ++round) {
            previewsAlone.push_back(previewMs(photos.photo));
            checksAlone.push_back(checkMs(photos.photo, photos.generated));
        }
        for (int round = 0; round < besideRounds; ++round) {
            for (const bool check : {false, true}) {
                std::optional<GalleryLoads> holder;
                startHoldingThePermit([&] { holder.emplace(std::vector<QString>{thumbnail}); });
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (check)
                    checksBeside.push_back(checkMs(photos.photo, photos.generated));
                else
                    previewsBeside.push_back(previewMs(photos.photo));
                thumbnailsMs.push_back(holder->untilEnded(0).front());
                if (holder->decoded() != 1)
                    qFatal("the thumbnail was not decoded");
            }
        }
        report(state, "preview", previewsAlone, previewsBeside);
        report(state, "check", checksAlone, checksBeside);
        state.counters["preview_median_ratio"] = median(previewsBeside) / median(previewsAlone);
        state.counters["check_median_ratio"] = median(checksBeside) / median(checksAlone);
        state.counters["thumbnail_median_ms"] = median(thumbnailsMs);
    }
}
BENCHMARK(previewAndCheckBesideAThumbnailThatCannotStop)
    ->ArgName("webp")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

constexpr int progressThumbnails = 8;
constexpr qint64 previewingMs = 20'000;

// Eight thumbnails of genuine 12,000 × 12,000 photos asked for as 20 s of previews of the 8,000 ×
// 6,000 photo begin, one after another: the thumbnails keep decoding beside them (none is asked to
// give way), where before each preview sent the decoding one back to its start.
void thumbnailsProgressWhilePreviewsComeOneAfterAnother(benchmark::State &state)
{
    const LargePhotos &photos = largePhotos();
    for (auto _ : state) {
        // One such thumbnail's time with no preview beside it, on this machine as loaded now.
        state.counters["thumbnail_alone_s"] = GalleryLoads(1).untilEnded(0).front() / 1e3;
        GalleryLoads gallery(progressThumbnails);
        QElapsedTimer previewing;
        previewing.start();
        int previews = 0;
        while (previewing.elapsed() < previewingMs) {
            previewMs(photos.photo);
            ++previews;
        }
        state.counters["previews"] = previews;
        state.counters["thumbnails_done_while_previewing"] = gallery.decoded();
        const std::vector<double> ends = gallery.untilEnded(0);
        state.counters["thumbnails_first_done_s"] = *std::min_element(ends.begin(), ends.end()) / 1e3;
        state.counters["thumbnails_all_done_s"] = *std::max_element(ends.begin(), ends.end()) / 1e3;
    }
}
BENCHMARK(thumbnailsProgressWhilePreviewsComeOneAfterAnother)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
