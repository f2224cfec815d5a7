#pragma once

#include <cstddef>
#include <optional>

#include <QByteArray>
#include <QString>

#include "base/Result.h"
#include "library/PersistenceError.h"

namespace lumerant::AtomicFile {

// The file operations under the data folder's documents. None of them follows a final symbolic
// link or leaves a partly written file where a reader could see it: data goes into a temporary
// file in the same folder, is flushed to disk, and only then takes its name, after which the folder
// itself is flushed so that the new name survives a crash.

// Gives `path` the content `data`, replacing whatever file or link had that name.
Result<void, FileSystemError> replace(const QString &path, const QByteArray &data);
// Gives `path` the content `data` only if nothing has that name, not even a dangling link.
Result<void, FileSystemError> create(const QString &path, const QByteArray &data);
// Whether a name is one of the temporary files that replace() and create() write beside their
// target (".history.json.a1B2c3.tmp"); a crash between writing and naming one leaves it behind.
bool isTemporaryName(QStringView name);

// Which file a name led to when it was opened: another file given that name later differs.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// Moves a file to a name that is still free; never replaces anything. With `expected`, only when
// the name still leads to that very file (checked just before the move), so that a file written
// under the name meanwhile is never the one moved.
Result<void, FileSystemError> moveWithoutReplacing(const QString &from, const QString &to,
                                                   std::optional<FileIdentity> expected = std::nullopt);

enum class ReadFailure { notRegularFile, tooLarge, systemError };

struct ReadError
{
    ReadFailure failure;
    FileSystemError system; // for systemError
};

// The whole content of a regular file of at most `limit` bytes, opened without following a final
// symbolic link; checked again on the open file, so a swap after a probe is caught.
Result<QByteArray, ReadError> readRegularFile(const QString &path, qint64 limit, FileIdentity *identity = nullptr);

// The building blocks, for code that writes through its own descriptors: all of `data` despite
// short writes and interruptions (false with errno set), and a flush of a folder's entries so that
// a rename or link in it survives a crash.
bool writeAll(int fd, const char *data, size_t length);
void syncFolder(const QString &folder);

} // namespace lumerant::AtomicFile
