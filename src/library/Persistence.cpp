/*
 * Each document lives at a fixed name under m_base, with a ".backup" twin beside it. Writes first
 * pass prepareDestination, then replace the document atomically through AtomicFile.
 * saveEncodedData copies the old document into the twin before writing, while writeEncodedData
 * only creates a twin that is missing. loadWith reads the document and hands the bytes to a
 * decoder supplied by the caller. It moves a document that was read but did not decode to a
 * quarantine name, then falls back to the twin. The output location loads like any other document
 * and is then checked through its bookmark or its stored path.
 */
#include "library/Persistence.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "library/AtomicFile.h"
#include "library/OutputLocationSafety.h"
#include "library/SecurityScopedAccess.h"
#include "model/SavedOutputLocation.h"

namespace lumerant {

namespace {

// setAside tries this many consecutive seconds as quarantine names, starting from the current one;
// if every name from now to now+59 is taken, the document stays in place.
constexpr qint64 quarantineNameAttempts = 60;

// The platform's existence test, which follows symbolic links: a dangling link does not exist.
bool existsFollowingLinks(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

Result<void, PersistenceError> removeFile(const QString &path)
{
    // unlink removes a symbolic link itself, not its target.
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return PersistenceError(FileSystemError{QStringLiteral("remove"), path, errno});
    return {};
}

// Maps AtomicFile's read failures onto load errors: a file that is not regular and a file over the
// cap become the two PersistedFileReadError values, and a system failure passes on error.system as
// the cause.
PersistenceError readFailure(const AtomicFile::ReadError &error)
{
    switch (error.failure) {
    case AtomicFile::ReadFailure::notRegularFile:
        return PersistedFileReadError::unsupportedFile;
    case AtomicFile::ReadFailure::tooLarge:
        return PersistedFileReadError::fileTooLarge;
    case AtomicFile::ReadFailure::systemError:
        break;
    }
    return error.system;
}

// A bookmark as the folder it leads to now; stale bookmarks still resolve.
std::optional<QUrl> resolveBookmark(const QByteArray &bookmark)
{
    SecurityScopedAccess access;
    const SecurityScopedResolution resolution = access.resolve(QList<QByteArray>{bookmark});
    // Exactly one bookmark goes in, so any count of URLs other than one, including none for a
    // bookmark that cannot be resolved, counts as no folder.
    if (resolution.urls.size() != 1)
        return std::nullopt;
    return resolution.urls.first();
}

bool isSafeOutputDirectory(const QUrl &folder)
{
    return OutputLocationSafety::isSafeDirectory(folder, false);
}

} // namespace

// A relative base is made absolute against the working directory and then cleaned, so
// "data/../Lumerant" becomes "<cwd>/Lumerant"; filePath then joins each name to it with a single
// slash.
Persistence::Persistence(const std::optional<QString> &baseDirectory)
    : m_base(QDir::cleanPath(QDir(baseDirectory.value_or(defaultBaseDirectory())).absolutePath()))
{
}

QString Persistence::defaultBaseDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lumerant");
}

QString Persistence::filePath(const QString &name) const
{
    return m_base + u'/' + name;
}

QString Persistence::historyName()
{
    return QStringLiteral("history.json");
}

QString Persistence::presetsName()
{
    return QStringLiteral("presets.json");
}

QString Persistence::outputLocationName()
{
    return QStringLiteral("output-location.json");
}

QString Persistence::pendingResultsName()
{
    return QStringLiteral("PendingResults");
}

QString Persistence::activeSnapshotName(LumerantWorkflow workflow)
{
    // A workflow whose raw value is "x" gets "active-x.json" here and "draft-x-v1.json" from
    // draftName.
    return QStringLiteral("active-") + rawValue(workflow) + QStringLiteral(".json");
}

QString Persistence::draftName(LumerantWorkflow workflow)
{
    return QStringLiteral("draft-") + rawValue(workflow) + QStringLiteral("-v1.json");
}

QString Persistence::legacyActiveSnapshotName()
{
    return QStringLiteral("active.json");
}

QString Persistence::backupName(const QString &name)
{
    return name + QStringLiteral(".backup");
}

QString Persistence::quarantineName(const QString &name, qint64 secondsSinceEpoch)
{
    // The stem is everything before the last dot, unless there is no dot or the name starts with
    // one (dot 0). At second 100, "history.json" gives "history.corrupt-100.json" and ".hidden"
    // gives ".hidden.corrupt-100.json".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    return stem + QStringLiteral(".corrupt-") + QString::number(secondsSinceEpoch) + QStringLiteral(".json");
}

Result<PersistedFileKind, PersistenceError> Persistence::prepareDestination(qint64 dataSize, const QString &name) const
{
    // The cap is checked before anything touches the disk, so a value that is too large never
    // creates the folder: 16,777,216 bytes pass and 16,777,217 fail.
    if (dataSize > maximumDocumentBytes)
        return PersistenceError(PersistedFileWriteError::encodedValueTooLarge);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_base))
        return PersistenceError(FileSystemError{QStringLiteral("create the folder"), m_base, errno});
    const PersistedFileKind document = persistedFileKind(filePath(name));
    // A missing document may be written, and an existing regular file only within the cap. A link,
    // another file type or a path that could not be probed is refused, so no write goes through a
    // link or onto a device.
    switch (document.kind) {
    case PersistedFileKind::Kind::missing:
        return document;
    case PersistedFileKind::Kind::regularFile:
        if (!document.isBoundedRegularFile())
            return PersistenceError(PersistedFileWriteError::destinationTooLarge);
        return document;
    case PersistedFileKind::Kind::symbolicLink:
    case PersistedFileKind::Kind::otherType:
    case PersistedFileKind::Kind::inaccessible:
        break;
    }
    return PersistenceError(PersistedFileWriteError::unsupportedDestination);
}

