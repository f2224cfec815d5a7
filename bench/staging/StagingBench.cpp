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

#include "engine/StagedAnswers.h"
#include "service/ImageAnswer.h"

using namespace lumerant;

namespace {

constexpr int rounds = 9;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A PNG of noise `side` pixels square: incompressible, so the file is about as large as its
// pixels, and a real image for whatever the staging checks of it.
QByteArray noisePng(int side)
{
    QImage image(side, side, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.bytesPerLine() / 4; ++x)
            line[x] = random.generate();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(0);
    writer.write(image);
    return png;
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
    if (image.size() > ImageAnswer::maximumImageBytes)
        qFatal("the image is past what an answer may hold");
    const QByteArray body = answerBody(image);
    QTemporaryDir dataFolder;

    for (auto _ : state) {
        std::vector<double> staged;
        std::vector<double> bare;
        for (int round = 0; round < rounds; ++round) {
            StagedAnswer answer;
            answer.job.outputFormat = ImageOutputFormat::png;
            QByteArray received = body;
            received.detach();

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

            QFile::remove(StagedAnswers::answerPath(dataFolder.path(), answer.job));
            QFile::remove(StagedAnswers::recordPath(dataFolder.path(), answer.job.id));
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

} // namespace
