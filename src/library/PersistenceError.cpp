/*
 * Turns the file layer's failures into text and gives typed access to the one cause a
 * PersistenceError holds. Each accessor returns its alternative only when the variant holds it,
 * and nothing otherwise. localizedDescription tries the write, file-system and decoding causes in
 * turn, and treats whatever remains as a read error.
 */
#include "library/PersistenceError.h"

namespace lumerant {

namespace {

template <typename T, typename Variant>
std::optional<T> alternative(const Variant &variant)
{
    // get_if gives a pointer only when the variant holds T, and the value it points to is copied
    // into the returned optional.
    if (const T *value = std::get_if<T>(&variant))
        return *value;
    return std::nullopt;
}

} // namespace

QString errorDescription(PersistedFileWriteError error)
{
    switch (error) {
    case PersistedFileWriteError::unsupportedDestination:
        return QStringLiteral("The persistence destination is not a regular file.");
    case PersistedFileWriteError::destinationTooLarge:
        return QStringLiteral("The persistence destination exceeds the safe size limit.");
    case PersistedFileWriteError::encodedValueTooLarge:
        return QStringLiteral("The persistence value exceeds the safe size limit.");
    }
    return {};
}

QString FileSystemError::description() const
{
    // With operation "remove", path "/d/x.json" and ENOENT, the text is Could not remove
    // “/d/x.json”: followed by the system message that qt_error_string gives for that code.
    return QStringLiteral("Could not %1 \u201c%2\u201d: %3")
        .arg(operation, path, qt_error_string(code));
}

std::optional<PersistedFileReadError> PersistenceError::readError() const
{
    return alternative<PersistedFileReadError>(m_cause);
}

std::optional<PersistedFileWriteError> PersistenceError::writeError() const
{
    return alternative<PersistedFileWriteError>(m_cause);
}

std::optional<FileSystemError> PersistenceError::fileSystemError() const
{
    return alternative<FileSystemError>(m_cause);
}

std::optional<JsonError> PersistenceError::decodingError() const
{
    return alternative<JsonError>(m_cause);
}

QString PersistenceError::localizedDescription() const
{
    if (const auto write = writeError())
        return errorDescription(*write);
    if (const auto system = fileSystemError())
        return system->description();
    if (const auto decoding = decodingError())
        return QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format (%1).")
            .arg(decoding->description());
    // With the other three alternatives ruled out above, the variant must hold a
    // PersistedFileReadError, so readError() always has a value here.
    switch (*readError()) {
    case PersistedFileReadError::unsupportedFile:
        return QStringLiteral("The file is missing or is not a regular file.");
    case PersistedFileReadError::fileTooLarge:
        return QStringLiteral("The file exceeds the safe size limit.");
    }
    return {};
}

} // namespace lumerant
