#pragma once

#include <optional>

#include <QString>

#include "base/Json.h"
#include "model/GenerationOptions.h"

namespace lumerant {

// The character a prompt names, as resolved by the backend: a known character of a franchise, or
// no known character at all. Jobs only ever hold the validated form.
struct PromptSubjectIdentity
{
    PromptSubjectKind kind = PromptSubjectKind::originalAnime;
    QString franchiseSlug;
    QString characterSlug;
    QString selectionInstruction;
    std::optional<PromptSubjectSelectionKind> selectionKind;

    // The normalised identity: a known character with two usable slugs (upper-case ASCII letters,
    // digits and single underscores, at least two characters each) and a trimmed instruction, or
    // else the blank original-anime identity.
    PromptSubjectIdentity validated() const;
    // The prompt to send: the prompt itself followed by the identity lock when the validated
    // identity is a known character with an instruction; otherwise the prompt unchanged.
    QString augmentedPrompt(const QString &prompt) const;

    static PromptSubjectIdentity readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const PromptSubjectIdentity &other) const;

private:
    static QString safeSlug(const QString &text);
};

size_t qHash(const PromptSubjectIdentity &identity, size_t seed = 0);

} // namespace lumerant
