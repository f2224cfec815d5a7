#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QBuffer>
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

BENCHMARK(BM_Unchanged)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CropToJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CropToPng)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
