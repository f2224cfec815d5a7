/*
 * Benchmarks folder scanning and thumbnail loading over generated image files. A
 * gradient-and-ellipse picture is painted, encoded, and written into temporary trees that
 * function-local statics build on first use. That keeps file creation outside the timed loops and
 * shares it across runs. Each benchmark checks its result inside the loop and skips with an error
 * when the count or size differs from what the generated data implies.
 */
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include "library/FolderScanner.h"
#include "library/ImageThumbnailLoader.h"

using namespace lumerant;

namespace {

// Encodes into memory through a QBuffer, so the same bytes can be written to many files; quality
// 90 is set whatever the format.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

QImage scene(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(30, 60, 120));
    gradient.setColorAt(1, QColor(240, 200, 150));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fixed steps, not randomness, so every call paints the same image: i = 2 gives hue 74 and a
    // centre at 6% of the width and 58% of the height.
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 180, 220));
        painter.drawEllipse(QPointF(size.width() * ((i * 53) % 100) / 100.0, size.height() * ((i * 29) % 100) / 100.0),
                            size.width() / 12.0, size.height() / 9.0);
    }
    return image;
}

// 100 folders of 100 small real images, half PNG and half JPEG.
const QTemporaryDir &imageTree()
{
    // Built once by the lambda; the static keeps the directory, and its 10,000 files (even i as
    // .png, odd as .jpg), alive until exit.
    static const QTemporaryDir root = [] {
        QTemporaryDir dir;
        const QByteArray png = encode(scene(QSize(64, 48)), "png");
        const QByteArray jpeg = encode(scene(QSize(64, 48)), "jpeg");
        for (int folder = 0; folder < 100; ++folder) {
            const QString path = dir.filePath(QStringLiteral("shoot-%1").arg(folder));
            QDir().mkpath(path);
            for (int i = 0; i < 100; ++i) {
                const bool asPng = i % 2 == 0;
                QFile file(path + QStringLiteral("/photo-%1.%2").arg(i).arg(asPng ? "png" : "jpg"));
                file.open(QIODevice::WriteOnly);
                file.write(asPng ? png : jpeg);
            }
        }
        return dir;
    }();
    return root;
}

void scanTenThousandImages(benchmark::State &state)
{
    const QString root = imageTree().path();
    for (auto _ : state) {
        const QStringList found = FolderScanner().scan(root, true);
        // 100 folders × 100 files gives 10,000; any other count means the scan missed or added
        // files.
        if (found.size() != 10'000)
            state.SkipWithError("wrong number of images found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(scanTenThousandImages)->Unit(benchmark::kMillisecond)->UseRealTime();

void thumbnailOfTwelveMegapixelJpeg(benchmark::State &state)
{
    // Statics, so the 4000 × 3000 JPEG is encoded and written on the first call only.
    static const QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("large.jpg"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(encode(scene(QSize(4'000, 3'000)), "jpeg"));
        return file;
    }();
    for (auto _ : state) {
        const QImage thumbnail = ImageThumbnailLoader::loadBlocking(path, 320);
        // 4000 × 3000 is 4:3, so a bound of 320 should give 320 × 240.
        if (thumbnail.size() != QSize(320, 240))
            state.SkipWithError("unexpected thumbnail size");
        benchmark::DoNotOptimize(thumbnail);
    }
}
BENCHMARK(thumbnailOfTwelveMegapixelJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
