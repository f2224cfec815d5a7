#pragma once

#include <memory>

#include <QCoroTask>
#include <QString>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "service/DirectLatestRelease.h"
#include "service/HttpTransport.h"

namespace lumerant {

struct DirectReleaseDownloadError
{
    enum class Kind {
        invalidMetadata, // the release is not trusted; nothing was sent
        invalidResponse, // not a 2xx answer from exactly the release's URL
        responseTooLarge,
        checksumMismatch,
        destinationUnavailable, // the downloads folder cannot be made, or the file not put into it
        transport, // the exchange failed (cancellation included); the message says how
        fileRead, // the downloaded file could not be read back
    };

    Kind kind = Kind::transport;
    QString message;
};

// Downloads a trusted release's file and puts it into the user's downloads folder under a
// new name, once its size and SHA-256 digest match. The file is streamed into a private temporary
// file (created exclusively, mode 0600) and published without replacing anything; whatever fails
// or is cancelled, nothing is left behind. The file is never opened, mounted or run: callers only
// reveal it.
namespace DirectReleaseArtifact {

inline constexpr qint64 maximumBytes = 2'000'000'000;
inline constexpr qint64 digestChunkBytes = 1'048'576;

// The XDG download folder, else "Downloads" in the home folder.
QString downloadsFolder();

// The path of the new file "<name>-<UUID>.<extension>" in `destinationFolder`, name and extension
// those of the release's file. A transport of its own
// unless one is given (tests).
QCoro::Task<Result<QString, DirectReleaseDownloadError>> downloadVerified(
    DirectLatestRelease release, CancelToken cancel = {}, std::shared_ptr<HttpTransport> transport = nullptr,
    DirectReleaseStorage storage = DirectReleaseStorage::configured(), QString destinationFolder = downloadsFolder());

// 64 lower-case hexadecimal digits, read in 1 MiB pieces; none when the file cannot be read.
// Blocking; polls `cancel` between pieces.
std::optional<QString> sha256(const QString &path, CancelToken cancel = {});

} // namespace DirectReleaseArtifact

} // namespace lumerant
