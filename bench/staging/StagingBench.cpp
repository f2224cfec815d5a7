#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QCoroTask>

#include "base/Background.h"
#include "engine/StagedAnswers.h"
#include "library/ImageThumbnailLoader.h"
#include "service/ImageAnswer.h"

using namespace lumerant;

namespace {

constexpr int rounds = 9;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Random pixels: no encoder makes them much smaller than they are.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.bytesPerLine() / 4; ++x)
            line[x] = random.generate();
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setCompression(0);
    writer.write(image);
    if (bytes.size() > ImageAnswer::maximumImageBytes)
        qFatal("the image is past what an answer may hold");
    return bytes;
}

// A PNG of noise `side` pixels square: incompressible, so the file is about as large as its
// pixels, and a real image for whatever the staging checks of it.
QByteArray noisePng(int side)
{
    return encoded(noise(QSize(side, side)), "png");
}

// A PNG answer of a new job, and a copy of the body of its own, as the network hands each answer
// its own buffer.
std::pair<StagedAnswer, QByteArray> freshAnswer(const QByteArray &body)
{
    StagedAnswer answer;
    answer.job.outputFormat = ImageOutputFormat::png;
    QByteArray received = body;
    received.detach();
    return {answer, received};
}

// A staged answer's files go once it is timed, so that every round writes anew.
void removeStaged(const QString &dataFolder, const StagedAnswer &answer)
{
    QFile::remove(StagedAnswers::answerPath(dataFolder, answer.job));
    QFile::remove(StagedAnswers::recordPath(dataFolder, answer.job.id));
}

// The backend's answer around the image, with the fields it sends beside it.
QByteArray answerBody(const QByteArray &image)
{
    return R"({"created":1700000000,"data":[{"b64_json":")" + image.toBase64() + R"("}],"usage":{"total_tokens":4160}})";
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// From the last byte of the answer received to its image's bytes staged on disk: the image taken
// out of the body and staged with its record, each fsync'ed. Beside it, the same bytes written to
// a file and fsync'ed alone: the floor. The aim is within 1.5 times the floor.
void stagedAnswer(benchmark::State &state)
{
    const QByteArray image = noisePng(int(state.range(0)));
    const QByteArray body = answerBody(image);
    QTemporaryDir dataFolder;

    for (auto _ : state) {
        std::vector<double> staged;
        std::vector<double> bare;
        for (int round = 0; round < rounds; ++round) {
            auto [answer, received] = freshAnswer(body);
            QElapsedTimer timer;
            timer.start();
            const Result<QByteArray, ServiceError> bytes = ImageAnswer::imageBytes(std::move(received));
            if (!bytes || !StagedAnswers::stage(dataFolder.path(), answer, bytes.value()))
                qFatal("the answer was not staged");
            staged.push_back(msSince(timer));

            QFile file(dataFolder.filePath(QStringLiteral("bare-%1.png").arg(round)));
            timer.restart();
            if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.flush() || ::fsync(file.handle()) != 0)
                qFatal("the bytes were not written");
            file.close();
            bare.push_back(msSince(timer));

            removeStaged(dataFolder.path(), answer);
            file.remove();
        }
        state.counters["image_MB"] = image.size() / 1e6;
        state.counters["staged_ms"] = median(staged);
        state.counters["bare_write_ms"] = median(bare);
        state.counters["ratio"] = median(staged) / median(bare);
    }
}
// Noise PNGs of about 1, 15 and 25 MB (the largest an answer may hold).
BENCHMARK(stagedAnswer)->Arg(576)->Arg(2'232)->Arg(2'880)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The app's own path from the answer's body to its staged bytes: the image taken out and staged on
// their pool, each step awaited from the event loop as the client and the engine await them.
QCoro::Task<bool> takeAndStage(QByteArray body, QString dataFolder, StagedAnswer answer)
{
    const Result<QByteArray, ServiceError> bytes = co_await ImageAnswer::imageBytesInBackground(std::move(body));
    if (!bytes)
        co_return false;
    const Result<void, OutputCommitError> staged = co_await StagedAnswers::stageInBackground(dataFolder, answer, bytes.value());
    co_return staged.ok();
}

