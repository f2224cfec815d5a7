#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "base/Json.h"
#include "model/CommerceWorkflow.h"
#include "model/GenerationOptions.h"
#include "model/ImageJob.h"

namespace lumerant {

// What a restore takes for the snapshot's optional settings, absent keys filled in.
struct BatchSnapshotRestoreSettings
{
    bool referenceFace = true;
    bool referenceClothing = false;
    bool referencePose = false;
    bool referenceBackground = false;
    bool includeSubfolders = false;
    bool maintainReference = false;
    bool suiteMode = false;
    CommercePlatform commercePlatform = CommercePlatform::general;
    // Only in face-swap and product-model windows; absent in prompt-only windows.
    std::optional<bool> freeMode;

    bool operator==(const BatchSnapshotRestoreSettings &) const = default;
};

// The saved active batch of one workflow window, "active-<workflow>.json". Every save makes a new
// `id` and `createdAt`, so neither identifies a batch across saves; the jobs' own identities do.
struct BatchSnapshot
{
    // The version this build writes; absent, 1 and 2 are read alike.
    static constexpr qint64 currentSchemaVersion = 2;
    static constexpr qint64 maximumPromptBytes = 100'000;
    static constexpr qint64 maximumPathBytes = 32'768;
    static constexpr qint64 maximumAttempts = 7;
    static constexpr qint64 minimumPerImage = 1;
    static constexpr qint64 maximumPerImage = 20;

    std::optional<qint64> schemaVersion;
    QUuid id = QUuid::createUuid();
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    QString sourceFolder;
    // The batch's output folder; without one, the batch folder with "AI_OUTPUT" appended.
    QString outputFolder;
    QString prompt;
    GenerationMode mode = GenerationMode::model;
    AspectRatioOption ratio = AspectRatioOption::original;
    bool strict = false;
    qint64 perImage = 1;
    QList<ImageJob> jobs;
    std::optional<QStringList> referencePaths;
    std::optional<bool> maintainReference;
    std::optional<bool> referenceFace;
    std::optional<bool> referenceClothing;
    std::optional<bool> referencePose;
    std::optional<bool> referenceBackground;
    std::optional<bool> promptOnly;
    std::optional<QStringList> sourceFolders;
    std::optional<QStringList> explicitImagePaths;
    std::optional<QStringList> excludedImagePaths;
    std::optional<bool> includeSubfolders;
    std::optional<qint64> concurrency;
    std::optional<LumerantWorkflow> workflow;
    std::optional<bool> suiteMode;
    std::optional<CommercePlatform> commercePlatform;
    std::optional<QUuid> currentPreviewBatchID;
    std::optional<QString> batchAnchorPath;
    std::optional<QString> lastStartedPrompt;
    std::optional<QString> selectedReferencePath;
    // Bookmarks of the source folders, then of the explicitly added images, in their order.
    std::optional<QList<QByteArray>> sourceBookmarks;
    std::optional<QList<QByteArray>> referenceBookmarks;
    std::optional<bool> freeMode;
    std::optional<GenerationMode> controlledMode;

    // "workflow" when present; else that of the first job with settings; else prompt-only when
    // "promptOnly" is true, product-model otherwise.
    LumerantWorkflow effectiveWorkflow() const;
    // Whether a window of `window`'s workflow may restore this snapshot; one that is not is
    // treated as if it were not there.
    bool isAcceptable(LumerantWorkflow window) const;
    // The optional settings as a restore applies them. `restoredReferenceImages`: whether the
    // restore brought back any reference image (without one, the reference is not kept).
    BatchSnapshotRestoreSettings restoreSettings(LumerantWorkflow window, bool restoredReferenceImages) const;

    // Whether a job, one of these or one kept elsewhere for it, is within the limits above: at most
    // maximumAttempts sends, paths and prompt within their bytes, settings (when present) of the
    // window's workflow.
    static bool isAcceptableJob(const ImageJob &job, LumerantWorkflow window);
    static bool isAcceptablePath(const QString &path);

    static BatchSnapshot readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
};

} // namespace lumerant
