#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "base/Json.h"
#include "model/AppLanguage.h"
#include "model/GenerationOptions.h"

namespace lumerant {

// The generation settings frozen into a job when it is queued, so that a job runs with the
// settings of that moment even if the user changes them afterwards.
struct GenerationSettingsSnapshot
{
    GenerationMode mode = GenerationMode::model;
    // Read leniently: a missing or unknown provider is `openAI`.
    ImageProvider provider = ImageProvider::openAI;
    AspectRatioOption ratio = AspectRatioOption::original;
    ImageOutputQuality quality = ImageOutputQuality::medium;
    bool strict = false;
    LumerantWorkflow workflow = LumerantWorkflow::promptOnly;
    bool maintainReference = false;
    bool referenceFace = false;
    bool referenceClothing = false;
    bool referencePose = false;
    bool referenceBackground = false;
    QStringList referencePaths;
    // The resolved language (never `system`).
    AppLanguage language = AppLanguage::en;
    // Only for jobs of the product-model workflow.
    std::optional<ProductModelVariationProfile> variationProfile;
    // The backend's model identifier; absent when the backend chooses.
    std::optional<QString> model;

    static GenerationSettingsSnapshot readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const GenerationSettingsSnapshot &other) const;
};

size_t qHash(const GenerationSettingsSnapshot &settings, size_t seed = 0);

} // namespace lumerant
