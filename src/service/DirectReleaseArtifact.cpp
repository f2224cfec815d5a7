/*
 * Downloads a trusted release into a private temporary file and publishes it to the downloads
 * folder only after its digest matches. run streams the body into a file created exclusively with
 * mode 0600 and closes it. It then moves the size check, hashing and publication to a background
 * thread through verifyAndPublish. publish never replaces an existing file, and across file
 * systems it first copies to a hidden staging name. A TemporaryFileRemover removes the temporary
 * name on every path.
 */
#include "service/DirectReleaseArtifact.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include "base/Background.h"
#include "library/AtomicFile.h"
#include "service/MultipartBodyFile.h"
#include "service/NetworkHttpTransport.h"

namespace lumerant::DirectReleaseArtifact {

namespace {

using Error = DirectReleaseDownloadError;

QByteArray encoded(const QString &path)
{
    // Paths go through Qt's file name encoding so the POSIX calls below see the same bytes QFile
    // would.
    return QFile::encodeName(path);
}

// A new file that only this user can read, created exclusively: the temporary folder is shared.
std::shared_ptr<QFile> createPrivateFile(const QString &path)
{
    // O_EXCL fails when the name already exists and O_NOFOLLOW refuses a symbolic link, so a file
    // planted in the shared folder is never written.
    const int descriptor = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return nullptr;
    auto file = std::make_shared<QFile>();
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds; on failure it is
    // closed and the new file removed here.
    if (!file->open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        ::unlink(encoded(path).constData());
        return nullptr;
    }
    return file;
}

bool copyInto(const QString &from, QFile &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const QByteArray chunk = source.read(digestChunkBytes);
        if (chunk.isEmpty())
            return source.error() == QFileDevice::NoError && to.flush() && ::fsync(to.handle()) == 0;
        if (to.write(chunk) != chunk.size())
            return false;
    }
}

// Gives the verified file its final name. The temporary folder usually lies on another file
// system than the downloads folder: then the file is copied to a hidden private name beside the
// target first, so that the final name never shows a partial file.
bool publish(const QString &temporary, const QString &target)
{
    const auto moved = AtomicFile::moveWithoutReplacing(temporary, target);
    if (moved)
        return true;
    // Any error other than a cross-device move, such as an existing target, ends publication.
    if (moved.error().code != EXDEV)
        return false;
    const QFileInfo info(target);
    const QString staging = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    // Exclusive creation means a staging file left from an earlier run makes this attempt fail
    // rather than reuse it.
    const std::shared_ptr<QFile> copy = createPrivateFile(staging);
    if (!copy)
        return false;
    const bool copied = copyInto(temporary, *copy);
    // Closed before the move so the staged file is complete under its final name.
    copy->close();
    if (copied && AtomicFile::moveWithoutReplacing(staging, target))
        return true;
    ::unlink(encoded(staging).constData());
    return false;
}

Error transportFailure(const HttpError &error)
{
    switch (error.kind) {
    // Limit and redirect failures get their own kinds; every other transport error keeps its
    // description.
    case HttpError::Kind::bodyTooLarge:
        return {Error::Kind::responseTooLarge, {}};
    case HttpError::Kind::redirectRefused:
        return {Error::Kind::invalidResponse, {}};
    case HttpError::Kind::invalidRequest:
    case HttpError::Kind::cancelled:
    case HttpError::Kind::timedOut:
    case HttpError::Kind::transport:
        break;
    }
    return {Error::Kind::transport, error.description()};
}


// Size, digest and publication, off the GUI thread.
Result<QString, Error> verifyAndPublish(const QString &temporary, const QString &expectedDigest, const QString &folder,
                                        const QString &fileName, const CancelToken &cancel)
{
    const QFileInfo info(temporary);
    // A missing file also reports responseTooLarge; the size is checked again here beside the
    // transport's own limit.
    if (!info.exists() || info.size() > maximumBytes)
        return Error{Error::Kind::responseTooLarge, {}};
    const std::optional<QString> digest = sha256(temporary, cancel);
    // sha256 also returns nullopt when cancelled, so cancellation is tested first to keep it apart
    // from a read error.
    if (cancel.isCancelled())
        return Error{Error::Kind::transport, QStringLiteral("The operation was cancelled.")};
    if (!digest)
        return Error{Error::Kind::fileRead, QStringLiteral("The downloaded file could not be read.")};
    // The announced digest is lowercased; QCryptographicHash hex output is already lowercase.
    if (*digest != expectedDigest.toLower())
        return Error{Error::Kind::checksumMismatch, {}};
    if (!QDir().mkpath(folder))
        return Error{Error::Kind::destinationUnavailable, {}};
    const QString target = QDir(folder).filePath(fileName);
    if (!publish(temporary, target))
        return Error{Error::Kind::destinationUnavailable, {}};
    return target;
}

QCoro::Task<Result<QString, Error>> run(DirectLatestRelease release, std::shared_ptr<HttpTransport> transport, CancelToken cancel,
                                        QString folder)
{
    // A random UUID in the name makes a clash with another download or a planted file unlikely,
    // and createPrivateFile refuses any clash that remains.
    const QString temporary = QDir(QDir::tempPath()).filePath(QStringLiteral("Lumerant-release-%1.download").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    const std::shared_ptr<QFile> file = createPrivateFile(temporary);
    if (!file)
        co_return Error{Error::Kind::transport, QStringLiteral("%1: %2").arg(temporary, QString::fromLocal8Bit(std::strerror(errno)))};
    // Gone whatever happens from here on; after a successful publication the name is free already.
    const TemporaryFileRemover remove(temporary);

    HttpRequest request;
    request.url = release.downloadURL;
    request.idleTimeout = std::chrono::seconds(60);
    // A slow line may take long for two gigabytes; only a stall ends it early.
    request.totalTimeout = std::chrono::hours(6);
    request.maximumBodyBytes = maximumBytes;
    // The body is streamed into the private file instead of being held in memory.
    request.bodySink = file;
    request.setHeader("Accept", "application/octet-stream");
    const HttpResult sent = co_await transport->send(std::move(request), cancel);
    // Closed before verification so every written byte is flushed for the background reader.
    file->close();
    if (!sent)
        co_return transportFailure(sent.error());
    const HttpResponse &response = sent.value();
    // The final URL must equal the requested one exactly, so a response served from any other
    // address is refused.
    if (response.status < 200 || response.status > 299
        || response.url.toString(QUrl::FullyEncoded) != release.downloadURL.toString(QUrl::FullyEncoded))
        co_return Error{Error::Kind::invalidResponse, {}};

    // The feed's own name and extension around a new UUID, so that nothing is ever overwritten.
    const QFileInfo feedName(release.downloadURL.path(QUrl::FullyDecoded));
    // Example: "/b/KOVRA_LUMERANT/App_v1.4.20_build21.AppImage" becomes
    // "App_v1.4.20_build21-<UUID>.AppImage".
    QString fileName = feedName.completeBaseName() + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!feedName.suffix().isEmpty())
        fileName += u'.' + feedName.suffix();
    const QString digest = release.sha256;
    // Captures copies only, since the work runs on another thread while this coroutine is
    // suspended.
    const auto finish = [temporary, digest, folder, fileName, cancel] { return verifyAndPublish(temporary, digest, folder, fileName, cancel); };
    auto published = co_await runInBackground(finish, BackgroundPriority::UserInitiated);
    co_return published;
}

} // namespace

QString downloadsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!folder.isEmpty())
        return folder;
    // Falls back to ~/Downloads when the platform reports no download location.
    return QDir::home().filePath(QStringLiteral("Downloads"));
}

std::optional<QString> sha256(const QString &path, CancelToken cancel)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (;;) {
        // Checked before each chunk so a large file can be abandoned between reads.
        if (cancel.isCancelled())
            return std::nullopt;
        const QByteArray chunk = file.read(digestChunkBytes);
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<Result<QString, Error>> downloadVerified(DirectLatestRelease release, CancelToken cancel, std::shared_ptr<HttpTransport> transport,
                                                     DirectReleaseStorage storage, QString destinationFolder)
{
    // Checked again here so a release that was never vetted against this storage is not
    // downloaded.
    if (!release.isTrusted(storage))
        return []() -> QCoro::Task<Result<QString, Error>> { co_return Error{Error::Kind::invalidMetadata, {}}; }();
    if (!transport)
        transport = std::make_shared<NetworkHttpTransport>();
    return run(std::move(release), std::move(transport), std::move(cancel), std::move(destinationFolder));
}

} // namespace lumerant::DirectReleaseArtifact
