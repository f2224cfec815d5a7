#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "base/Json.h"

namespace lumerant {

// The replies of the identity service (secure-token refresh, signInWithIdp, lookup, update) and of
// Google's OAuth token and userinfo endpoints. They decode strictly (base/Json.h): a required
// member that is missing, null or of another JSON type fails the whole reply; lifetimes are JSON
// text holding seconds, never numbers. writeJson exists for the tests' fake servers only.

struct FirebaseRefreshResponse
{
    QString idToken;
    QString refreshToken;
    QString expiresIn;
    std::optional<QString> userID;

    static FirebaseRefreshResponse readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
};

struct FirebaseProviderUserInfo
{
    QString providerID;
    std::optional<QString> displayName;
    std::optional<QString> email;
    std::optional<QString> photoURL;

    static FirebaseProviderUserInfo readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const FirebaseProviderUserInfo &) const = default;
};

struct FirebaseSignInResponse
{
    QString localID;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> photoURL;
    QString idToken;
    QString refreshToken;
    QString expiresIn;
    std::optional<QList<FirebaseProviderUserInfo>> providerUserInfo;

    static FirebaseSignInResponse readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
};

struct FirebaseAccountLookupUser
{
    QString localID;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> photoURL;
    std::optional<QList<FirebaseProviderUserInfo>> providerUserInfo;

    static FirebaseAccountLookupUser readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const FirebaseAccountLookupUser &) const = default;
};

struct FirebaseAccountLookupResponse
{
    QList<FirebaseAccountLookupUser> users;

    static FirebaseAccountLookupResponse readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const FirebaseAccountLookupResponse &) const = default;
};

struct FirebaseAccountUpdateResponse
{
    std::optional<QString> localID;
    std::optional<QString> idToken;
    std::optional<QString> refreshToken;
    std::optional<QString> expiresIn;

    static FirebaseAccountUpdateResponse readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const FirebaseAccountUpdateResponse &) const = default;
};

struct GoogleTokenResponse
{
    QString idToken;
    std::optional<QString> accessToken;

    static GoogleTokenResponse readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
};

struct GoogleUserInfoResponse
{
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> picture;

    static GoogleUserInfoResponse readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
    bool operator==(const GoogleUserInfoResponse &) const = default;
};

// The tokens a sign-in carries until they become the session.
struct FirebaseSessionCredentials
{
    QString idToken;
    QString refreshToken;
    QString expiresIn;

    // Takes every token the update reply carries (even an empty one), keeps the others.
    FirebaseSessionCredentials replacing(const FirebaseAccountUpdateResponse &update) const;
    bool operator==(const FirebaseSessionCredentials &) const = default;
};

} // namespace lumerant
