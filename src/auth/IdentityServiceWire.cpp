/*
 * Decodes and encodes each identity service and Google reply member by member, under the wire name
 * each endpoint uses. readJson and writeJson list the same members under the same names, so a
 * reply written by a test server reads back to an equal value. A required member that cannot be
 * read fails the whole read, while an absent optional one becomes none. replacing merges an
 * account update reply into the credentials a sign-in holds.
 */
#include "auth/IdentityServiceWire.h"

namespace lumerant {

FirebaseRefreshResponse FirebaseRefreshResponse::readJson(JsonReader &reader)
{
    FirebaseRefreshResponse response;
    // The secure-token endpoint uses snake_case names, unlike the camelCase of the sign-in, lookup
    // and update replies below; swapping them makes the required reads fail.
    response.idToken = reader.required<QString>("id_token");
    response.refreshToken = reader.required<QString>("refresh_token");
    response.expiresIn = reader.required<QString>("expires_in");
    // Optional: when absent, refreshIDToken skips its check that the reply belongs to the
    // signed-in user.
    response.userID = reader.optional<QString>("user_id");
    return response;
}

void FirebaseRefreshResponse::writeJson(JsonWriter &writer) const
{
    writer.required("id_token", idToken);
    writer.required("refresh_token", refreshToken);
    writer.required("expires_in", expiresIn);
    writer.optional("user_id", userID);
}

FirebaseProviderUserInfo FirebaseProviderUserInfo::readJson(JsonReader &reader)
{
    FirebaseProviderUserInfo info;
    // providerId is the only required member of a provider entry, so one entry without it fails
    // the whole list and with it the whole reply.
    info.providerID = reader.required<QString>("providerId");
    info.displayName = reader.optional<QString>("displayName");
    info.email = reader.optional<QString>("email");
    info.photoURL = reader.optional<QString>("photoUrl");
    return info;
}

void FirebaseProviderUserInfo::writeJson(JsonWriter &writer) const
{
    writer.required("providerId", providerID);
    writer.optional("displayName", displayName);
    writer.optional("email", email);
    writer.optional("photoUrl", photoURL);
}

FirebaseSignInResponse FirebaseSignInResponse::readJson(JsonReader &reader)
{
    FirebaseSignInResponse response;
    response.localID = reader.required<QString>("localId");
    response.email = reader.optional<QString>("email");
    response.displayName = reader.optional<QString>("displayName");
    response.photoURL = reader.optional<QString>("photoUrl");
    response.idToken = reader.required<QString>("idToken");
    response.refreshToken = reader.required<QString>("refreshToken");
    response.expiresIn = reader.required<QString>("expiresIn");
    // An absent list stays none, which stays distinct from an empty list.
    response.providerUserInfo = reader.optional<QList<FirebaseProviderUserInfo>>("providerUserInfo");
    return response;
}

void FirebaseSignInResponse::writeJson(JsonWriter &writer) const
{
    writer.required("localId", localID);
    writer.optional("email", email);
    writer.optional("displayName", displayName);
    writer.optional("photoUrl", photoURL);
    writer.required("idToken", idToken);
    writer.required("refreshToken", refreshToken);
    writer.required("expiresIn", expiresIn);
    writer.optional("providerUserInfo", providerUserInfo);
}

FirebaseAccountLookupUser FirebaseAccountLookupUser::readJson(JsonReader &reader)
{
    FirebaseAccountLookupUser user;
    user.localID = reader.required<QString>("localId");
    user.email = reader.optional<QString>("email");
    user.displayName = reader.optional<QString>("displayName");
    user.photoURL = reader.optional<QString>("photoUrl");
    user.providerUserInfo = reader.optional<QList<FirebaseProviderUserInfo>>("providerUserInfo");
    return user;
}

void FirebaseAccountLookupUser::writeJson(JsonWriter &writer) const
{
    writer.required("localId", localID);
    writer.optional("email", email);
    writer.optional("displayName", displayName);
    writer.optional("photoUrl", photoURL);
    writer.optional("providerUserInfo", providerUserInfo);
}

FirebaseAccountLookupResponse FirebaseAccountLookupResponse::readJson(JsonReader &reader)
{
    // Users are required: a lookup reply without them fails, but an empty list reads fine, and the
    // caller must deal with there being no user.
    return {reader.required<QList<FirebaseAccountLookupUser>>("users")};
}

void FirebaseAccountLookupResponse::writeJson(JsonWriter &writer) const
{
    writer.required("users", users);
}

FirebaseAccountUpdateResponse FirebaseAccountUpdateResponse::readJson(JsonReader &reader)
{
    FirebaseAccountUpdateResponse response;
    // Every member is optional, so an update reply carrying none of them still decodes, and
    // replacing then keeps every held token.
    response.localID = reader.optional<QString>("localId");
    response.idToken = reader.optional<QString>("idToken");
    response.refreshToken = reader.optional<QString>("refreshToken");
    response.expiresIn = reader.optional<QString>("expiresIn");
    return response;
}

void FirebaseAccountUpdateResponse::writeJson(JsonWriter &writer) const
{
    writer.optional("localId", localID);
    writer.optional("idToken", idToken);
    writer.optional("refreshToken", refreshToken);
    writer.optional("expiresIn", expiresIn);
}

GoogleTokenResponse GoogleTokenResponse::readJson(JsonReader &reader)
{
    GoogleTokenResponse response;
    // The ID token is required; a reply without an access token still decodes.
    response.idToken = reader.required<QString>("id_token");
    response.accessToken = reader.optional<QString>("access_token");
    return response;
}

void GoogleTokenResponse::writeJson(JsonWriter &writer) const
{
    writer.required("id_token", idToken);
    writer.optional("access_token", accessToken);
}

GoogleUserInfoResponse GoogleUserInfoResponse::readJson(JsonReader &reader)
{
    GoogleUserInfoResponse response;
    // All members are optional, so even an empty object {} decodes, to a value with every member
    // none.
    response.email = reader.optional<QString>("email");
    response.name = reader.optional<QString>("name");
    response.picture = reader.optional<QString>("picture");
    return response;
}

void GoogleUserInfoResponse::writeJson(JsonWriter &writer) const
{
    writer.optional("email", email);
    writer.optional("name", name);
    writer.optional("picture", picture);
}

FirebaseSessionCredentials FirebaseSessionCredentials::replacing(const FirebaseAccountUpdateResponse &update) const
{
    // value_or takes the reply's token whenever present, even empty: held {A, R, "3600"} with a
    // reply carrying only idToken "B" gives {B, R, "3600"}.
    return {update.idToken.value_or(idToken), update.refreshToken.value_or(refreshToken),
            update.expiresIn.value_or(expiresIn)};
}

} // namespace lumerant
