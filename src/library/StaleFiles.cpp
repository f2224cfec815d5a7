/*
 * Sweeps old leftovers from one folder through a directory descriptor. Every status check and
 * every removal is made relative to the folder that was opened, not by walking its path again.
 */
#include "library/StaleFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace lumerant::StaleFiles {

namespace {

qint64 modificationMilliseconds(const struct stat &status)
{
    // Seconds and the nanosecond remainder, both turned into milliseconds: 12 s and 345 678 901 ns
    // give 12 345 ms, which is comparable with the cutoff's epoch milliseconds.
    return qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
}

} // namespace

void removeOwn(const QString &folderPath, const QDateTime &cutoff, const std::function<bool(const char *name)> &matches,
               FolderLink folderLink)
{
    const int noFollow = folderLink == FolderLink::refused ? O_NOFOLLOW : 0;
    const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow);
    if (folder < 0)
        return;
    DIR *entries = ::fdopendir(folder);
    if (!entries) {
        ::close(folder);
        return;
    }
    const qint64 cutoffMilliseconds = cutoff.toMSecsSinceEpoch();
    const uid_t user = ::geteuid();
    while (const dirent *entry = ::readdir(entries)) {
        if (!matches(entry->d_name))
            continue;
        struct stat status{};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A file modified exactly at the cutoff is kept; only strictly older files are removed.
        if (!S_ISREG(status.st_mode) || status.st_uid != user || modificationMilliseconds(status) >= cutoffMilliseconds)
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace lumerant::StaleFiles
