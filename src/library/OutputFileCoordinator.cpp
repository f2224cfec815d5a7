/*
 * Reserves numbered output names and publishes staged files under them without replacing anything
 * already present. tryClaim is the shared step: it requires the target name to be absent, then
 * creates a hidden reservation file exclusively and writes the owner's UUID text into it, so the
 * same owner can later recognise and release its own reservation. claimNextAvailable scans the
 * folder for the highest number after the prefix and walks upward through tryClaim. commit copies
 * the staged file into a uniquely named temporary file, fsyncs it, then links or moves it onto the
 * destination, and compares bytes when the name turns out to be taken. cleanupStaleArtifacts later
 * removes reservation and temporary files older than a cutoff.
 */
#include "library/OutputFileCoordinator.h"

#include <cerrno>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/AtomicFile.h"

namespace lumerant {

namespace {

// Upper bound for numbering: candidates stop below it, so neither highest + 1 nor candidate + 1
// can overflow.
constexpr qint64 largestNumber = std::numeric_limits<qint64>::max();
// Reads, copies and comparisons work in chunks of 1 << 20 = 1048576 bytes.
constexpr size_t chunkSize = 1 << 20;
// cleanupStaleArtifacts removes any name ending in this suffix, so reservations must keep it.
const QLatin1String reservationSuffix(".kovra-reservation");
// Temporary commit files start with this and end in ".tmp"; cleanup requires both.
const QLatin1String temporaryPrefix(".kovra-output-");

QByteArray nativePath(const QString &path)
{
    // Encodes with Qt's local file-name encoding, as every POSIX call here expects.
    return QFile::encodeName(path);
}

QByteArray ownerText(const QUuid &owner)
{
    // Upper-case, brace-free UUID text: the exact bytes written to a reservation and compared when
    // reading one back, so writer and reader must both use this helper.
    return owner.toString(QUuid::WithoutBraces).toUpper().toUtf8();
}

int openRetrying(const QByteArray &path, int flags, mode_t mode = 0)
{
    int fd;
    // Retries only when a signal interrupts the call; any other failure returns -1 with errno left
    // for the caller.
    do {
        fd = ::open(path.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Regular files only, never through a link, and no longer than the owner's text.
bool holdsOwner(const QString &reservation, const QByteArray &text)
{
    // A failed read counts as not held; only an exact byte match with the owner text counts.
    const auto holder = AtomicFile::readRegularFile(reservation, text.size());
    return holder && holder.value() == text;
}

bool exists(const QString &path)
{
    struct stat status {};
    // lstat, so a dangling symbolic link still counts as present and is never written through.
    return ::lstat(nativePath(path).constData(), &status) == 0;
}

// held: this owner has the reservation; taken: the target exists or another owner reserved it;
// failed: any other file system error.
enum class ClaimOutcome { held, taken, failed };

ClaimOutcome tryClaim(const QString &target, const QUuid &owner)
{
    struct stat status {};
    // Any entry at the target, including a link or this owner's own earlier output, makes the name
    // taken.
    if (::lstat(nativePath(target).constData(), &status) == 0)
        return ClaimOutcome::taken;
    // Only ENOENT means the name is free; errors such as EACCES or ENOTDIR count as failures.
    if (errno != ENOENT)
        return ClaimOutcome::failed;

    const QString reservation = OutputFileCoordinator::reservationPath(target);
    const QByteArray text = ownerText(owner);
    // O_EXCL makes creation atomic, so exactly one creator succeeds; O_NOFOLLOW refuses a link
    // planted at the reservation name.
    const int fd = openRetrying(nativePath(reservation), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // A short write only makes our own later release or re-claim fail to recognise the
        // reservation; the name itself stays excluded either way.
        AtomicFile::writeAll(fd, text.constData(), size_t(text.size()));
        ::close(fd);
        return ClaimOutcome::held;
    }
    // EEXIST means a reservation already exists; reading it back lets the same owner re-claim its
    // own name.
    if (errno != EEXIST)
        return ClaimOutcome::failed;
    return holdsOwner(reservation, text) ? ClaimOutcome::held : ClaimOutcome::taken;
}

// Prefix and extension become part of one file name: nothing in them may reach another folder or
// cut the path short.
bool fitsInAName(const QString &part)
{
    return !part.contains(QLatin1Char('/')) && !part.contains(QChar(u'\0'));
}

QString nameWithoutExtension(const QString &name)
{
    // Only a dot after the first character and before the last splits off an extension: ".png" and
    // "img." stay whole, "img-03.png" gives "img-03", "a.b.c" gives "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1 ? name.left(dot) : name;
}

// Fills the buffer unless the file ends first: the number of bytes read, or -1 on an error.
ssize_t readUpTo(int fd, std::vector<char> &buffer)
{
    size_t total = 0;
    // Keeps reading until the buffer is full or a read returns 0, so a short read from the kernel
    // never ends a chunk early.
    while (total < buffer.size()) {
        const ssize_t count = ::read(fd, buffer.data() + total, buffer.size() - total);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        total += size_t(count);
    }
    return ssize_t(total);
}

// Regular files only: a link planted at the destination never counts as our output, nor does the
// staged file itself under another name, which a commit would then take away with the copy.
bool filesEqual(const QString &staged, const QString &destination)
{
    struct stat stagedStatus {};
    struct stat destinationStatus {};
    // stat follows links for the staged file, lstat does not for the destination, so a link at the
    // destination is never a regular file here.
    if (::stat(nativePath(staged).constData(), &stagedStatus) != 0
        || ::lstat(nativePath(destination).constData(), &destinationStatus) != 0)
        return false;
    if (!S_ISREG(stagedStatus.st_mode) || !S_ISREG(destinationStatus.st_mode)
        || stagedStatus.st_size != destinationStatus.st_size)
        return false;
    // Same device and inode means the destination is the staged file itself under another name.
    if (stagedStatus.st_dev == destinationStatus.st_dev && stagedStatus.st_ino == destinationStatus.st_ino)
        return false;

    // O_NONBLOCK keeps the open from waiting if a FIFO has replaced either file since the stat.
    const int first = openRetrying(nativePath(staged), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int second = openRetrying(nativePath(destination), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // If either open failed the loop never runs and the result is false.
    bool equal = first >= 0 && second >= 0;
    std::vector<char> left(chunkSize), right(chunkSize);
    while (equal) {
        const ssize_t leftCount = readUpTo(first, left);
        const ssize_t rightCount = readUpTo(second, right);
        // Both must end together: the destination may have grown since its size was read.
        equal = leftCount >= 0 && leftCount == rightCount
            && std::equal(left.begin(), left.begin() + leftCount, right.begin());
        // A count of 0 means both files ended together and matched; below 0 the result is already
        // false. A short final chunk compares, and the next round reads 0.
        if (leftCount <= 0)
            break;
    }
    if (first >= 0)
        ::close(first);
    if (second >= 0)
        ::close(second);
    return equal;
}

// Copies the open staged file into a new temporary file and makes it durable.
int writeTemporaryCopy(int stagedFd, const QByteArray &temporary)
{
    // O_EXCL with a fresh UUID name never opens an existing file; 0666 is narrowed by the process
    // umask.
    const int out = openRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
        return errno;
    std::vector<char> buffer(chunkSize);
    int error = 0;
    for (;;) {
        // Reads from the descriptor's current offset; commit opens a fresh descriptor, so the copy
        // starts at byte 0.
        const ssize_t count = readUpTo(stagedFd, buffer);
        if (count < 0) {
            error = errno;
            break;
        }
        if (count == 0)
            break;
        if (!AtomicFile::writeAll(out, buffer.data(), size_t(count))) {
            error = errno;
            break;
        }
    }
    // fsync before any name points at the copy, so a published file is never left with data not
    // yet on disk.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    // On any failure the partial copy is removed; the return value is 0 on success or the errno.
    if (error != 0)
        ::unlink(temporary.constData());
    return error;
}

Result<OutputCommitResult, OutputCommitError> existingOutcome(const QString &staged, const QString &destination)
{
    return filesEqual(staged, destination) ? OutputCommitResult::alreadyCommitted : OutputCommitResult::destinationTaken;
}

Result<OutputCommitResult, OutputCommitError> publish(int stagedFd, const QString &staged, const QString &destination)
{
    const QString folder = QFileInfo(destination).path();
    // The temporary sits in the destination's folder because link and rename only work within one
    // file system, for example "/out/.kovra-output-<UUID>.tmp".
    const QString temporary = folder + QLatin1Char('/') + temporaryPrefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1String(".tmp");
    const QByteArray temporaryPath = nativePath(temporary);
    const QByteArray destinationPath = nativePath(destination);

    if (const int error = writeTemporaryCopy(stagedFd, temporaryPath))
        return OutputCommitError{std::nullopt, error};

    // link fails with EEXIST instead of replacing, so an existing destination is never
    // overwritten; on success the temporary name is dropped and only the destination name remains.
    if (::link(temporaryPath.constData(), destinationPath.constData()) == 0) {
        ::unlink(temporaryPath.constData());
        AtomicFile::syncFolder(folder);
        return OutputCommitResult::committed;
    }
    int error = errno;
    if (error != EEXIST) {
        // No hard links on this volume: a rename that fails rather than replace.
        const Result<void, FileSystemError> moved = AtomicFile::moveWithoutReplacing(temporary, destination);
        // After a successful move the temporary name no longer exists, so nothing is left to
        // unlink.
        if (moved)
            return OutputCommitResult::committed;
        error = moved.error().code;
    }
    ::unlink(temporaryPath.constData());
    // EEXIST from either route means another writer published first; the byte comparison tells a
    // duplicate commit from a collision.
    if (error == EEXIST)
        return existingOutcome(staged, destination);
    return OutputCommitError{std::nullopt, error};
}

} // namespace

QString OutputCommitError::description() const
{
    // An AppError takes precedence; otherwise the errno is described through Qt.
    return appError ? appError->errorDescription() : qt_error_string(systemError);
}

QString OutputFileCoordinator::reservationPath(const QString &target)
{
    const QFileInfo info(target);
    // "/out/img-01.png" gives "/out/.img-01.png.kovra-reservation", hidden beside the target.
    return info.path() + QLatin1String("/.") + info.fileName() + reservationSuffix;
}

bool OutputFileCoordinator::claim(const QString &target, const QUuid &owner)
{
    // Both taken and failed answer false.
    return tryClaim(target, owner) == ClaimOutcome::held;
}

void OutputFileCoordinator::release(const QString &target, const QUuid &owner)
{
    const QString reservation = reservationPath(target);
    // Unlinks only when the content matches this owner, so another owner's reservation survives.
    if (holdsOwner(reservation, ownerText(owner)))
        ::unlink(nativePath(reservation).constData());
}

QString OutputFileCoordinator::numberedName(const QString &prefix, qint64 number, const QString &fileExtension)
{
    // Field width 2 with zero fill: 1 gives "01", 123 gives "123".
    return prefix + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')) + QLatin1Char('.') + fileExtension;
}

std::optional<qint64> OutputFileCoordinator::parseNumber(QStringView text, bool *overflowed)
{
    if (overflowed)
        *overflowed = false;
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        index = 1;
    }
    // Empty text or a lone sign is not a number.
    if (index == text.size())
        return std::nullopt;
    // Accumulate towards the negative side, which has room for the smallest value.
    qint64 value = 0;
    bool tooLarge = false;
    for (; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return std::nullopt;
        const int digit = character.unicode() - '0';
        // After an overflow the scan continues, so a later non-digit still returns nothing rather
        // than reporting an overflow.
        if (tooLarge)
            continue;
        // value * 10 - digit stays at or above the minimum exactly when value >= (min + digit) /
        // 10; for digit 8, value -922337203685477580 yields the minimum itself.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            tooLarge = true;
        else
            value = value * 10 - digit;
    }
    // "9223372036854775808" accumulates exactly to the minimum but has no positive counterpart;
    // with a minus sign it is kept.
    if (!negative && !tooLarge && value == std::numeric_limits<qint64>::min())
        tooLarge = true;
    if (tooLarge) {
        // Only positive overflow is reported; a negative one just returns nothing.
        if (overflowed && !negative)
            *overflowed = true;
        return std::nullopt;
    }
    // Negating is safe: a positive result is never the minimum at this point.
    return negative ? value : -value;
}

Result<QString, AppError> OutputFileCoordinator::claimNextAvailable(const QString &folder, const QString &prefix,
                                                                   const QString &fileExtension, const QUuid &owner)
{
    if (!fitsInAName(prefix) || !fitsInAName(fileExtension))
        return AppError::outputUnavailable();
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    std::optional<qint64> highest;
    for (const QString &entry : entries) {
        const QString stem = nameWithoutExtension(entry);
        // Prefix matching is case-sensitive; an empty prefix lets every stem count.
        if (!stem.startsWith(prefix))
            continue;
        // With prefix "img-", "img-07.png" yields 7; "img-7b.png" yields nothing and is skipped.
        const std::optional<qint64> number = parseNumber(QStringView(stem).mid(prefix.size()));
        // A stray name too large to count on from is ignored rather than ending every output to the
        // folder: the reservation and the never-replacing commit already rule out a collision.
        if (number && *number < largestNumber - 1 && (!highest || *number > *highest))
            highest = number;
    }
    // Names with zero or negative numbers do not push new names below 01.
    qint64 candidate = highest ? std::max<qint64>(*highest + 1, 1) : 1;

    // Walks upward, skipping names that exist or that another owner has reserved.
    for (;;) {
        const QString target = folder + QLatin1Char('/') + numberedName(prefix, candidate, fileExtension);
        switch (tryClaim(target, owner)) {
        case ClaimOutcome::held:
            return target;
        case ClaimOutcome::failed:
            // The folder vanished or refuses new files: every further number would fail alike.
            return AppError::outputUnavailable();
        case ClaimOutcome::taken:
            break;
        }
        // Stops before largestNumber, so the increment cannot overflow.
        if (candidate + 1 >= largestNumber)
            return AppError::outputUnavailable();
        ++candidate;
    }
}

Result<OutputCommitResult, OutputCommitError> OutputFileCoordinator::commit(const QString &staged,
                                                                                const QString &destination)
{
    // The staged file is opened first and checked with fstat on that same descriptor, so the file
    // examined is the file copied.
    const int stagedFd = openRetrying(nativePath(staged), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (stagedFd < 0)
        return OutputCommitError{std::nullopt, errno};
    struct stat status {};
    if (::fstat(stagedFd, &status) != 0) {
        const int error = errno;
        ::close(stagedFd);
        return OutputCommitError{std::nullopt, error};
    }
    // A staged file that is not regular, or is empty, keeps this invalidResponse error.
    Result<OutputCommitResult, OutputCommitError> result = OutputCommitError{AppError::invalidResponse()};
    if (S_ISREG(status.st_mode) && status.st_size >= 1) {
        // An existing destination is compared, never written; a destination that appears after
        // this check is caught by EEXIST in publish.
        if (exists(destination))
            result = existingOutcome(staged, destination);
        else
            result = publish(stagedFd, staged, destination);
    }
    ::close(stagedFd);
    return result;
}

bool OutputFileCoordinator::holdsStagedBytes(const QString &staged, const QString &destination)
{
    return filesEqual(staged, destination);
}

void OutputFileCoordinator::cleanupStaleArtifacts(const QString &folder, const QDateTime &cutoff)
{
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    const qint64 cutoffMs = cutoff.toMSecsSinceEpoch();
    for (const QString &name : entries) {
        // The temporary rule needs both the prefix and a final ".tmp" suffix.
        const bool artefact = name.endsWith(reservationSuffix)
            || (name.startsWith(temporaryPrefix) && QFileInfo(name).suffix() == QLatin1String("tmp"));
        if (!artefact)
            continue;
        const QByteArray path = nativePath(folder + QLatin1Char('/') + name);
        struct stat status {};
        // lstat reads a link's own time, and unlink removes the link, not its target.
        if (::lstat(path.constData(), &status) != 0)
            continue;
        const qint64 modifiedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
        // Only entries strictly older than the cutoff are removed; unlink failures are ignored.
        if (modifiedMs < cutoffMs)
            ::unlink(path.constData());
    }
}

} // namespace lumerant
