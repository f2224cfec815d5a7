#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include "model/ImageHeader.h"
#include "model/ImageResourceValidator.h"
#include "model/JpegDecoder.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

// A memory figure of this process in KiB: "VmRSS" (in use now) or "VmHWM" (the high-water mark,
// which resetPeak() sets back to the use of the moment).
qint64 statusKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Reports how far the peak rose above the memory in use when the measured loop began.
class PeakMemory
{
public:
    PeakMemory()
    {
        resetPeak();
        m_baseline = statusKiB("VmRSS");
    }
    void report(benchmark::State &state) const
    {
        state.counters["peak_above_baseline_MiB"] = double(statusKiB("VmHWM") - m_baseline) / 1024.0;
    }

private:
    qint64 m_baseline = 0;
};

// 57 bytes on disk: a valid 100 × 100 header, then a text chunk that declares 1 GiB.
QString hugeChunkFile(const QTemporaryDir &folder)
{
    const QByteArray png = test::blackPng({100, 100}, 8, 2, false);
    QByteArray length(4, 0);
    qToBigEndian(quint32(1) << 30, length.data());
    const QString path = folder.filePath("huge-chunk.png");
    test::writeFile(path, png.left(33) + length + "tEXtabcdefghijkl");
    return path;
}

void BM_CheckHugeDeclaredChunk(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = hugeChunkFile(folder);
    const PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageResourceValidator::isSafe(ImageSource::file(path)));
    peak.report(state);
    state.counters["accepted"] = ImageResourceValidator::isSafe(ImageSource::file(path));
    state.counters["file_bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_CheckHugeDeclaredChunk)->Unit(benchmark::kMillisecond);

// The longest walk the check makes: a JPEG whose frame lies at the end of the bounded prefix
// behind empty comment segments, four bytes each.
void BM_CheckJpegBehindTinySegments(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("tiny-segments.jpg");
    const QByteArray jpeg = test::encodedImage(QSize(16, 16), "jpeg");
    const qint64 segments = (ImageHeader::maximumPrefixBytes - jpeg.size()) / 4;
    test::writeFile(path, jpeg.left(2) + QByteArray("\xFF\xFE\x00\x02", 4).repeated(segments) + jpeg.mid(2));
    const PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageResourceValidator::isSafe(ImageSource::file(path)));
    peak.report(state);
    state.counters["accepted"] = ImageResourceValidator::isSafe(ImageSource::file(path));
}
BENCHMARK(BM_CheckJpegBehindTinySegments)->Unit(benchmark::kMillisecond);

// One and three workers thumbnailing images that each need more than Qt's default allocation limit:
// the peak stays near one decode's, since such decodes run one at a time.
void BM_WorkersThumbnailingLargeImages(benchmark::State &state)
{
    const QByteArray png = test::blackPng({8'200, 8'200}, 8, 6, true); // 269 MB decoded
    const PeakMemory peak;
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int i = 0; i < state.range(0); ++i) {
            workers.emplace_back([&png] {
                benchmark::DoNotOptimize(ImageResourceValidator::thumbnail(ImageSource::data(png), 512));
            });
        }
        for (std::thread &worker : workers)
            worker.join();
    }
    peak.report(state);
}
BENCHMARK(BM_WorkersThumbnailingLargeImages)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The largest decode the checks allow: 16-bit colour at the pixel limit, 1.2 GB decoded.
void BM_ThumbnailAtThePixelLimit(benchmark::State &state)
{
    const QByteArray png = test::blackPng({12'247, 12'247}, 16, 2, false);
    const PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageResourceValidator::featurePrintThumbnail(ImageSource::data(png)));
    peak.report(state);
}
BENCHMARK(BM_ThumbnailAtThePixelLimit)->Unit(benchmark::kMillisecond)->Iterations(2);

// A progressive JPEG of a few hundred bytes whose header declares 12,247 × 12,247 pixels: its
// coefficient buffer, held for any thumbnail, takes 430 MiB with the chroma halved (decoded) and
// 858 MiB at full chroma (over the budget, never decoded).
void BM_ThumbnailOfProgressiveJpegHeader(benchmark::State &state)
{
    const QByteArray halved = test::jpegDeclaring(12'247, 12'247, true);
    const QByteArray jpeg = state.range(0) != 0 ? test::withFullChroma(halved) : halved;
    const PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageResourceValidator::thumbnail(ImageSource::data(jpeg), 320));
    peak.report(state);
    state.counters["decoded"] = !ImageResourceValidator::thumbnail(ImageSource::data(jpeg), 320).isNull();
}
BENCHMARK(BM_ThumbnailOfProgressiveJpegHeader)->ArgName("full_chroma")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A grey progressive JPEG of 8,000 × 8,000 pixels whose scans each end a million blocks in a few
// dozen bytes: the decoder weighs each scan as it starts and ends the decode at the 25th, past its
// work budget, whether the file holds 200 scans or 3,000 (416 KB).
void BM_ThumbnailOfJpegOfManyScans(benchmark::State &state)
{
    const QByteArray jpeg = test::progressiveGreyJpeg(QSize(8'000, 8'000), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageResourceValidator::thumbnail(ImageSource::data(jpeg), 320));
    state.counters["decoded"] = !ImageResourceValidator::thumbnail(ImageSource::data(jpeg), 320).isNull();
    state.counters["file_bytes"] = double(jpeg.size());
}
BENCHMARK(BM_ThumbnailOfJpegOfManyScans)
    ->ArgName("scans")
    ->Arg(JpegDecoder::maximumScans)
    ->Arg(3'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A 64 × 64 JPEG with comments of the given MiB between its frame and its first scan: the decoder
// skips them without keeping any (16 MiB), and refuses a file of more comment and application
// segments than photos hold (96 MiB, 1,536 segments) as it meets them.
void BM_ThumbnailOfJpegWithComments(benchmark::State &state)
{
    const QByteArray jpeg = test::encodedImage(QSize(64, 64), "jpeg");
    const QByteArray comment = test::jpegSegment(0xFE, QByteArray(65'533, 'c'));
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const QByteArray file = jpeg.left(scan) + comment.repeated(int(state.range(0)) * 16) + jpeg.mid(scan);
    const PeakMemory peak;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageResourceValidator::thumbnail(ImageSource::data(file), 320));
    peak.report(state);
    state.counters["decoded"] = !ImageResourceValidator::thumbnail(ImageSource::data(file), 320).isNull();
}
BENCHMARK(BM_ThumbnailOfJpegWithComments)->ArgName("comment_MiB")->Arg(16)->Arg(96)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
