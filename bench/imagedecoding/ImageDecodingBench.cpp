#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoroTask>

#include "engine/BatchViewModel.h"
#include "library/ImageThumbnailLoader.h"
#include "library/LibraryStore.h"
#include "service/ImageAnswer.h"
#include "support/EngineFixture.h"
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
    const auto converted = co_await ImageAnswer::validatedImageInBackground(std::move(body), AspectRatioOption::square,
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

} // namespace
