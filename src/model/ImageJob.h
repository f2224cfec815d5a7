#pragma once

#include <optional>

#include <QString>
#include <QUuid>

#include "base/Json.h"
#include "model/CommerceWorkflow.h"
#include "model/GenerationOptions.h"
#include "model/GenerationSettingsSnapshot.h"
#include "model/PromptSubjectIdentity.h"

namespace lumerant {

// One queued output of a batch, from its creation to its committed file or its failure. Made and
// changed only by the generation engine; `sourcePath` and `outputIndex` never change.
struct ImageJob
{
    // The source path of a job without a source image; never a file.
    static inline const QString promptOnlySourcePath = QStringLiteral("__PROMPT_ONLY__");

    QUuid id = QUuid::createUuid();
    QString sourcePath;
    qint64 outputIndex = 0;
    JobStatus status = JobStatus::waiting;
    std::optional<QString> outputPath;
    std::optional<QString> error;
    qint64 attempts = 0;
    std::optional<SuiteShot> suiteShot;
    std::optional<CommercePlatform> platform;
    // 0 to 1; see effectiveConsistencyScore().
    std::optional<double> consistencyScore;
    std::optional<PromptSubjectIdentity> subjectIdentity;
    std::optional<QString> promptSnapshot;
    std::optional<QUuid> batchID;
    // "yyMMdd"
    std::optional<QString> outputDateFolder;
    std::optional<ImageOutputFormat> outputFormat;
    std::optional<GenerationSettingsSnapshot> generationSettings;

    bool isPromptOnly() const { return sourcePath == promptOnlySourcePath; }
    // The score, or none when it is not a finite number: such a score counts as no score in
    // equality, hashing and the JSON form alike.
    std::optional<double> effectiveConsistencyScore() const;
    // The extension of the job's file, staged or committed: "png" or "jpg".
    QString fileExtension() const;

    static ImageJob readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const ImageJob &other) const;
};

size_t qHash(const ImageJob &job, size_t seed = 0);

} // namespace lumerant