Result<void, PersistenceError> Persistence::writeEncodedData(const QByteArray &data, const QString &name) const
{
    if (auto prepared = prepareDestination(data.size(), name); !prepared)
        return prepared.error();
    if (auto written = AtomicFile::replace(filePath(name), data); !written)
        return PersistenceError(written.error());
    // The twin is made once and then left alone; failing to make it costs only the fallback.
    const QString twin = filePath(backupName(name));
    // The probe does not follow links, so a dangling link at the twin's name does not count as
    // missing, and no twin is created through it.
    if (persistedFileKind(twin).kind == PersistedFileKind::Kind::missing)
        static_cast<void>(AtomicFile::create(twin, data));
    return {};
}

Result<void, PersistenceError> Persistence::copyDocumentToTwin(const QString &name) const
{
    // Reads the current document within the cap, then creates the twin. The caller frees the
    // twin's name first, because create does not replace an existing file.
    auto content = AtomicFile::readRegularFile(filePath(name), maximumDocumentBytes);
    if (!content)
        return readFailure(content.error());
    if (auto created = AtomicFile::create(filePath(backupName(name)), content.value()); !created)
        return PersistenceError(created.error());
    return {};
}

Result<void, PersistenceError> Persistence::saveEncodedData(const QByteArray &data, const QString &name) const
{
    const auto prepared = prepareDestination(data.size(), name);
    if (!prepared)
        return prepared.error();
    const QString twin = filePath(backupName(name));
    // Only an existing regular document is rotated. When there is no document yet, the twin is
    // left as it is and is made after the write only if nothing exists at its name.
    if (prepared.value().isRegularFile()) {
        // Whatever is at the twin's name gives way to the current document.
        static_cast<void>(::unlink(QFile::encodeName(twin).constData()));
        // A failed rotation stops the save before the document changes, so the old content is
        // never replaced without a copy.
        if (auto copied = copyDocumentToTwin(name); !copied)
            return copied;
    }
    if (auto written = AtomicFile::replace(filePath(name), data); !written)
        return PersistenceError(written.error());
    // A dangling link does not count as a twin here, yet still holds the name: the exclusive
    // create then fails instead of writing through it.
    if (!existsFollowingLinks(twin)) {
        if (auto created = AtomicFile::create(twin, data); !created)
            return PersistenceError(created.error());
    }
    return {};
}

