#pragma once

#include <QString>
#include <QUrl>

namespace lumerant {

// The largest document the data folder holds or accepts, inclusive: 16 MiB.
inline constexpr qint64 persistedDocumentByteLimit = 16'777'216;

// What one path names, probed without following a final symbolic link.
struct PersistedFileKind
{
    enum class Kind {
        regularFile,
        missing,
        symbolicLink, // whatever it points to
        otherType, // directory, device, pipe, socket; also any URL that is not a local file
        inaccessible, // the probe failed for another reason than "no such file"
    };

    Kind kind = Kind::missing;
    // The length in bytes of a regular file; 0 otherwise.
    qint64 size = 0;

    static PersistedFileKind probe(const QString &path);
    static PersistedFileKind probe(const QUrl &url);

    bool isRegularFile() const { return kind == Kind::regularFile; }
    // A regular file small enough to be loaded.
    bool isBoundedRegularFile() const { return isRegularFile() && size <= persistedDocumentByteLimit; }

    bool operator==(const PersistedFileKind &) const = default;
};

} // namespace lumerant
