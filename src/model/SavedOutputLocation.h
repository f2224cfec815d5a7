#pragma once

#include <QByteArray>
#include <QString>

#include "base/Json.h"

namespace lumerant {

// The output base folder the user chose, "output-location.json": its path and a bookmark that
// still finds it after a move.
struct SavedOutputLocation
{
    QString path;
    QByteArray bookmark;

    static SavedOutputLocation readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;

    bool operator==(const SavedOutputLocation &) const = default;
};

} // namespace lumerant
