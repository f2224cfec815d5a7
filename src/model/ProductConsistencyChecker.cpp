#include "model/ProductConsistencyChecker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <QColor>
#include <QPainter>

#include "base/Background.h"
#include "model/ImageResourceValidator.h"

namespace lumerant {

namespace {

constexpr int workSide = 64;

// Colour histogram bins along L*, a* and b*, and the ranges they cover; values outside fall into
// the outer bins.
constexpr int lightnessBins = 4;
constexpr int chromaBins = 5;
constexpr float chromaRange = 60.0f;

constexpr int gradientCells = 4;
constexpr int orientationBins = 8;
constexpr int layoutCells = 8;

// Share of the squared distance each block can contribute. Colour weighs most, since a product in
// another colour is another product; outline and layout keep apart different objects that share
// a palette (two products on the same white table).
constexpr float colourWeight = 0.45f;
constexpr float gradientWeight = 0.25f;
constexpr float layoutWeight = 0.30f;

struct Lab
{
    float lightness;
    float a;
    float b;
};

float linearised(float channel)
{
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float labCurve(float t)
{
    constexpr float delta = 6.0f / 29.0f;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0f / 29.0f;
}

// sRGB to CIELAB under D65.
Lab toLab(QRgb pixel)
{
    const float r = linearised(qRed(pixel) / 255.0f);
    const float g = linearised(qGreen(pixel) / 255.0f);
    const float b = linearised(qBlue(pixel) / 255.0f);
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    const float fx = labCurve(x);
    const float fy = labCurve(y);
    const float fz = labCurve(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Splits a value between its two nearest bin centres, so that a small shift (re-encoding, a
// slightly different white balance) moves weight gradually instead of jumping bins.
struct SoftBin
{
    int lower;
    int upper;
    float upperShare;
};

SoftBin softBin(float value, float minimum, float maximum, int bins)
{
    const float position = std::clamp((value - minimum) / (maximum - minimum) * bins - 0.5f, 0.0f, float(bins - 1));
    const int lower = std::min(int(position), bins - 1);
    const int upper = std::min(lower + 1, bins - 1);
    return {lower, upper, position - lower};
}

void normalise(std::vector<float> &block)
{
    double sum = 0;
    for (float value : block)
        sum += double(value) * value;
    if (sum <= 1e-12)
        return;
    const float inverse = float(1.0 / std::sqrt(sum));
    for (float &value : block)
        value *= inverse;
}

// Transparent areas read as white, as they show on a page.
QImage workImage(const QImage &image)
{
    QImage square = image.scaled(workSide, workSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage flat(workSide, workSide, QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, square);
    return flat;
}

std::vector<float> colourBlock(const std::vector<Lab> &pixels)
{
    std::vector<float> histogram(lightnessBins * chromaBins * chromaBins, 0.0f);
    for (const Lab &pixel : pixels) {
        const SoftBin l = softBin(pixel.lightness, 0, 100, lightnessBins);
        const SoftBin a = softBin(pixel.a, -chromaRange, chromaRange, chromaBins);
        const SoftBin b = softBin(pixel.b, -chromaRange, chromaRange, chromaBins);
        for (int i = 0; i < 8; ++i) {
            const bool useUpperL = i & 1, useUpperA = i & 2, useUpperB = i & 4;
            const float share = (useUpperL ? l.upperShare : 1 - l.upperShare)
                * (useUpperA ? a.upperShare : 1 - a.upperShare) * (useUpperB ? b.upperShare : 1 - b.upperShare);
            const int index = ((useUpperL ? l.upper : l.lower) * chromaBins + (useUpperA ? a.upper : a.lower)) * chromaBins
                + (useUpperB ? b.upper : b.lower);
            histogram[index] += share;
        }
    }
    // Square roots of the shares (Hellinger form): already unit length, and less dominated by
    // the background's one big bin.
    const float total = float(pixels.size());
    for (float &value : histogram)
        value = std::sqrt(value / total);
    return histogram;
}

// Spreads a pixel's contribution over the two nearest cells along one axis, so that content
// moving a few pixels (a small crop) shifts weight between cells instead of jumping.
SoftBin softCell(int pixel, int cells)
{
    const float cellSide = float(workSide) / cells;
    const float position = std::clamp((pixel + 0.5f) / cellSide - 0.5f, 0.0f, float(cells - 1));
    const int lower = std::min(int(position), cells - 1);
    return {lower, std::min(lower + 1, cells - 1), position - lower};
}

template <typename Add>
void addToCells(int x, int y, int cells, Add add)
{
    const SoftBin column = softCell(x, cells);
    const SoftBin row = softCell(y, cells);
    add(row.lower * cells + column.lower, (1 - row.upperShare) * (1 - column.upperShare));
    add(row.lower * cells + column.upper, (1 - row.upperShare) * column.upperShare);
    add(row.upper * cells + column.lower, row.upperShare * (1 - column.upperShare));
    add(row.upper * cells + column.upper, row.upperShare * column.upperShare);
}

std::vector<float> gradientBlock(const std::vector<float> &lightness)
{
    std::vector<float> block(gradientCells * gradientCells * orientationBins, 0.0f);
    const auto at = [&lightness](int x, int y) { return lightness[y * workSide + x]; };
    for (int y = 1; y < workSide - 1; ++y) {
        for (int x = 1; x < workSide - 1; ++x) {
            const float gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1))
                - (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            const float gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1))
                - (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            const float magnitude = std::hypot(gx, gy);
            if (magnitude <= 0)
                continue;
            // Unsigned orientation: an edge reads the same whichever side is darker.
            float angle = std::atan2(gy, gx);
            if (angle < 0)
                angle += std::numbers::pi_v<float>;
            const float position = angle / std::numbers::pi_v<float> * orientationBins;
            const int lower = int(position) % orientationBins;
            const int upper = (lower + 1) % orientationBins;
            const float upperShare = position - std::floor(position);
            addToCells(x, y, gradientCells, [&](int cell, float share) {
                block[cell * orientationBins + lower] += magnitude * share * (1 - upperShare);
                block[cell * orientationBins + upper] += magnitude * share * upperShare;
            });
        }
    }
    for (float &value : block)
        value = std::sqrt(value);
    normalise(block);
    return block;
}

// Mean lightness per cell around the image's own mean: where the light and dark masses sit,
// independent of overall brightness.
std::vector<float> layoutBlock(const std::vector<float> &lightness)
{
    std::vector<float> block(layoutCells * layoutCells, 0.0f);
    for (int y = 0; y < workSide; ++y) {
        for (int x = 0; x < workSide; ++x) {
            const float value = lightness[y * workSide + x];
            addToCells(x, y, layoutCells, [&](int cell, float share) { block[cell] += value * share; });
        }
    }
    float mean = 0;
    for (float value : block)
        mean += value;
    mean /= float(block.size());
    for (float &value : block)
        value -= mean;
    normalise(block);
    return block;
}

} // namespace

QList<float> ProductConsistencyChecker::featurePrint(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage work = workImage(image);
    std::vector<Lab> pixels;
    pixels.reserve(workSide * workSide);
    for (int y = 0; y < workSide; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(work.constScanLine(y));
        for (int x = 0; x < workSide; ++x)
            pixels.push_back(toLab(line[x]));
    }
    std::vector<float> lightness;
    lightness.reserve(pixels.size());
    for (const Lab &pixel : pixels)
        lightness.push_back(pixel.lightness / 100.0f);

    QList<float> print;
    const auto append = [&print](const std::vector<float> &block, float weight) {
        const float factor = std::sqrt(weight);
        for (float value : block)
            print.append(value * factor);
    };
    append(colourBlock(pixels), colourWeight);
    append(gradientBlock(lightness), gradientWeight);
    append(layoutBlock(lightness), layoutWeight);

    // A flat image has no gradient or layout; normalising the whole keeps it a unit vector.
    double sum = 0;
    for (float value : print)
        sum += double(value) * value;
    const float inverse = float(1.0 / std::sqrt(sum));
    for (float &value : print)
        value *= inverse;
    return print;
}

std::optional<double> ProductConsistencyChecker::distance(const QList<float> &from, const QList<float> &to)
{
    if (from.isEmpty() || from.size() != to.size())
        return std::nullopt;
    double sum = 0;
    for (qsizetype i = 0; i < from.size(); ++i) {
        const double difference = double(from[i]) - to[i];
        sum += difference * difference;
    }
    return std::sqrt(sum);
}

ConsistencyReport ProductConsistencyChecker::report(double distance)
{
    return {std::clamp(1.0 - 0.5 * distance, 0.0, 1.0)};
}

std::optional<ConsistencyReport> ProductConsistencyChecker::evaluateBlocking(const QString &sourcePath,
                                                                            const QByteArray &generatedData,
                                                                            const CancelToken &cancel)
{
    const std::optional<ImageSource> source = ImageResourceValidator::source(sourcePath, sourceMaximumBytes);
    if (!source)
        return std::nullopt;
    const QImage sourceThumbnail = ImageResourceValidator::featurePrintThumbnail(*source, cancel);
    if (sourceThumbnail.isNull())
        return std::nullopt;

    // A refused result is no error of the check: it only has no score.
    const Result<ImageSource, AppError> generated = ImageResourceValidator::source(generatedData, generatedMaximumBytes);
    if (!generated)
        return std::nullopt;
    const QImage generatedThumbnail = ImageResourceValidator::featurePrintThumbnail(generated.value(), cancel);
    if (generatedThumbnail.isNull())
        return std::nullopt;

    const std::optional<double> between = distance(featurePrint(sourceThumbnail), featurePrint(generatedThumbnail));
    if (!between)
        return std::nullopt;
    return report(*between);
}

QCoro::Task<std::optional<ConsistencyReport>> ProductConsistencyChecker::evaluate(QString sourcePath,
                                                                                QByteArray generatedData,
                                                                                CancelToken cancel)
{
    auto work = [sourcePath, generatedData, cancel] { return evaluateBlocking(sourcePath, generatedData, cancel); };
    co_return co_await runInBackground(work, BackgroundPriority::ImageDecoding);
}

} // namespace lumerant
