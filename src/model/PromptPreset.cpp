/*
 * Reads and writes a saved prompt as JSON under the keys id, name and prompt, and compares and
 * hashes presets by those same three fields.
 */
#include "model/PromptPreset.h"

#include <tuple>

#include "model/ValueEquality.h"

namespace lumerant {

namespace {

// Equality and hashing both go through this one tie, so a field added here counts in both and
// equal presets hash alike.
auto fields(const PromptPreset &p)
{
    return std::tie(p.id, p.name, p.prompt);
}

} // namespace

PromptPreset PromptPreset::readJson(JsonReader &reader)
{
    // Braced initialisation evaluates in order, so the keys are read in declaration order.
    return PromptPreset{
        reader.required<QUuid>("id"),
        reader.required<QString>("name"),
        reader.required<QString>("prompt"),
    };
}

void PromptPreset::writeJson(JsonWriter &writer) const
{
    writer.required("id", id);
    writer.required("name", name);
    writer.required("prompt", prompt);
}

bool PromptPreset::operator==(const PromptPreset &other) const
{
    return ValueEquality::equalFields(fields(*this), fields(other));
}

size_t qHash(const PromptPreset &preset, size_t seed)
{
    return ValueEquality::hashFields(fields(preset), seed);
}

} // namespace lumerant
