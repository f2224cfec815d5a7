#pragma once

#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/Result.h"
#include "service/ServiceError.h"

namespace lumerant {

// The body of an edit request, written straight to a private temporary file so that it never
// lives in memory as a whole: the text fields first, then the images, each copied in 1 MiB chunks.
//
// The file is "Lumerant-<UUID>.multipart" in QDir::tempPath(), created exclusively with mode 0600;
// on any failure it is removed before the error is returned. On success the caller owns it and
// removes it (a TemporaryFileRemover does that whatever happens).
struct MultipartBodyFile
{
    static constexpr qint64 maximumImageBytes = 25'000'000;
    static constexpr qint64 maximumTotalImageBytes = 30'000'000;
    static constexpr qint64 copyChunkBytes = 1'048'576;

    QString path;
    QString boundary;

    // `fields` are written in order as text parts; `images` follow as "image[]" parts, the first
    // named `primaryName`, the others "auxiliary_reference_<i>", each with its lower-case
    // extension. Image problems are AppErrors (invalidImage, imageTooLarge); file-system failures
    // are ServiceError::other with the system's text. Blocking: run it off the GUI thread.
    static Result<MultipartBodyFile, ServiceError> write(const QList<std::pair<QString, QString>> &fields, const QStringList &images,
                                                         const QString &primaryName);
};

// Removes a file when it goes out of scope; failures are ignored.
class TemporaryFileRemover
{
public:
    explicit TemporaryFileRemover(QString path = {}) : m_path(std::move(path)) {}
    ~TemporaryFileRemover();
    TemporaryFileRemover(const TemporaryFileRemover &) = delete;
    TemporaryFileRemover &operator=(const TemporaryFileRemover &) = delete;

    // Keeps the file.
    void release() { m_path.clear(); }

private:
    QString m_path;
};

} // namespace lumerant
