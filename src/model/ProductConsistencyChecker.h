#pragma once

#include <optional>

#include <QCoroTask>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include "base/CancelToken.h"

namespace lumerant {

// How close a generated image stays to its source photograph: 1 means no measurable difference,
// 0 nothing in common.
struct ConsistencyReport
{
    double score = 0;
};

// Scores a result against its source from image feature prints. The feature print is our own
// deterministic descriptor, a unit vector, so that distances lie in 0 to 2 and the same image has
// distance 0; score = 1 − distance / 2, limited to 0…1.
class ProductConsistencyChecker
{
public:
    ProductConsistencyChecker() = delete;

    static constexpr qint64 sourceMaximumBytes = 50'000'000;
    static constexpr qint64 generatedMaximumBytes = 25'000'000;

    // Runs on a background thread; nothing when either image cannot be read, is over its byte cap
    // or fails the image checks. A cancelled `cancel` ends the image decodes early, even mid-way,
    // and a check cut short gives nothing. Never reports an error.
    static QCoro::Task<std::optional<ConsistencyReport>> evaluate(QString sourcePath, QByteArray generatedData,
                                                                  CancelToken cancel = {});
    // The blocking work behind evaluate().
    static std::optional<ConsistencyReport> evaluateBlocking(const QString &sourcePath, const QByteArray &generatedData,
                                                             const CancelToken &cancel = {});

    // The descriptor of an image: a coarse soft colour histogram in CIELAB (Hellinger form), a 4×4
    // grid of gradient-orientation histograms and an 8×8 luminance layout, each block normalised,
    // weighted and the whole normalised to unit length. Layout blocks work on the whole frame
    // squeezed to a square, so small crops and re-encoding move it little. Empty for a null image.
    static QList<float> featurePrint(const QImage &image);
    // Euclidean distance of two feature prints; nothing when they do not match in length or are empty.
    static std::optional<double> distance(const QList<float> &from, const QList<float> &to);
    static ConsistencyReport report(double distance);
};

} // namespace lumerant
