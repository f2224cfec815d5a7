/*
 * Persists one workflow window's editor state and decides, on reopening, whether and how to apply
 * it. readJson and writeJson walk the keys in the same order; the settings and path lists kept as
 * optionals may be absent, and restoreSettings fills their absence from the older mode key.
 * operator== compares every field, updatedAt included, through ValueEquality.
 */
#include "model/WorkflowDraft.h"

#include <tuple>

#include "model/ValueEquality.h"

namespace lumerant {

namespace {

auto fields(const WorkflowDraft &d)
{
    // Every member in declaration order; adding a member without listing it here leaves it out of
    // equality.
    return std::tie(d.schemaVersion, d.workflow, d.prompt, d.mode, d.ratio, d.perImage, d.strict,
                    d.maintainReference, d.referenceFace, d.referenceClothing, d.referencePose,
                    d.referenceBackground, d.suiteMode, d.commercePlatform, d.includeSubfolders, d.freeMode,
                    d.controlledMode, d.variationProfile, d.sourceFolders, d.explicitImagePaths, d.excludedImagePaths,
                    d.referencePaths, d.updatedAt);
}

// The mode a controlled window falls back to for each workflow; prompt-only has none, which leaves
// controlledMode empty.
std::optional<GenerationMode> defaultControlledMode(LumerantWorkflow workflow)
{
    switch (workflow) {
    case LumerantWorkflow::faceSwap:
        return GenerationMode::model;
    case LumerantWorkflow::productModel:
        return GenerationMode::modelAndBackground;
    case LumerantWorkflow::promptOnly:
        break;
    }
    return std::nullopt;
}

} // namespace

// Rejects a draft of another schema version or workflow, one whose perImage lies outside 1–20, and
// one whose prompt exceeds the byte limit.
bool WorkflowDraft::isAcceptable(LumerantWorkflow window) const
{
    // UTF-8 takes at most three bytes per UTF-16 unit, so a prompt of at most 33,333 units cannot
    // pass 100,000 bytes and skips encoding; only longer prompts are encoded and measured.
    return schemaVersion == currentSchemaVersion && workflow == window
        && (prompt.size() <= maximumPromptBytes / 3 || prompt.toUtf8().size() <= maximumPromptBytes)
        && perImage >= minimumPerImage && perImage <= maximumPerImage;
}

WorkflowDraftRestoreSettings WorkflowDraft::restoreSettings() const
{
    WorkflowDraftRestoreSettings settings;
    settings.includeSubfolders = includeSubfolders.value_or(false);
    // Without a freeMode key the mode key decides: a draft saved with mode free restores free
    // mode.
    settings.freeMode = freeMode.value_or(mode == GenerationMode::free);
    std::optional<GenerationMode> controlled = controlledMode;
    // Without a controlledMode key, mode itself is the controlled mode unless it is free.
    if (!controlled && mode != GenerationMode::free)
        controlled = mode;
    // A stored free, or no mode at all, falls back to the workflow's default; e.g. a product-model
    // draft with mode free and neither optional key restores freeMode true and modelAndBackground.
    if (!controlled || *controlled == GenerationMode::free)
        controlled = defaultControlledMode(workflow);
    settings.controlledMode = controlled;
    settings.variationProfile = variationProfile.value_or(ProductModelVariationProfile::automatic);
    return settings;
}

WorkflowDraft WorkflowDraft::readJson(JsonReader &reader)
{
    // Braced initialisation evaluates in order, so the keys are read in declaration order.
    return WorkflowDraft{
        reader.required<qint64>("schemaVersion"),
        reader.required<LumerantWorkflow>("workflow"),
        reader.required<QString>("prompt"),
        reader.required<GenerationMode>("mode"),
        reader.required<AspectRatioOption>("ratio"),
        reader.required<qint64>("perImage"),
        reader.required<bool>("strict"),
        reader.required<bool>("maintainReference"),
        reader.required<bool>("referenceFace"),
        reader.required<bool>("referenceClothing"),
        reader.required<bool>("referencePose"),
        reader.required<bool>("referenceBackground"),
        reader.required<bool>("suiteMode"),
        reader.required<CommercePlatform>("commercePlatform"),
        reader.optional<bool>("includeSubfolders"),
        reader.optional<bool>("freeMode"),
        reader.optional<GenerationMode>("controlledMode"),
        reader.optional<ProductModelVariationProfile>("variationProfile"),
        reader.optional<QStringList>("sourceFolders"),
        reader.optional<QStringList>("explicitImagePaths"),
        reader.optional<QStringList>("excludedImagePaths"),
        reader.optional<QStringList>("referencePaths"),
        reader.required<QDateTime>("updatedAt"),
    };
}

// The optional members go through writer.optional, matching reader.optional in readJson.
void WorkflowDraft::writeJson(JsonWriter &writer) const
{
    writer.required("schemaVersion", schemaVersion);
    writer.required("workflow", workflow);
    writer.required("prompt", prompt);
    writer.required("mode", mode);
    writer.required("ratio", ratio);
    writer.required("perImage", perImage);
    writer.required("strict", strict);
    writer.required("maintainReference", maintainReference);
    writer.required("referenceFace", referenceFace);
    writer.required("referenceClothing", referenceClothing);
    writer.required("referencePose", referencePose);
    writer.required("referenceBackground", referenceBackground);
    writer.required("suiteMode", suiteMode);
    writer.required("commercePlatform", commercePlatform);
    writer.optional("includeSubfolders", includeSubfolders);
    writer.optional("freeMode", freeMode);
    writer.optional("controlledMode", controlledMode);
    writer.optional("variationProfile", variationProfile);
    writer.optional("sourceFolders", sourceFolders);
    writer.optional("explicitImagePaths", explicitImagePaths);
    writer.optional("excludedImagePaths", excludedImagePaths);
    writer.optional("referencePaths", referencePaths);
    writer.required("updatedAt", updatedAt);
}

bool WorkflowDraft::operator==(const WorkflowDraft &other) const
{
    return ValueEquality::equalFields(fields(*this), fields(other));
}

} // namespace lumerant
