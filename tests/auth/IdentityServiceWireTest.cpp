/*
 * Checks the wire decoders for the identity service's replies: which JSON texts they accept or
 * refuse, what a decoded account lookup keeps, and how an account-update reply folds into stored
 * credentials. The decoder table reduces each decode to `ok()`, so one row can pair any reply type
 * with a JSON text and the outcome it expects.
 */
#include <gtest/gtest.h>

#include "auth/IdentityServiceWire.h"

using namespace lumerant;

TEST(IdentityServiceWire, RepliesDecodeStrictly)
{
    struct Row
    {
        const char *name;
        // A plain function pointer; the captureless lambdas below convert to it, which lets rows
        // of different reply types share one array.
        bool (*decodes)(const QByteArray &);
        const char *json;
        bool ok;
    };
    const auto refresh = [](const QByteArray &json) { return decodeJson<FirebaseRefreshResponse>(json).ok(); };
    const auto lookup = [](const QByteArray &json) { return decodeJson<FirebaseAccountLookupResponse>(json).ok(); };
    const auto signIn = [](const QByteArray &json) { return decodeJson<FirebaseSignInResponse>(json).ok(); };
    const auto update = [](const QByteArray &json) { return decodeJson<FirebaseAccountUpdateResponse>(json).ok(); };
    // The rows pin the strict rules. Lifetimes must be JSON strings: "3600" passes, 3600 fails. A
    // required token may be neither missing nor null, while `user_id` accepts null. Unknown
    // members such as "kind" or "isNewUser" are ignored. An empty update object decodes because
    // every member it has is optional.
    const Row rows[] = {
        {"refresh", refresh, R"({"id_token":"i","refresh_token":"r","expires_in":"3600","user_id":"u"})", true},
        {"refresh, user null", refresh, R"({"id_token":"i","refresh_token":"r","expires_in":"3600","user_id":null})", true},
        {"refresh, lifetime a number", refresh, R"({"id_token":"i","refresh_token":"r","expires_in":3600})", false},
        {"refresh without refresh token", refresh, R"({"id_token":"i","expires_in":"3600"})", false},
        {"refresh, id token null", refresh, R"({"id_token":null,"refresh_token":"r","expires_in":"1"})", false},
        {"lookup, empty list", lookup, R"({"users":[]})", true},
        {"lookup without users", lookup, R"({"kind":"x"})", false},
        {"lookup, provider without id", lookup, R"({"users":[{"localId":"u","providerUserInfo":[{"email":"e"}]}]})", false},
        {"sign-in, extra members", signIn,
         R"({"localId":"u","idToken":"i","refreshToken":"r","expiresIn":"3600","kind":"k","isNewUser":true})", true},
        {"sign-in, lifetime a number", signIn, R"({"localId":"u","idToken":"i","refreshToken":"r","expiresIn":3600})", false},
        {"update, nothing", update, R"({})", true},
        {"update, token a number", update, R"({"idToken":5})", false},
    };
    // Streaming the row name makes a failure name the row that broke.
    for (const Row &row : rows)
        EXPECT_EQ(row.decodes(row.json), row.ok) << row.name;
}

TEST(IdentityServiceWire, LookupUserKeepsWhatIsPresent)
{
    // The first user has a null `photoUrl` and no `providerUserInfo`; the second has only a
    // provider list. This shows that null and absence both decode as an empty optional.
    const auto decoded = decodeJson<FirebaseAccountLookupResponse>(
        R"({"users":[{"localId":"u1","email":"a@b.c","photoUrl":null},
                     {"localId":"u2","providerUserInfo":[{"providerId":"google.com","displayName":"N"}]}]})");
    ASSERT_TRUE(decoded.ok());
    const auto &users = decoded.value().users;
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].email, QStringLiteral("a@b.c"));
    EXPECT_FALSE(users[0].photoURL);
    EXPECT_FALSE(users[0].providerUserInfo);
    ASSERT_TRUE(users[1].providerUserInfo);
    EXPECT_EQ(users[1].providerUserInfo->at(0).displayName, QStringLiteral("N"));
}

TEST(IdentityServiceWire, CredentialFoldTakesWhatTheUpdateCarries)
{
    // Field order is id token, refresh token, lifetime, as the expected value below shows.
    const FirebaseSessionCredentials current{QStringLiteral("id-old"), QStringLiteral("refresh-old"), QStringLiteral("3600")};

    FirebaseAccountUpdateResponse partial;
    partial.idToken = QStringLiteral("id-new");
    partial.expiresIn = QStringLiteral("1800");
    // The update carries an id token and "1800" but no refresh token, so "refresh-old" survives
    // and the other two fields are replaced.
    EXPECT_EQ(current.replacing(partial),
              (FirebaseSessionCredentials{QStringLiteral("id-new"), QStringLiteral("refresh-old"), QStringLiteral("1800")}));

    FirebaseAccountUpdateResponse emptyToken;
    // An update that holds an empty string still counts as carrying a token, so it replaces
    // "id-old". A default-constructed update carries nothing and leaves the credentials equal to
    // `current`.
    emptyToken.idToken = QString();
    EXPECT_EQ(current.replacing(emptyToken).idToken, QString());
    EXPECT_EQ(current.replacing(FirebaseAccountUpdateResponse{}), current);
}
