#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <thread>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include "service/ImageAnswer.h"

using namespace lumerant;

namespace {

// A noise PNG (incompressible, so the file is about as large as its pixels) wrapped in the
// backend's answer: about 20 MB of JSON.
const QByteArray &answerBody()
{
    // Built with as little memory as possible, so that the peak measured afterwards is the
    // conversion's own.
    static const QByteArray body = [] {
        QByteArray png;
        {
            QImage image(2560, 1920, QImage::Format_RGB888);
            QRandomGenerator random(7);
            for (int y = 0; y < image.height(); ++y) {
                uchar *line = image.scanLine(y);
                for (int x = 0; x < image.width() * 3; ++x)
                    line[x] = static_cast<uchar>(random.bounded(256));
            }
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.setCompression(1);
            writer.write(image);
        }
        return QByteArray(R"({"data":[{"b64_json":")") + png.toBase64() + R"("}]})";
    }();
    return body;
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

void convert(benchmark::State &state, AspectRatioOption ratio, ImageOutputFormat format)
{
    const QByteArray &body = answerBody();
    const double baseline = peakResidentMegabytes();
    for (auto _ : state) {
        auto result = ImageAnswer::validatedImage(body, ratio, format, ImageOutputQuality::high);
        if (!result.ok())
            state.SkipWithError("the answer was refused");
        benchmark::DoNotOptimize(result);
    }
    state.counters["reply_MB"] = body.size() / 1e6;
    state.counters["peak_RSS_MB"] = peakResidentMegabytes();
    state.counters["before_RSS_MB"] = baseline;
    state.counters["growth_MB"] = peakResidentMegabytes() - baseline;
}

void BM_CropToJpeg(benchmark::State &state)
{
    convert(state, AspectRatioOption::sixteenNine, ImageOutputFormat::jpeg);
}
void BM_CropToPng(benchmark::State &state)
{
    convert(state, AspectRatioOption::nineSixteen, ImageOutputFormat::png);
}
void BM_Unchanged(benchmark::State &state)
{
    convert(state, AspectRatioOption::original, ImageOutputFormat::png);
}

// The largest answer a decode's budget allows, 13,000 × 10,000 (496 MiB of pixels), as a PNG of
// smooth content and a bit of grain every other pixel: just within the 25 MB image cap.
QByteArray largeAnswerPng()
{
    QImage image(13'000, 10'000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        quint32 bits = 0;
        for (int x = 0; x < image.width(); ++x) {
            if (x % 64 == 0)
                bits = random.generate();
            const int grain = x % 2 == 0 ? int(bits >> (x % 64 / 2)) & 1 : 0;
            line[x] = qRgb(x * 255 / image.width(), y * 255 / image.height(), (((x / 16) ^ (y / 16)) & 0xfe) | grain);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return png;
}

const QByteArray &largeAnswerBody()
{
    static const QByteArray body = QByteArray(R"({"data":[{"b64_json":")") + largeAnswerPng().toBase64() + R"("}]})";
    return body;
}

// The process's resident peak since the last reset, from the kernel's high-water mark.
double residentPeakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// Lowers the high-water mark to what is resident now (Linux), so that the making of the answer
// does not count.
void resetResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Two such answers cut to a square at once, as two jobs' results arriving together: both hold a
// place of the large-decode permit, and each should hold little beside its decode's pixels (the
// body, the image bytes, the encoded result). Measured from the high-water mark, reset after the
// answer is made.
void BM_TwoLargeAnswersAtOnce(benchmark::State &state)
{
    const ImageOutputFormat format = state.range(0) == 0 ? ImageOutputFormat::png : ImageOutputFormat::jpeg;
    const QByteArray &body = largeAnswerBody();
    resetResidentPeak();
    const double before = residentPeakMiB();
    for (auto _ : state) {
        std::atomic<int> refused = 0;
        const auto convert = [&] {
            if (!ImageAnswer::validatedImage(body, AspectRatioOption::square, format, ImageOutputQuality::high).ok())
                ++refused;
        };
        std::thread first(convert);
        std::thread second(convert);
        first.join();
        second.join();
        if (refused > 0)
            state.SkipWithError("the answer was refused");
    }
    state.counters["reply_MB"] = body.size() / 1e6;
    state.counters["before_RSS_MiB"] = before;
    state.counters["peak_RSS_MiB"] = residentPeakMiB();
    state.counters["growth_MiB"] = residentPeakMiB() - before;
}

BENCHMARK(BM_Unchanged)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CropToJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CropToPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TwoLargeAnswersAtOnce)->ArgName("jpeg")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
