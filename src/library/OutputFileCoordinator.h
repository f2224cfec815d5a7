#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QUuid>

#include "base/Result.h"
#include "model/AppError.h"

namespace lumerant {

enum class OutputCommitResult {
    // This call published the staged bytes under the destination name.
    committed,
    // The destination already holds a regular file with the staged bytes (never the staged file
    // itself); nothing was written.
    alreadyCommitted,
    // The destination holds something else; nothing was published.
    destinationTaken,
};

// A commit that could not run: a user-facing error, or the file system's own (errno).
struct OutputCommitError
{
    std::optional<AppError> appError;
    int systemError = 0;

    QString description() const;
};

// Names and publishes output files in the user's folder without ever replacing a file. Exclusion
// rests on the file system alone, so parallel workers and the three engines can share a folder:
// hidden reservation files that only one creator can make, numbering above the highest number
// present, and a commit by hard link or a rename that refuses to replace.
//
// Paths are absolute local paths. Nothing here creates folders; the folder must exist.
class OutputFileCoordinator
{
public:
    OutputFileCoordinator() = delete;

    // "." + the target's name + ".kovra-reservation", next to the target.
    static QString reservationPath(const QString &target);
    // True when the owner holds the reservation after the call. False when anything already
    // exists at the target (even for the holder), when another owner holds it, or on any error.
    static bool claim(const QString &target, const QUuid &owner);
    // Removes the reservation only if this owner holds it.
    static void release(const QString &target, const QUuid &owner);
    // The next numbered name above the highest number present ("img-" + 01 + ".png"), now
    // reserved for the owner. outputUnavailable when the numbers run out, when reservations cannot
    // be made in the folder at all, or when prefix or extension holds a "/" or a NUL character.
    static Result<QString, AppError> claimNextAvailable(const QString &folder, const QString &prefix,
                                                       const QString &fileExtension, const QUuid &owner);
    // Publishes a copy of the staged file under the destination name. The staged file is left as
    // it is; the temporary copy never outlives the call.
    static Result<OutputCommitResult, OutputCommitError> commit(const QString &staged, const QString &destination);
    // Whether the destination is a regular file of its own (no link, not the staged file under
    // another name) with the staged file's bytes: what commit() counts as alreadyCommitted.
    static bool holdsStagedBytes(const QString &staged, const QString &destination);
    // Removes reservations and temporary commit files last modified before the cutoff.
    static void cleanupStaleArtifacts(const QString &folder, const QDateTime &cutoff);

    // The numbered file name: prefix, the number zero-padded to two digits, ".", extension.
    static QString numberedName(const QString &prefix, qint64 number, const QString &fileExtension);
    // The rest of a name after its prefix as a number: an optional sign and ASCII digits only.
    // Nothing for other text; `overflowed` is set for a positive number too large for 64 bits.
    static std::optional<qint64> parseNumber(QStringView text, bool *overflowed = nullptr);
};

} // namespace lumerant
