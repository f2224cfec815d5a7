#pragma once

#include <array>

#include <QString>
#include <QStringList>

namespace lumerant {

// Lists the source images of a folder the user chose: regular files with an image extension whose
// header passes the image checks. Hidden entries, symbolic links and the application's own output
// folders (AI_OUTPUT, AI_GENERATED, in any case) are skipped, so a batch never feeds on its own
// results. Never fails: unreadable folders give nothing, unreadable entries are skipped.
class FolderScanner
{
public:
    // The one list of image extensions, compared with a path's extension in lower case.
    static constexpr std::array extensions{QLatin1String("jpg"), QLatin1String("jpeg"), QLatin1String("png"),
                                           QLatin1String("webp")};

    static bool hasImageExtension(const QString &path);

    // Absolute paths, sorted by their full path text (code point order of the NFC form, neither
    // locale-aware nor numeric: img10.png before img2.png, Z.png before a.png).
    QStringList scan(const QString &folder, bool recursive) const;
    // The file opens as an image whose header passes ImageResourceValidator::isSafe.
    bool isReadableImage(const QString &path) const;
};

} // namespace lumerant
