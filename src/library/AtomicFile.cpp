/*
 * Writes documents so that a name only ever leads to a complete file. replace() and create() both
 * go through commit(): writeTemporary() puts the data into a hidden temporary file in the target's
 * folder and flushes it, the file is then renamed onto the target (overwriting, or through
 * renameNoReplace()), and finally the folder is flushed. moveWithoutReplacing() reuses
 * renameNoReplace(), and readRegularFile() reads a size-bounded regular file through one
 * descriptor, with Descriptor closing it on every return.
 */
#include "library/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace lumerant::AtomicFile {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

FileSystemError systemError(const char *operation, const QString &path, int code = errno)
{
    return FileSystemError{QString::fromLatin1(operation), path, code};
}

// Closes a descriptor on every path out of a function.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// mkostemps() fills in the six X; the name starts with "." so listings that skip hidden files
// never show a half-written document.
constexpr char temporarySuffix[] = ".XXXXXX.tmp";

// A flushed temporary file beside `path` holding `data`; the caller gives it its final name.
Result<QString, FileSystemError> writeTemporary(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    // The temporary sits in the target's own folder because rename() is atomic only within one
    // file system; for /data/history.json the pattern is /data/.history.json.XXXXXX.tmp.
    QByteArray pattern = encoded(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + temporarySuffix;
    // The 4 is the length of the fixed ".tmp" suffix after the six X; the call creates the file
    // exclusively, so two writers never share a temporary.
    Descriptor fd(::mkostemps(pattern.data(), 4, O_CLOEXEC));
    if (fd.get() < 0)
        return systemError("create a temporary file for", path);
    const QString temporary = QFile::decodeName(pattern);
    const bool ok = writeAll(fd.get(), data.constData(), size_t(data.size())) && ::fsync(fd.get()) == 0;
    // Kept before close() and unlink() run, since either may overwrite the errno of a failed write
    // or fsync.
    const int writeErrno = errno;
    // close() is checked too because a write error can first be reported when the file is closed.
    const int closed = ::close(fd.release());
    if (!ok || closed != 0) {
        ::unlink(pattern.constData());
        return systemError("write", path, ok ? errno : writeErrno);
    }
    return temporary;
}

bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these codes mean the flag or the call is unsupported; any other failure, EEXIST
    // included, is final and leaves errno for the caller.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // File systems without RENAME_NOREPLACE: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// Gives the data its name only once it is whole on disk; without `mayReplace`, only when the name
// is free.
Result<void, FileSystemError> commit(const QString &path, const QByteArray &data, bool mayReplace)
{
    auto temporary = writeTemporary(path, data);
    if (!temporary)
        return temporary.error();
    const QByteArray from = encoded(temporary.value());
    const QByteArray to = encoded(path);
    const bool named = mayReplace ? ::rename(from.constData(), to.constData()) == 0 : renameNoReplace(from, to);
    if (!named) {
        // Built before unlink() so that the error carries the errno of the failed rename.
        const FileSystemError error = systemError(mayReplace ? "replace" : "create", path);
        ::unlink(from.constData());
        return error;
    }
    // The rename has already taken effect, so a failed folder flush does not turn the result into
    // an error.
    syncFolder(QFileInfo(path).absolutePath());
    return {};
}

} // namespace

bool writeAll(int fd, const char *data, size_t length)
{
    // write() may store fewer bytes than asked; the loop moves past what was written, and an
    // interrupted call is retried.
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= size_t(written);
    }
    return true;
}

void syncFolder(const QString &folder)
{
    const Descriptor fd(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

Result<void, FileSystemError> replace(const QString &path, const QByteArray &data)
{
    return commit(path, data, true);
}

Result<void, FileSystemError> create(const QString &path, const QByteArray &data)
{
    return commit(path, data, false);
}

bool isTemporaryName(QStringView name)
{
    // Matches the names writeTemporary() builds: a leading dot, the target's name, six letters or
    // digits and ".tmp".
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.tmp$"));
    return pattern.match(name).hasMatch();
}

Result<void, FileSystemError> moveWithoutReplacing(const QString &from, const QString &to,
                                                   std::optional<FileIdentity> expected)
{
    if (expected) {
        struct stat status {};
        if (::lstat(encoded(from).constData(), &status) != 0)
            return systemError("inspect", from);
        // A different device or inode means another file now has the name; ESTALE reports that
        // without moving anything.
        if (FileIdentity{quint64(status.st_dev), quint64(status.st_ino)} != *expected)
            return systemError("move", from, ESTALE);
    }
    if (!renameNoReplace(encoded(from), encoded(to)))
        return systemError("move", from);
    syncFolder(QFileInfo(to).absolutePath());
    return {};
}

Result<QByteArray, ReadError> readRegularFile(const QString &path, qint64 limit, FileIdentity *identity)
{
    // O_NONBLOCK: a pipe swapped in after a probe must not hang the read.
    const Descriptor fd(::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        // O_NOFOLLOW makes a final symbolic link fail with ELOOP, and a vanished name gives
        // ENOENT; both count as no regular file rather than a system error.
        if (errno == ELOOP || errno == ENOENT)
            return ReadError{ReadFailure::notRegularFile, {}};
        return ReadError{ReadFailure::systemError, systemError("open", path)};
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return ReadError{ReadFailure::systemError, systemError("inspect", path)};
    if (!S_ISREG(status.st_mode))
        return ReadError{ReadFailure::notRegularFile, {}};
    if (identity)
        *identity = FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
    if (status.st_size > limit)
        return ReadError{ReadFailure::tooLarge, {}};

    // Read one byte past the limit, so that a file that grew after fstat is still refused.
    QByteArray content(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == content.size()) {
            if (total > limit)
                return ReadError{ReadFailure::tooLarge, {}};
            // Grows towards limit + 1 at most. With limit 100 and a 10-byte file that has grown to
            // 200 bytes, the first buffer holds 11, grows to min(101, 4118) = 101, fills, and the
            // check above returns tooLarge.
            content.resize(qsizetype(std::min<qint64>(limit + 1, total * 2 + 4096)));
        }
        const ssize_t got = ::read(fd.get(), content.data() + total, size_t(content.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ReadError{ReadFailure::systemError, systemError("read", path)};
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > limit)
        return ReadError{ReadFailure::tooLarge, {}};
    content.truncate(qsizetype(total));
    return content;
}

} // namespace lumerant::AtomicFile

