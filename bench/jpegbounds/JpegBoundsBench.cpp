#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <QBuffer>
#include <QElapsedTimer>

#include "model/ImageHeader.h"
#include "model/ImageResourceValidator.h"
#include "model/JpegDecoder.h"
#include "support/JpegCoefficientImages.h"
#include "support/TestImages.h"

using namespace lumerant;

// Crafted JPEGs that would hold a decoder for seconds to hours, each decoded once as a thumbnail of
// 320 pixels (and some at full size, as answers are): the time until the decode ends, refused or
// decoded, beside genuine photos decoded the same way. Run held to one core (taskset -c 0). Most are
// refused before much memory is touched; those that decode a scan of a large frame first zero its
// coefficient buffer (buffer_MB), which is as slow as the machine's page faults, and as slow for a
// genuine photo of that frame.

namespace {

constexpr qint64 targetBytes = 25'000'000;

// The size of libjpeg's coefficient buffer, which a multi-scan file zeroes as its scans first reach
// it, whatever they hold: what that costs is the cost of any image of the frame's size.
double coefficientBufferMegabytes(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<ImageHeader> header = ImageHeader::read(buffer);
    return header ? double(header->coefficientBufferBytes) / 1e6 : 0.0;
}

void decodeOnce(benchmark::State &state, const QByteArray &jpeg)
{
    const ImageSource source = ImageSource::data(jpeg);
    bool decoded = false;
    for (auto _ : state)
        decoded = !ImageResourceValidator::thumbnail(source, 320).isNull();
    state.counters["file_KB"] = double(jpeg.size()) / 1000.0;
    state.counters["buffer_MB"] = coefficientBufferMegabytes(jpeg);
    state.counters["decoded"] = decoded;
}

// Scans behind FF 02 where a restart marker belongs: 3,000 in 30 KB, or 25 MB of them.
void BM_HiddenScansBehindANonMarker(benchmark::State &state)
{
    const int scans = state.range(0) != 0 ? int(targetBytes / 10) : 3'000;
    decodeOnce(state, test::jpegWithHiddenScans({9'200, 9'200}, scans));
}
BENCHMARK(BM_HiddenScansBehindANonMarker)->ArgName("25MB")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// 200 scans of a 9,200 × 9,200 grey frame with a restart after every block: without the markers
// (2 KB), with every marker (25 MB: three scans within the budget), or with every marker
// misnumbered, four away from the one due, past which the decoder resynchronises.
void BM_RestartEveryBlock(benchmark::State &state)
{
    const bool markers = state.range(0) != 0;
    const QSize size(9'200, 9'200);
    const qint64 scanBytes = (qint64(size.width() / 8) * (size.height() / 8)) * 2;
    const int scans = markers ? int(targetBytes / scanBytes) : 200;
    QByteArray jpeg = test::jpegOfEmptyScans(size, scans, {.restartInterval = 1, .restartMarkers = markers});
    for (qsizetype i = 0; state.range(0) == 2 && i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == char(0xFF) && (uchar(jpeg[i + 1]) & 0xF8) == 0xD0) // only the markers hold 0xFF here
            jpeg[i + 1] = char(jpeg[i + 1] ^ 4);
    }
    decodeOnce(state, jpeg);
}
BENCHMARK(BM_RestartEveryBlock)->ArgName("markers")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Empty segments between a photo's frame and its first scan, where the header check passes them and
// the decoder meets them: 100,000 (400 KB) or 6,000,000 (24 MB). Application segments (APP1) and
// comments pass through the decoder's own reader, which counts them; those libjpeg reads itself
// (JFIF's APP0, Adobe's APP14, quantisation and Huffman tables) cost it time linear in their bytes.
void BM_EmptySegments(benchmark::State &state)
{
    const auto marker = char(state.range(0));
    const QByteArray jpeg = test::encodedImage(QSize(64, 64), "jpeg");
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const QByteArray segment = QByteArray("\xFF", 1) + marker + QByteArray("\x00\x02", 2);
    decodeOnce(state, jpeg.left(scan) + segment.repeated(state.range(1)) + jpeg.mid(scan));
}
BENCHMARK(BM_EmptySegments)
    ->ArgNames({"marker", "segments"})
    ->ArgsProduct({{0xE1, 0xFE}, {100'000, 6'000'000}})
    ->ArgsProduct({{0xE0, 0xEE, 0xDB, 0xC4}, {6'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The 24 MP photo, progressive as Qt writes it (ten scans), about 8 MB. Made once: the benchmarks
// below share it.
const QByteArray &progressivePhoto()
{
    static const QByteArray bytes = test::progressivePhoto({6'000, 4'000});
    return bytes;
}

// Decoded as a thumbnail of 320 pixels (argument 0) or at full size (1), as answers are.
void decodeEachWay(benchmark::State &state, const QByteArray &jpeg)
{
    const ImageSource source = ImageSource::data(jpeg);
    bool decoded = false;
    for (auto _ : state) {
        decoded = state.range(0) != 0 ? !ImageResourceValidator::fullImage(source).isNull()
                                      : !ImageResourceValidator::thumbnail(source, 320).isNull();
    }
    state.counters["file_MB"] = double(jpeg.size()) / 1e6;
    state.counters["buffer_MB"] = coefficientBufferMegabytes(jpeg);
    state.counters["decoded"] = decoded;
}

// The genuine photo every crafted file is measured against: the 24 MP progressive photo.
void BM_GenuineProgressivePhoto(benchmark::State &state)
{
    decodeEachWay(state, progressivePhoto());
}
BENCHMARK(BM_GenuineProgressivePhoto)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A grey photo of the frame of the crafted restart files (9,200 × 9,200): the cost of zeroing its
// coefficient buffer, which they share, besides decoding it.
void BM_GenuineLargeGreyPhoto(benchmark::State &state)
{
    static const QByteArray jpeg = test::progressivePhoto({9'200, 9'200}, true);
    decodeEachWay(state, jpeg);
}
BENCHMARK(BM_GenuineLargeGreyPhoto)->ArgName("full")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// Arithmetic coding is refused as its frame is read: the 4.2 KB scan of an 11,264 × 11,264 frame
// whose data stop after 4,096 bytes (which its decoder would go on decoding from no data for
// seconds), and the 24 MP photo's coefficients arithmetic-coded, as an encoder that codes
// arithmetically writes them.
void BM_ArithmeticRefused(benchmark::State &state)
{
    static const QByteArray starved = test::jpegOfStarvedArithmeticScan(11'264, 4'096);
    static const QByteArray photo = test::transcodedJpeg(progressivePhoto(), true, true);
    decodeEachWay(state, state.range(1) != 0 ? photo : starved);
}
BENCHMARK(BM_ArithmeticRefused)
    ->ArgNames({"full", "photo"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Every coefficient large with Huffman coding, whose coefficients stop at 1,023: 17 scans, 25 MB.
void BM_HuffmanLargeCoefficients(benchmark::State &state)
{
    decodeEachWay(state, test::jpegOfLargeCoefficients({1'024, 1'024}, 17, false));
}
BENCHMARK(BM_HuffmanLargeCoefficients)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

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