Result<void, PersistenceError> Persistence::loadWith(const QString &name, const Decoder &decode,
                                                     PersistenceLoadReport *report) const
{
    const QString document = filePath(name);
    std::optional<PersistenceError> firstFailure;
    // Set when the document was read and did not decode; it names the very file that was read.
    std::optional<AtomicFile::FileIdentity> undecodable;

    const PersistedFileKind kind = persistedFileKind(document);
    // readRegularFile fills this with the identity of the exact file it read; setAside later moves
    // only that file.
    AtomicFile::FileIdentity identity;
    if (!kind.isRegularFile()) {
        firstFailure = PersistedFileReadError::unsupportedFile;
    } else if (!kind.isBoundedRegularFile()) {
        firstFailure = PersistedFileReadError::fileTooLarge;
    } else if (auto content = AtomicFile::readRegularFile(document, maximumDocumentBytes, &identity); !content) {
        firstFailure = readFailure(content.error());
    } else if (auto decodingError = decode(content.value())) {
        firstFailure = *decodingError;
        undecodable = identity;
    } else {
        return {};
    }

    std::optional<QString> setAsideAs;
    // Only a document that was read but did not decode is set aside; a missing, oversized or
    // unreadable one stays where it is, and the twin is still tried.
    if (undecodable)
        setAsideAs = setAside(m_base, name, *undecodable);
    if (report)
        report->setAsideAs = setAsideAs;

    const QString twin = filePath(backupName(name));
    // The twin is probed and read under the same rules as the document; if it fails to read or
    // decode, the document's own failure is the result.
    if (persistedFileKind(twin).isBoundedRegularFile()) {
        auto content = AtomicFile::readRegularFile(twin, maximumDocumentBytes);
        if (content && !decode(content.value())) {
            if (report)
                report->restoredFromTwin = kind.kind != PersistedFileKind::Kind::missing;
            return {};
        }
    }
    // Every path that reaches here has set firstFailure, since only the branch that decoded the
    // document left it empty, and that branch returned.
    return *firstFailure;
}

// Only the file that was read is moved: one written under the name since then is a good document.
// A second quarantine within the same second finds the name taken and moves on to the next free
// second; when none is free the document stays where it is, and a writer must not replace it.
std::optional<QString> Persistence::setAside(const QString &folder, const QString &name, const AtomicFile::FileIdentity &identity)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (qint64 second = now; second < now + quarantineNameAttempts; ++second) {
        const QString quarantine = quarantineName(name, second);
        const auto moved = AtomicFile::moveWithoutReplacing(folder + u'/' + name, folder + u'/' + quarantine, identity);
        if (moved)
            return quarantine;
        // EEXIST means the quarantine name is taken, so the loop moves on to the next second; any
        // other error gives up at once and leaves the document where it is.
        if (moved.error().code != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

Result<void, PersistenceError> Persistence::clearThrowing(const QString &name) const
{
    const QString document = filePath(name);
    // A missing name is skipped without error, and so is a dangling link, which stays in place; a
    // link to an existing file is unlinked as the link itself.
    if (existsFollowingLinks(document)) {
        // If the document cannot be removed, the method returns before the twin is touched.
        if (auto removed = removeFile(document); !removed)
            return removed;
    }
    const QString twin = filePath(backupName(name));
    if (existsFollowingLinks(twin))
        return removeFile(twin);
    return {};
}

bool Persistence::hasBoundedRegularFile(const QString &name) const
{
    // Either file alone is enough, in line with loadWith's fallback to the twin.
    return persistedFileKind(filePath(name)).isBoundedRegularFile()
        || persistedFileKind(filePath(backupName(name))).isBoundedRegularFile();
}

std::optional<QUrl> Persistence::loadOutputLocation() const
{
    // Any failure to load, including a document just moved to quarantine, means there is no output
    // location.
    const auto loaded = loadThrowing<SavedOutputLocation>(outputLocationName());
    if (!loaded)
        return std::nullopt;
    // A bookmark that resolves decides on its own: if its folder is not safe, the result is none,
    // and the stored path is not tried.
    if (const std::optional<QUrl> resolved = resolveBookmark(loaded.value().bookmark)) {
        if (isSafeOutputDirectory(*resolved))
            return resolved;
        return std::nullopt;
    }
    const QString path = loaded.value().path;
    const QUrl folder = QUrl::fromLocalFile(path);
    // The stored path is used only when it is non-empty, names a directory and passes the safety
    // check; QFileInfo::isDir follows symbolic links.
    if (!path.isEmpty() && QFileInfo(path).isDir() && isSafeOutputDirectory(folder))
        return folder;
    return std::nullopt;
}

QCoro::Task<std::optional<QUrl>> Persistence::loadOutputLocationInBackground(Persistence persistence)
{
    // The lambda captures its own copy of persistence, so the work does not depend on the caller's
    // copy.
    auto work = [persistence] { return persistence.loadOutputLocation(); };
    co_return co_await runInBackground(work);
}

} // namespace lumerant
