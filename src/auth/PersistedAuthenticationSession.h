#pragma once

#include <QString>

#include "base/Json.h"

namespace lumerant {

// The restorable part of a session as the keyring keeps it: the account and its refresh token.
struct PersistedAuthenticationSession
{
    static constexpr qint64 currentSchemaVersion = 1;
    static constexpr qsizetype maximumUserIDBytes = 512;
    static constexpr qsizetype maximumRefreshTokenBytes = 16'384;

    qint64 schemaVersion = currentSchemaVersion;
    QString userID;
    QString refreshToken;

    // Schema 1, and both texts present and within their UTF-8 byte limits exactly as held.
    bool isValid() const;

    static PersistedAuthenticationSession readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const PersistedAuthenticationSession &) const = default;
};

} // namespace lumerant
