/*
 * Cleans a prompt subject identity and appends an identity-lock sentence to a prompt, besides JSON
 * reading and writing and field-wise equality and hashing. safeSlug turns free text into an
 * uppercase ASCII slug. validated keeps only a knownCharacter identity whose two cleaned slugs are
 * each at least two characters long, and augmentedPrompt goes through validated before adding
 * anything.
 */
#include "model/PromptSubjectIdentity.h"

#include <tuple>

#include "model/ValueEquality.h"

namespace lumerant {

namespace {

constexpr qsizetype maximumSlugLength = 48;
constexpr qsizetype minimumSlugLength = 2;

auto fields(const PromptSubjectIdentity &identity)
{
    return std::tie(identity.kind, identity.franchiseSlug, identity.characterSlug, identity.selectionInstruction,
                    identity.selectionKind);
}

bool isAsciiLetterOrDigit(char32_t scalar)
{
    return (scalar >= U'A' && scalar <= U'Z') || (scalar >= U'a' && scalar <= U'z') || (scalar >= U'0' && scalar <= U'9');
}

} // namespace

QString PromptSubjectIdentity::safeSlug(const QString &text)
{
    // Qt's toUpper() applies the full, locale-independent case mapping, so "ß" becomes "SS" and
    // survives the ASCII filter below.
    const QString upper = text.toUpper();
    QString slug;
    // A run of dropped characters gives one underscore and leading ones give none: "  Mario &
    // Bros." gives MARIO, one underscore for " & ", BROS, and a trailing underscore that the loop
    // below chops, leaving "MARIO_BROS".
    bool previousDropped = false;
    for (const char32_t scalar : upper.toUcs4()) {
        if (isAsciiLetterOrDigit(scalar)) {
            // Only ASCII passes the test above, so the scalar fits in one UTF-16 unit.
            slug += QChar(char16_t(scalar));
            previousDropped = false;
        } else if (!slug.isEmpty()) {
            if (!previousDropped)
                slug += u'_';
            previousDropped = true;
        }
    }
    while (slug.endsWith(u'_'))
        slug.chop(1);
    return slug.left(maximumSlugLength);
}

PromptSubjectIdentity PromptSubjectIdentity::validated() const
{
    // Any other kind yields a default identity, whatever its slugs hold.
    if (kind != PromptSubjectKind::knownCharacter)
        return {};
    const QString franchise = safeSlug(franchiseSlug);
    const QString character = safeSlug(characterSlug);
    if (franchise.size() < minimumSlugLength || character.size() < minimumSlugLength)
        return {};
    // The result carries the cleaned slugs and the trimmed instruction, so validating it again
    // changes nothing.
    return {PromptSubjectKind::knownCharacter, franchise, character, selectionInstruction.trimmed(), selectionKind};
}

QString PromptSubjectIdentity::augmentedPrompt(const QString &prompt) const
{
    const PromptSubjectIdentity identity = validated();
    // A rejected identity, or one whose instruction is empty after trimming, leaves the prompt as
    // it was.
    if (identity.kind != PromptSubjectKind::knownCharacter || identity.selectionInstruction.isEmpty())
        return prompt;
    return prompt + QStringLiteral("\n\nCHARACTER IDENTITY LOCK: ") + identity.selectionInstruction
        + QStringLiteral(" Keep this exact established character identity throughout the image.");
}

PromptSubjectIdentity PromptSubjectIdentity::readJson(JsonReader &reader)
{
    PromptSubjectIdentity identity;
    identity.kind = reader.required<PromptSubjectKind>("kind");
    identity.franchiseSlug = reader.required<QString>("franchiseSlug");
    identity.characterSlug = reader.required<QString>("characterSlug");
    identity.selectionInstruction = reader.required<QString>("selectionInstruction");
    // selectionKind is the only key read as optional; the other four are read as required.
    identity.selectionKind = reader.optional<PromptSubjectSelectionKind>("selectionKind");
    return identity;
}

void PromptSubjectIdentity::writeJson(JsonWriter &writer) const
{
    writer.required("kind", kind);
    writer.required("franchiseSlug", franchiseSlug);
    writer.required("characterSlug", characterSlug);
    writer.required("selectionInstruction", selectionInstruction);
    writer.optional("selectionKind", selectionKind);
}

bool PromptSubjectIdentity::operator==(const PromptSubjectIdentity &other) const
{
    return ValueEquality::equalFields(fields(*this), fields(other));
}

size_t qHash(const PromptSubjectIdentity &identity, size_t seed)
{
    return ValueEquality::hashFields(fields(identity), seed);
}

} // namespace lumerant
