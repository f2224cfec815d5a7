#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace lumerant {

// Reads XML property lists such as "GoogleService-Info.plist": a top-level <dict> whose values
// become QVariant strings, booleans, integers (qint64), reals, byte arrays (<data>), dates and
// nested lists and maps. Anything malformed, a DOCTYPE with an internal subset or entity
// declarations, or a top level other than a dictionary gives nothing.
namespace PropertyList {

std::optional<QVariantMap> readDictionary(const QByteArray &xml);
// The file is read whole; files over 1 MiB are refused.
std::optional<QVariantMap> readDictionaryFile(const QString &path);

} // namespace PropertyList

} // namespace lumerant
