/*
 * Validates a persisted session and maps it to and from JSON with three required fields. isValid
 * requires the current schema version and measures each text in UTF-8 bytes, so a four-byte
 * character uses four times the allowance of an ASCII one.
 */
#include "auth/PersistedAuthenticationSession.h"

namespace lumerant {

namespace {

bool withinBytes(const QString &text, qsizetype maximum)
{
    // Example: 128 four-byte characters are 512 bytes and pass the user-ID limit; 129 of them
    // fail, and so does an empty text.
    const qsizetype bytes = text.toUtf8().size();
    return bytes > 0 && bytes <= maximum;
}

} // namespace

bool PersistedAuthenticationSession::isValid() const
{
    return schemaVersion == currentSchemaVersion && withinBytes(userID, maximumUserIDBytes)
        && withinBytes(refreshToken, maximumRefreshTokenBytes);
}

PersistedAuthenticationSession PersistedAuthenticationSession::readJson(JsonReader &reader)
{
    PersistedAuthenticationSession session;
    // Nothing is validated here; the keyring store calls isValid after decoding.
    session.schemaVersion = reader.required<qint64>("schemaVersion");
    session.userID = reader.required<QString>("userID");
    session.refreshToken = reader.required<QString>("refreshToken");
    return session;
}

void PersistedAuthenticationSession::writeJson(JsonWriter &writer) const
{
    writer.required("schemaVersion", schemaVersion);
    writer.required("userID", userID);
    writer.required("refreshToken", refreshToken);
}

} // namespace lumerant
