#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "base/Json.h"

namespace lumerant {

// Why a document could not be loaded, before its content was looked at.
enum class PersistedFileReadError {
    unsupportedFile, // missing, a symbolic link, another type of file, or inaccessible
    fileTooLarge, // a regular file over the size limit
};

// Why a document was not written; their texts are shown as they stand, in English.
enum class PersistedFileWriteError {
    unsupportedDestination, // "The persistence destination is not a regular file."
    destinationTooLarge, // "The persistence destination exceeds the safe size limit."
    encodedValueTooLarge, // "The persistence value exceeds the safe size limit."
};

QString errorDescription(PersistedFileWriteError error);

// A failed system call on a file of the data folder.
struct FileSystemError
{
    QString operation; // "write", "rename", …
    QString path;
    int code = 0; // errno

    QString description() const;
    bool operator==(const FileSystemError &) const = default;
};

// Every failure of the file layer: one of the two enumerations above, a system error, or the
// document's decoding error.
class PersistenceError
{
public:
    PersistenceError(PersistedFileReadError error) : m_cause(error) {}
    PersistenceError(PersistedFileWriteError error) : m_cause(error) {}
    PersistenceError(FileSystemError error) : m_cause(std::move(error)) {}
    PersistenceError(JsonError error) : m_cause(std::move(error)) {}

    std::optional<PersistedFileReadError> readError() const;
    std::optional<PersistedFileWriteError> writeError() const;
    std::optional<FileSystemError> fileSystemError() const;
    std::optional<JsonError> decodingError() const;

    // The text a user may see when a write fails.
    QString localizedDescription() const;

    bool operator==(const PersistenceError &) const = default;

private:
    std::variant<PersistedFileReadError, PersistedFileWriteError, FileSystemError, JsonError> m_cause;
};

} // namespace lumerant
