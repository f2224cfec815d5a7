#include "views/history/RecoveryDownloads.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include "library/AtomicFile.h"
#include "library/OutputFileCoordinator.h"
#include "library/StaleFiles.h"

namespace lumerant::RecoveryDownloads {

namespace {

// More numbers than any folder will hold names of one result.
constexpr int lastNumber = 100'000;

bool keptInName(char32_t scalar)
{
    return QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar) || scalar == U'.' || scalar == U'-' || scalar == U'_';
}

// The longest start of `text` of at most `characters` user-perceived characters and `bytes` bytes
// of UTF-8.
QString leadingCharacters(const QString &text, qsizetype characters, qsizetype bytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype count = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0 && count < characters; next = finder.toNextBoundary()) {
        if (QStringView(text).first(next).toUtf8().size() > bytes)
            break;
        end = next;
        ++count;
    }
    return text.first(end);
}

AppError fileSystemFailure(const QString &what, int code)
{
    return AppError::network(QStringLiteral("%1: %2").arg(what, qt_error_string(code)));
}

// A private file only this call could have made, holding the bytes, flushed.
Result<QString, AppError> stage(const QString &folder, const QByteArray &bytes)
{
    QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + temporaryPrefix + QStringLiteral("XXXXXX.tmp"));
    const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return fileSystemFailure(folder, errno);
    const bool written = AtomicFile::writeAll(fd, bytes.constData(), size_t(bytes.size())) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(pattern.constData());
        return fileSystemFailure(folder, writeError);
    }
    return QFile::decodeName(pattern);
}

Result<QString, AppError> publish(const QString &folder, const FileName &name, const QString &staged)
{
    for (int number = 1; number <= lastNumber; ++number) {
        const QString target = folder + QLatin1Char('/') + name.candidate(number);
        const auto committed = OutputFileCoordinator::commit(staged, target);
        if (!committed) {
            const OutputCommitError &error = committed.error();
            return error.appError ? *error.appError : fileSystemFailure(target, error.systemError);
        }
        // A file with the same bytes is still another file's name: the result gets its own.
        if (committed.value() == OutputCommitResult::committed)
            return target;
    }
    return fileSystemFailure(folder, EEXIST);
}

} // namespace

QString safeRemoteFilename(const QString &filename)
{
    QStringView last(filename);
    while (last.endsWith(u'/'))
        last.chop(1);
    last = last.sliced(last.lastIndexOf(u'/') + 1);
    QString kept;
    for (const char32_t scalar : last.toUcs4()) {
        if (keptInName(scalar))
            kept += QString::fromUcs4(&scalar, 1);
    }
    // A leading dot would hide the file, and "." and ".." name folders.
    while (kept.startsWith(QLatin1Char('.')))
        kept.remove(0, 1);
    return kept.isEmpty() ? fallbackName : kept;
}

FileName::FileName(const QString &safeName, ImageFiles::Kind kind)
{
    const qsizetype dot = safeName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? safeName.sliced(dot + 1) : QString();
    if (ImageFiles::extensionMatches(extension, kind)) {
        m_stem = safeName.first(dot);
        m_extension = extension;
    } else {
        m_stem = safeName;
        m_extension = ImageFiles::preferredExtension(kind);
    }
    m_stem = leadingCharacters(m_stem, maximumStemCharacters, maximumNameBytes);
}

QString FileName::candidate(int number) const
{
    const QString suffix = (number > 1 ? QStringLiteral("_%1").arg(number) : QString()) + QLatin1Char('.') + m_extension;
    QString stem = leadingCharacters(m_stem, maximumStemCharacters, maximumNameBytes - suffix.toUtf8().size());
    // A single character longer than the limit (a letter under hundreds of marks) leaves nothing.
    if (stem.isEmpty())
        stem = fallbackName;
    return stem + suffix;
}

Result<QString, AppError> recoveryFolder()
{
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath() + QStringLiteral("/Downloads");
    if (!QDir::isAbsolutePath(downloads) || !QDir().mkpath(downloads))
        return fileSystemFailure(downloads, errno ? errno : ENOENT);
    const QString folder = QDir(downloads).absoluteFilePath(folderName);
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
        return fileSystemFailure(folder, errno);
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0)
        return fileSystemFailure(folder, errno);
    // Only the user's own folder, never through a link: results must not land where someone
    // else chose.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return fileSystemFailure(folder, EPERM);
    // A crash between staging and publishing leaves a temporary of up to the whole result behind.
    StaleFiles::removeOwn(folder, QDateTime::currentDateTimeUtc().addSecs(-staleTemporaryAgeSeconds), [](const char *name) {
        const QString text = QFile::decodeName(name);
        return text.startsWith(temporaryPrefix) && text.endsWith(QLatin1String(".tmp"));
    });
    return folder;
}

Result<QString, AppError> save(const QString &folder, const QString &filename, const QByteArray &bytes)
{
    const std::optional<ImageFiles::Kind> kind = ImageFiles::kindOfHeader(bytes);
    if (!kind)
        return AppError::invalidResponse();
    const FileName name(safeRemoteFilename(filename), *kind);
    const auto staged = stage(folder, bytes);
    if (!staged)
        return staged.error();
    const auto published = publish(folder, name, staged.value());
    ::unlink(QFile::encodeName(staged.value()).constData());
    return published;
}

} // namespace lumerant::RecoveryDownloads
