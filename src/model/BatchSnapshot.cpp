/*
 * Checks a stored batch snapshot against the workflow window it is opened in, derives the settings
 * to restore, and reads and writes the snapshot as JSON. isAcceptable checks the snapshot's own
 * fields and then each job through isAcceptableJob. The path and prompt tests rest on the
 * byte-limit helpers below. restoreSettings fills absent optional fields with defaults. readJson
 * and writeJson visit the keys in the struct's declaration order.
 */
#include "model/BatchSnapshot.h"

#include <algorithm>

#include <QSet>

namespace lumerant {

namespace {

// Skips encoding when the text cannot exceed the limit: with a limit of 3000, any text of up to
// 1000 UTF-16 units passes without being converted.
bool fitsBytes(const QString &text, qint64 limit)
{
    // One UTF-16 unit takes at most three bytes in UTF-8, so only long texts need encoding.
    return text.size() <= limit / 3 || text.toUtf8().size() <= limit;
}

// An absent text always fits.
bool fitsBytes(const std::optional<QString> &text, qint64 limit)
{
    return !text || fitsBytes(*text, limit);
}

} // namespace

// A job passes only if its attempt count is within the cap, its source path, optional output path
// and prompt fit their byte limits, and its generation settings, when present, name the same
// workflow as the window.
bool BatchSnapshot::isAcceptableJob(const ImageJob &job, LumerantWorkflow window)
{
    return job.attempts <= maximumAttempts && isAcceptablePath(job.sourcePath)
        && (!job.outputPath || isAcceptablePath(*job.outputPath)) && fitsBytes(job.promptSnapshot, maximumPromptBytes)
        && (!job.generationSettings || job.generationSettings->workflow == window);
}

bool BatchSnapshot::isAcceptablePath(const QString &path)
{
    return fitsBytes(path, maximumPathBytes);
}

LumerantWorkflow BatchSnapshot::effectiveWorkflow() const
{
    // A stored workflow wins. Without one, the workflow is taken from the first job that carries
    // generation settings, then from the promptOnly flag; with none of these the snapshot reads as
    // productModel.
    if (workflow)
        return *workflow;
    const auto withSettings = std::find_if(jobs.cbegin(), jobs.cend(), [](const ImageJob &job) {
        return job.generationSettings.has_value();
    });
    if (withSettings != jobs.cend())
        return withSettings->generationSettings->workflow;
    return promptOnly.value_or(false) ? LumerantWorkflow::promptOnly : LumerantWorkflow::productModel;
}

bool BatchSnapshot::isAcceptable(LumerantWorkflow window) const
{
    // An absent schema version passes; otherwise only 1 and 2 do.
    if (schemaVersion && *schemaVersion != 1 && *schemaVersion != 2)
        return false;
    if (effectiveWorkflow() != window || !fitsBytes(prompt, maximumPromptBytes))
        return false;
    // perImage must lie within the inclusive range, and at least one job must exist.
    if (perImage < minimumPerImage || perImage > maximumPerImage || jobs.isEmpty())
        return false;
    // Collects job ids so that duplicates show up as a set smaller than the list: three jobs with
    // two distinct ids fail.
    QSet<QUuid> identities;
    identities.reserve(jobs.size());
    for (const ImageJob &job : jobs) {
        // One bad job rejects the whole snapshot.
        if (!isAcceptableJob(job, window))
            return false;
        identities.insert(job.id);
    }
    return identities.size() == jobs.size();
}

BatchSnapshotRestoreSettings BatchSnapshot::restoreSettings(LumerantWorkflow window, bool restoredReferenceImages) const
{
    // Absent optional fields take defaults: the face reference is on, the other references and
    // subfolders are off, and the platform is general.
    BatchSnapshotRestoreSettings settings;
    settings.referenceFace = referenceFace.value_or(true);
    settings.referenceClothing = referenceClothing.value_or(false);
    settings.referencePose = referencePose.value_or(false);
    settings.referenceBackground = referenceBackground.value_or(false);
    settings.includeSubfolders = includeSubfolders.value_or(false);
    // Keeping the reference needs both the stored flag, which defaults to on, and reference images
    // that were actually restored.
    settings.maintainReference = restoredReferenceImages && maintainReference.value_or(true);
    // Suite mode applies only in the productModel window.
    settings.suiteMode = window == LumerantWorkflow::productModel && suiteMode.value_or(false);
    settings.commercePlatform = commercePlatform.value_or(CommercePlatform::general);
    // In the promptOnly window, freeMode is left as BatchSnapshotRestoreSettings constructs it.
    if (window != LumerantWorkflow::promptOnly) {
        // freeMode takes precedence over promptOnly. With neither stored, the snapshot counts as
        // free when its mode is free or any job is prompt-only.
        if (freeMode) {
            settings.freeMode = *freeMode;
        } else if (promptOnly) {
            settings.freeMode = *promptOnly;
        } else {
            settings.freeMode = mode == GenerationMode::free
                || std::any_of(jobs.cbegin(), jobs.cend(), [](const ImageJob &job) { return job.isPromptOnly(); });
        }
    }
    return settings;
}

// Builds the aggregate by position, so each read must sit at its member's place in the
// declaration; a new field means inserting its read at the matching position.
BatchSnapshot BatchSnapshot::readJson(JsonReader &reader)
{
    // Braced initialisation evaluates in order, so the keys are read in declaration order.
    return BatchSnapshot{
        reader.optional<qint64>("schemaVersion"),
        reader.required<QUuid>("id"),
        reader.required<QDateTime>("createdAt"),
        reader.required<QString>("sourceFolder"),
        reader.required<QString>("outputFolder"),
        reader.required<QString>("prompt"),
        reader.required<GenerationMode>("mode"),
        reader.required<AspectRatioOption>("ratio"),
        reader.required<bool>("strict"),
        reader.required<qint64>("perImage"),
        reader.required<QList<ImageJob>>("jobs"),
        reader.optional<QStringList>("referencePaths"),
        reader.optional<bool>("maintainReference"),
        reader.optional<bool>("referenceFace"),
        reader.optional<bool>("referenceClothing"),
        reader.optional<bool>("referencePose"),
        reader.optional<bool>("referenceBackground"),
        reader.optional<bool>("promptOnly"),
        reader.optional<QStringList>("sourceFolders"),
        reader.optional<QStringList>("explicitImagePaths"),
        reader.optional<QStringList>("excludedImagePaths"),
        reader.optional<bool>("includeSubfolders"),
        reader.optional<qint64>("concurrency"),
        reader.optional<LumerantWorkflow>("workflow"),
        reader.optional<bool>("suiteMode"),
        reader.optional<CommercePlatform>("commercePlatform"),
        reader.optional<QUuid>("currentPreviewBatchID"),
        reader.optional<QString>("batchAnchorPath"),
        reader.optional<QString>("lastStartedPrompt"),
        reader.optional<QString>("selectedReferencePath"),
        reader.optional<QList<QByteArray>>("sourceBookmarks"),
        reader.optional<QList<QByteArray>>("referenceBookmarks"),
        reader.optional<bool>("freeMode"),
        reader.optional<GenerationMode>("controlledMode"),
    };
}

// Writes the keys in the same order readJson reads them, so a new field needs a matching entry in
// both.
void BatchSnapshot::writeJson(JsonWriter &writer) const
{
    writer.optional("schemaVersion", schemaVersion);
    writer.required("id", id);
    writer.required("createdAt", createdAt);
    writer.required("sourceFolder", sourceFolder);
    writer.required("outputFolder", outputFolder);
    writer.required("prompt", prompt);
    writer.required("mode", mode);
    writer.required("ratio", ratio);
    writer.required("strict", strict);
    writer.required("perImage", perImage);
    writer.required("jobs", jobs);
    writer.optional("referencePaths", referencePaths);
    writer.optional("maintainReference", maintainReference);
    writer.optional("referenceFace", referenceFace);
    writer.optional("referenceClothing", referenceClothing);
    writer.optional("referencePose", referencePose);
    writer.optional("referenceBackground", referenceBackground);
    writer.optional("promptOnly", promptOnly);
    writer.optional("sourceFolders", sourceFolders);
    writer.optional("explicitImagePaths", explicitImagePaths);
    writer.optional("excludedImagePaths", excludedImagePaths);
    writer.optional("includeSubfolders", includeSubfolders);
    writer.optional("concurrency", concurrency);
    writer.optional("workflow", workflow);
    writer.optional("suiteMode", suiteMode);
    writer.optional("commercePlatform", commercePlatform);
    writer.optional("currentPreviewBatchID", currentPreviewBatchID);
    writer.optional("batchAnchorPath", batchAnchorPath);
    writer.optional("lastStartedPrompt", lastStartedPrompt);
    writer.optional("selectedReferencePath", selectedReferencePath);
    writer.optional("sourceBookmarks", sourceBookmarks);
    writer.optional("referenceBookmarks", referenceBookmarks);
    writer.optional("freeMode", freeMode);
    writer.optional("controlledMode", controlledMode);
}

} // namespace lumerant
