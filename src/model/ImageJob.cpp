/*
 * Gives ImageJob its JSON form, equality and hashing. One tuple of fields serves both operator==
 * and qHash, so equal jobs always hash alike, and the consistency score enters through
 * effectiveConsistencyScore(), so a NaN or infinite score compares, hashes and writes as no score.
 * readJson and writeJson use the same keys in the same order.
 */
#include "model/ImageJob.h"

#include <cmath>
#include <tuple>

#include "model/ValueEquality.h"

namespace lumerant {

namespace {

auto fields(const ImageJob &j)
{
    // Members are tied by reference, but the score goes in by value with make_tuple:
    // effectiveConsistencyScore() returns a temporary, which a tie would leave dangling. A member
    // added to ImageJob must be added here, or equality and hashing ignore it.
    return std::tuple_cat(std::tie(j.id, j.sourcePath, j.outputIndex, j.status, j.outputPath, j.error, j.attempts,
                                   j.suiteShot, j.platform),
                          std::make_tuple(j.effectiveConsistencyScore()),
                          std::tie(j.subjectIdentity, j.promptSnapshot, j.batchID, j.outputDateFolder,
                                   j.outputFormat, j.generationSettings));
}

} // namespace

std::optional<double> ImageJob::effectiveConsistencyScore() const
{
    // A stored NaN becomes none here; since NaN never equals itself, a job holding one would
    // otherwise never equal its own copy.
    if (consistencyScore && std::isfinite(*consistencyScore))
        return consistencyScore;
    return std::nullopt;
}

QString ImageJob::fileExtension() const
{
    // Any other format, and no format at all, gives "jpg".
    return outputFormat == ImageOutputFormat::png ? QStringLiteral("png") : QStringLiteral("jpg");
}

ImageJob ImageJob::readJson(JsonReader &reader)
{
    // Braced initialisation evaluates in order, so the keys are read in declaration order.
    return ImageJob{
        reader.required<QUuid>("id"),
        reader.required<QString>("sourcePath"),
        reader.required<qint64>("outputIndex"),
        reader.required<JobStatus>("status"),
        reader.optional<QString>("outputPath"),
        reader.optional<QString>("error"),
        reader.required<qint64>("attempts"),
        reader.optional<SuiteShot>("suiteShot"),
        reader.optional<CommercePlatform>("platform"),
        reader.optional<double>("consistencyScore"),
        reader.optional<PromptSubjectIdentity>("subjectIdentity"),
        reader.optional<QString>("promptSnapshot"),
        reader.optional<QUuid>("batchID"),
        reader.optional<QString>("outputDateFolder"),
        reader.optional<ImageOutputFormat>("outputFormat"),
        reader.optional<GenerationSettingsSnapshot>("generationSettings"),
    };
}

void ImageJob::writeJson(JsonWriter &writer) const
{
    writer.required("id", id);
    writer.required("sourcePath", sourcePath);
    writer.required("outputIndex", outputIndex);
    writer.required("status", status);
    writer.optional("outputPath", outputPath);
    writer.optional("error", error);
    writer.required("attempts", attempts);
    writer.optional("suiteShot", suiteShot);
    writer.optional("platform", platform);
    // Writes the effective score, so a non-finite score is written as none, as it is compared.
    writer.optional("consistencyScore", effectiveConsistencyScore());
    writer.optional("subjectIdentity", subjectIdentity);
    writer.optional("promptSnapshot", promptSnapshot);
    writer.optional("batchID", batchID);
    writer.optional("outputDateFolder", outputDateFolder);
    writer.optional("outputFormat", outputFormat);
    writer.optional("generationSettings", generationSettings);
}

bool ImageJob::operator==(const ImageJob &other) const
{
    // Compares the same tuple that qHash hashes, keeping the two consistent.
    return ValueEquality::equalFields(fields(*this), fields(other));
}

size_t qHash(const ImageJob &job, size_t seed)
{
    return ValueEquality::hashFields(fields(job), seed);
}

} // namespace lumerant
