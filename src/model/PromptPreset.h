#pragma once

#include <QString>
#include <QUuid>

#include "base/Json.h"

namespace lumerant {

// A saved prompt, an element of "presets.json". Editing keeps its `id`.
struct PromptPreset
{
    QUuid id = QUuid::createUuid();
    QString name;
    QString prompt;

    static PromptPreset readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const PromptPreset &other) const;
};

size_t qHash(const PromptPreset &preset, size_t seed = 0);

} // namespace lumerant
