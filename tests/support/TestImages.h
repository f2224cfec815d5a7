#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace lumerant::test {

// Real image files and crafted headers for the image checks, scanning and thumbnails.

// A gradient image of the given size encoded in the format ("png", "jpeg", "webp").
QByteArray encodedImage(QSize size, const char *format = "png");
QByteArray encode(const QImage &image, const char *format, int quality = 90);

// A small real PNG or JPEG whose header was rewritten to declare the given size; its pixel data
// still belong to a 16 × 16 image, so anything that tried to decode it at the declared size
// would fail. Dimensions of 0 give headers the decoders must refuse.
QByteArray pngDeclaring(quint32 width, quint32 height);
QByteArray jpegDeclaring(quint16 width, quint16 height);

// Writes bytes to a file, creating or truncating it; false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
// A file's whole content; empty when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace lumerant::test
