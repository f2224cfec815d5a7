#pragma once

#include <QByteArray>
#include <QString>

#include "base/Result.h"
#include "model/AppError.h"
#include "views/common/ImageFiles.h"

namespace lumerant::RecoveryDownloads {

// The folder in the user's download folder that receives results fetched back from the backend.
inline const QString folderName = QStringLiteral("KOVRA_LUMERANT_RECOVERED");
inline const QString fallbackName = QStringLiteral("KOVRA_recovered_image");
// Longest stem in user-perceived characters.
inline constexpr qsizetype maximumStemCharacters = 128;
// Longest file name in bytes of UTF-8, numbering included.
inline constexpr qsizetype maximumNameBytes = 255;

// The server's file name made safe as a base name: its last path component, only letters, marks,
// digits, ".", "-" and "_", no leading "."; the fallback name when nothing is left.
QString safeRemoteFilename(const QString &filename);

// The name a result is saved under, and its numbered alternatives for a clash.
class FileName
{
public:
    // The extension is kept when it names the bytes' kind; otherwise the kind's extension is
    // appended, so the name always says what the file holds.
    FileName(const QString &safeName, ImageFiles::Kind kind);

    // 1 gives the name itself, n > 1 the stem with "_n". Within the byte limit, the stem cut at a
    // character boundary and the extension kept.
    QString candidate(int number) const;
    const QString &stem() const { return m_stem; }
    const QString &extension() const { return m_extension; }

private:
    QString m_stem;
    QString m_extension;
};

// Temporaries of downloads being saved (".kovra-recovery-XXXXXX.tmp"); those of interrupted saves
// older than this are swept.
inline const QString temporaryPrefix = QStringLiteral(".kovra-recovery-");
inline constexpr qint64 staleTemporaryAgeSeconds = 24 * 60 * 60;

// The recovery folder, made when missing: in the XDG download folder, else "Downloads" in the
// home folder. A link or a folder of another user in its place is refused. Taking it sweeps the
// user's own temporaries that interrupted saves left there more than a day ago. Blocking.
Result<QString, AppError> recoveryFolder();

// Saves a result's bytes in the folder under the first free name, never replacing anything: the
// bytes go to a private temporary file and are published under a name that is still free, the
// next number tried while names are taken (a dangling link included). Bytes that are no PNG, JPEG
// or WebP image are refused with invalidResponse. The saved file's path. Blocking.
Result<QString, AppError> save(const QString &folder, const QString &filename, const QByteArray &bytes);

} // namespace lumerant::RecoveryDownloads
