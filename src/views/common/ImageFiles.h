#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace lumerant::ImageFiles {

// The image kinds the app writes or recovers, told by their first bytes.
enum class Kind { png, jpeg, webp };

// At least the first 12 bytes of a file or body.
std::optional<Kind> kindOfHeader(QByteArrayView header);
// "png", "jpg", "webp".
QString preferredExtension(Kind kind);
// Whether a file extension (any case, without the dot) names this kind.
bool extensionMatches(const QString &extension, Kind kind);

// An output image the history may open or reveal: an absolute path to a regular file (not through
// a link) with an image extension the app writes and an image header it reads. Scripts, desktop
// entries, folders, pipes and devices are none. Blocking: call it off the GUI thread.
bool isOpenableImageFile(const QString &path);

} // namespace lumerant::ImageFiles
