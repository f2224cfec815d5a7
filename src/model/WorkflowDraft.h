#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "base/Json.h"
#include "model/CommerceWorkflow.h"
#include "model/GenerationOptions.h"

namespace lumerant {

// What applying a draft takes for its optional settings, absent keys filled in.
struct WorkflowDraftRestoreSettings
{
    bool includeSubfolders = false;
    bool freeMode = false;
    // Absent only in prompt-only windows when neither key gives a mode other than `free`.
    std::optional<GenerationMode> controlledMode;
    ProductModelVariationProfile variationProfile = ProductModelVariationProfile::automatic;

    bool operator==(const WorkflowDraftRestoreSettings &) const = default;
};

// The editor state of one workflow, "draft-<workflow>-v1.json", so that a window reopens with the
// user's last settings. Every write stamps a new `updatedAt`, so drafts written at different times
// are never equal.
struct WorkflowDraft
{
    static constexpr qint64 currentSchemaVersion = 1;
    static constexpr qint64 maximumPromptBytes = 100'000;
    static constexpr qint64 minimumPerImage = 1;
    static constexpr qint64 maximumPerImage = 20;

    qint64 schemaVersion = currentSchemaVersion;
    LumerantWorkflow workflow = LumerantWorkflow::promptOnly;
    QString prompt;
    GenerationMode mode = GenerationMode::model;
    AspectRatioOption ratio = AspectRatioOption::original;
    qint64 perImage = 1;
    bool strict = false;
    bool maintainReference = false;
    bool referenceFace = false;
    bool referenceClothing = false;
    bool referencePose = false;
    bool referenceBackground = false;
    bool suiteMode = false;
    CommercePlatform commercePlatform = CommercePlatform::general;
    std::optional<bool> includeSubfolders;
    std::optional<bool> freeMode;
    std::optional<GenerationMode> controlledMode;
    std::optional<ProductModelVariationProfile> variationProfile;
    // The chosen inputs, as paths; absent in drafts written before they were kept.
    std::optional<QStringList> sourceFolders;
    std::optional<QStringList> explicitImagePaths;
    std::optional<QStringList> excludedImagePaths;
    std::optional<QStringList> referencePaths;
    QDateTime updatedAt = QDateTime::currentDateTimeUtc();

    // Whether a window of `window`'s workflow may apply this draft; one that is not is ignored.
    bool isAcceptable(LumerantWorkflow window) const;
    WorkflowDraftRestoreSettings restoreSettings() const;

    static WorkflowDraft readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const WorkflowDraft &other) const;
};

} // namespace lumerant
