#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QRandomGenerator>

#include "model/ImageResourceValidator.h"
#include "support/TestImages.h"

using namespace lumerant;

// Crafted JPEGs that would hold a decoder for seconds to hours, each decoded once as a thumbnail
// of 320 pixels: the time until the decode ends, refused or decoded. Run held to one core
// (taskset -c 0). Most are refused before much memory is touched; those that decode a scan of a
// large frame first zero its coefficients, which is as slow as the machine's page faults.

namespace {

constexpr qint64 targetBytes = 25'000'000;

void decodeOnce(benchmark::State &state, const QByteArray &jpeg)
{
    const ImageSource source = ImageSource::data(jpeg);
    bool decoded = false;
    for (auto _ : state)
        decoded = !ImageResourceValidator::thumbnail(source, 320).isNull();
    state.counters["file_KB"] = double(jpeg.size()) / 1000.0;
    state.counters["decoded"] = decoded;
}

// Scans behind FF 02 where a restart marker belongs: 3,000 in 30 KB, or 25 MB of them.
void BM_HiddenScansBehindANonMarker(benchmark::State &state)
{
    const int scans = state.range(0) != 0 ? int(targetBytes / 10) : 3'000;
    decodeOnce(state, test::jpegWithHiddenScans({9'200, 9'200}, scans));
}
BENCHMARK(BM_HiddenScansBehindANonMarker)->ArgName("25MB")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// 200 arithmetic-coded DC scans of a 9,200 × 9,200 colour frame (2.9 KB, or filled to 25 MB with
// data), and the largest colour frame whose first such scan fits the work budget (8,000 ×
// 8,000): that one decodes a scan and is refused at the second.
void BM_ArithmeticDcScans(benchmark::State &state)
{
    const int side = state.range(0) == 2 ? 8'000 : 9'200;
    QByteArray jpeg = test::jpegOfEmptyScans({side, side}, 200, {.arithmetic = true, .components = 3});
    if (state.range(0) == 1) {
        // Every scan followed by data, none of it a marker.
        const QByteArray scan = jpeg.mid(jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2)), 14);
        const QByteArray data(qsizetype(targetBytes / 200), char(0x5A));
        jpeg = jpeg.left(jpeg.indexOf(scan)) + (scan + data).repeated(200) + QByteArray("\xFF\xD9", 2);
    }
    decodeOnce(state, jpeg);
}
BENCHMARK(BM_ArithmeticDcScans)->ArgName("variant")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// 200 scans of a 9,200 × 9,200 grey frame with a restart after every block: without the markers
// (2 KB), or with every marker (25 MB, nine scans, decoded in full within the budget).
void BM_RestartEveryBlock(benchmark::State &state)
{
    const bool markers = state.range(0) != 0;
    const QSize size(9'200, 9'200);
    const qint64 scanBytes = (qint64(size.width() / 8) * (size.height() / 8)) * 2;
    const int scans = markers ? int(targetBytes / scanBytes) : 200;
    decodeOnce(state, test::jpegOfEmptyScans(size, scans, {.restartInterval = 1, .restartMarkers = markers}));
}
BENCHMARK(BM_RestartEveryBlock)->ArgName("markers")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Empty application segments (APP1) or comments between a photo's frame and its first scan, where
// the header check passes them and the decoder meets them: 100,000 (400 KB) or 6,000,000 (24 MB).
void BM_EmptySegments(benchmark::State &state)
{
    const uchar marker = state.range(0) != 0 ? 0xFE : 0xE1;
    const QByteArray jpeg = test::encodedImage(QSize(64, 64), "jpeg");
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const QByteArray segment = QByteArray("\xFF", 1) + char(marker) + QByteArray("\x00\x02", 2);
    decodeOnce(state, jpeg.left(scan) + segment.repeated(state.range(1)) + jpeg.mid(scan));
}
BENCHMARK(BM_EmptySegments)
    ->ArgNames({"comment", "segments"})
    ->Args({0, 100'000})
    ->Args({0, 6'000'000})
    ->Args({1, 100'000})
    ->Args({1, 6'000'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A photo-like progressive JPEG of 6,000 × 4,000 pixels (Qt's writer, ten scans): soft gradients
// and sensor-like noise, about 10 MB.
QByteArray progressivePhoto()
{
    return test::progressivePhoto({6'000, 4'000});
}

void BM_ThumbnailOfProgressivePhoto(benchmark::State &state)
{
    const QByteArray jpeg = progressivePhoto();
    const ImageSource source = ImageSource::data(jpeg);
    QImage thumbnail;
    for (auto _ : state)
        thumbnail = ImageResourceValidator::thumbnail(source, 320);
    state.counters["file_MB"] = double(jpeg.size()) / 1e6;
    state.counters["decoded"] = !thumbnail.isNull();
}
BENCHMARK(BM_ThumbnailOfProgressivePhoto)->Unit(benchmark::kMillisecond)->Iterations(3);

// How long a small thumbnail waits while a slow decode runs (the 24 MP photo's thumbnail, below the
// size that takes the large-decode permit) and a large one starts behind it: no lock is held across
// a decode, so it waits for neither.
void BM_SmallThumbnailBesideSlowAndLargeDecodes(benchmark::State &state)
{
    const ImageSource slow = ImageSource::data(progressivePhoto());
    const ImageSource large = ImageSource::data(test::blackPng({6'000, 6'000}, 8, 0, false)); // 144 MB decoded
    const ImageSource small = ImageSource::data(test::encodedImage(QSize(64, 64), "jpeg"));
    double waitedMs = 0;
    double slowMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::thread slowDecode([&] {
            benchmark::DoNotOptimize(ImageResourceValidator::thumbnail(slow, 320));
            slowMs = double(clock.nsecsElapsed()) / 1e6;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::thread largeDecode([&] { benchmark::DoNotOptimize(ImageResourceValidator::fullImage(large)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QElapsedTimer asked;
        asked.start();
        benchmark::DoNotOptimize(ImageResourceValidator::thumbnail(small, 32));
        waitedMs = double(asked.nsecsElapsed()) / 1e6;
        slowDecode.join();
        largeDecode.join();
    }
    state.counters["small_thumbnail_ms"] = waitedMs;
    state.counters["slow_decode_ms"] = slowMs;
}
BENCHMARK(BM_SmallThumbnailBesideSlowAndLargeDecodes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
