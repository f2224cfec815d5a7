/*
 * Reads, writes, compares and hashes a job's frozen generation settings. readJson and writeJson
 * use the same key names in the same order, and equality and the hash both draw on one shared
 * field list.
 */
#include "model/GenerationSettingsSnapshot.h"

#include <tuple>

#include "model/ValueEquality.h"

namespace lumerant {

namespace {

auto fields(const GenerationSettingsSnapshot &s)
{
    // One list feeds both operator== and qHash, so equal snapshots hash alike; a member missing
    // here is ignored by both, so each new member must be added.
    return std::tie(s.mode, s.provider, s.ratio, s.quality, s.strict, s.workflow, s.maintainReference,
                    s.referenceFace, s.referenceClothing, s.referencePose, s.referenceBackground, s.referencePaths,
                    s.language, s.variationProfile, s.model);
}

} // namespace

GenerationSettingsSnapshot GenerationSettingsSnapshot::readJson(JsonReader &reader)
{
    GenerationSettingsSnapshot s;
    s.mode = reader.required<GenerationMode>("mode");
    // Unlike the other required fields, the provider is read leniently: missing or unrecognised
    // text yields openAI.
    s.provider = reader.lenient<ImageProvider>("provider", ImageProvider::openAI);
    s.ratio = reader.required<AspectRatioOption>("ratio");
    s.quality = reader.required<ImageOutputQuality>("quality");
    s.strict = reader.required<bool>("strict");
    s.workflow = reader.required<LumerantWorkflow>("workflow");
    s.maintainReference = reader.required<bool>("maintainReference");
    s.referenceFace = reader.required<bool>("referenceFace");
    s.referenceClothing = reader.required<bool>("referenceClothing");
    s.referencePose = reader.required<bool>("referencePose");
    s.referenceBackground = reader.required<bool>("referenceBackground");
    s.referencePaths = reader.required<QStringList>("referencePaths");
    s.language = reader.required<AppLanguage>("language");
    // variationProfile and model are the only keys that may be absent; both stay empty when
    // missing.
    s.variationProfile = reader.optional<ProductModelVariationProfile>("variationProfile");
    s.model = reader.optional<QString>("model");
    return s;
}

void GenerationSettingsSnapshot::writeJson(JsonWriter &writer) const
{
    writer.required("mode", mode);
    // Always written, though read leniently, so documents written here carry a provider.
    writer.required("provider", provider);
    writer.required("ratio", ratio);
    writer.required("quality", quality);
    writer.required("strict", strict);
    writer.required("workflow", workflow);
    writer.required("maintainReference", maintainReference);
    writer.required("referenceFace", referenceFace);
    writer.required("referenceClothing", referenceClothing);
    writer.required("referencePose", referencePose);
    writer.required("referenceBackground", referenceBackground);
    writer.required("referencePaths", referencePaths);
    writer.required("language", language);
    writer.optional("variationProfile", variationProfile);
    writer.optional("model", model);
}

bool GenerationSettingsSnapshot::operator==(const GenerationSettingsSnapshot &other) const
{
    return ValueEquality::equalFields(fields(*this), fields(other));
}

// Declared in the struct's namespace so that QHash and QSet find it by argument-dependent lookup;
// the seed goes on to ValueEquality::hashFields.
size_t qHash(const GenerationSettingsSnapshot &settings, size_t seed)
{
    return ValueEquality::hashFields(fields(settings), seed);
}

} // namespace lumerant