double stagedOnce(const QByteArray &body, const QString &dataFolder)
{
    auto [answer, received] = freshAnswer(body);
    QElapsedTimer timer;
    timer.start();
    if (!QCoro::waitFor(takeAndStage(std::move(received), dataFolder, answer)))
        qFatal("the answer was not staged");
    const double ms = msSince(timer);
    removeStaged(dataFolder, answer);
    return ms;
}

// Work that keeps the other pools busy until `stop`: paid answers converted (decoded, cut and
// encoded as PNG) one after another, and thumbnails of a large photo loaded one after another.
QCoro::Task<> keepConverting(QByteArray received, std::shared_ptr<bool> stop, std::shared_ptr<int> done)
{
    while (!*stop) {
        co_await ImageAnswer::convertedImageInBackground(received, AspectRatioOption::square, ImageOutputFormat::png,
                                                         ImageOutputQuality::high);
        ++*done;
    }
}

QCoro::Task<> keepThumbnailing(QString path, std::shared_ptr<bool> stop, std::shared_ptr<int> done)
{
    while (!*stop) {
        co_await ImageThumbnailLoader::load(path, 512);
        ++*done;
    }
}

// The same answer staged alone and while two large conversions and 16 thumbnails run, on the app's
// pools. The aim: staged under that load within 1.5 times of alone.
void stagedAnswerUnderLoad(benchmark::State &state)
{
    const QByteArray image = noisePng(int(state.range(0)));
    const QByteArray body = answerBody(image);
    QTemporaryDir dataFolder;
    // A 12-megapixel photo of noise: its conversion decodes, cuts and deflates a 27 MB PNG.
    const QByteArray largeJpeg = encoded(noise(QSize(4000, 3000)), "jpeg");
    const QString photoPath = dataFolder.filePath(QStringLiteral("photo.jpg"));
    QFile photoFile(photoPath);
    if (!photoFile.open(QIODevice::WriteOnly) || photoFile.write(largeJpeg) != largeJpeg.size())
        qFatal("the photo was not written");
    photoFile.close();

    for (auto _ : state) {
        std::vector<double> alone;
        for (int round = 0; round < rounds; ++round)
            alone.push_back(stagedOnce(body, dataFolder.path()));

        const auto stop = std::make_shared<bool>(false);
        const auto conversions = std::make_shared<int>(0);
        const auto thumbnails = std::make_shared<int>(0);
        std::vector<QCoro::Task<>> load;
        for (int i = 0; i < 2; ++i)
            load.push_back(keepConverting(largeJpeg, stop, conversions));
        for (int i = 0; i < 16; ++i)
            load.push_back(keepThumbnailing(photoPath, stop, thumbnails));
        // Let the load reach its stride: both conversions decoding, the thumbnails queued.
        QElapsedTimer warmUp;
        warmUp.start();
        while (warmUp.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::vector<double> loaded;
        const int conversionsBefore = *conversions;
        const int thumbnailsBefore = *thumbnails;
        QElapsedTimer loadedTime;
        loadedTime.start();
        for (int round = 0; round < rounds; ++round)
            loaded.push_back(stagedOnce(body, dataFolder.path()));
        // The load kept going meanwhile: what it finished per second of the staged rounds.
        state.counters["conversions_per_s"] = (*conversions - conversionsBefore) / (loadedTime.elapsed() / 1e3);
        state.counters["thumbnails_per_s"] = (*thumbnails - thumbnailsBefore) / (loadedTime.elapsed() / 1e3);
        *stop = true;
        for (QCoro::Task<> &work : load)
            QCoro::waitFor(std::move(work));

        state.counters["image_MB"] = image.size() / 1e6;
        state.counters["alone_ms"] = median(alone);
        state.counters["loaded_ms"] = median(loaded);
        state.counters["ratio"] = median(loaded) / median(alone);
    }
}
BENCHMARK(stagedAnswerUnderLoad)->Arg(576)->Arg(2'232)->Arg(2'880)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
