/*
 * Stores the chosen output folder as two required JSON keys, path and bookmark, read and written
 * in the same order.
 */
#include "model/SavedOutputLocation.h"

namespace lumerant {

SavedOutputLocation SavedOutputLocation::readJson(JsonReader &reader)
{
    SavedOutputLocation location;
    location.path = reader.required<QString>("path");
    location.bookmark = reader.required<QByteArray>("bookmark");
    return location;
}

void SavedOutputLocation::writeJson(JsonWriter &writer) const
{
    writer.required("path", path);
    writer.required("bookmark", bookmark);
}

} // namespace lumerant
