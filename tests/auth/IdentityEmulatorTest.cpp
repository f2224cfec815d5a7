#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "auth/IdentityServiceClient.h"
#include "base/VirtualClock.h"
#include "service/NetworkHttpTransport.h"
#include "support/IdentityEmulator.h"
#include "support/TestTls.h"
#include "AuthTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

const QString apiKey = QStringLiteral("emulator-api-key");

// The identity-service calls against a real implementation of its REST API (the Auth emulator
// behind the test TLS front); accounts are made through the same API.
class IdentityEmulatorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        emulator = new IdentityEmulator;
        started = emulator->start();
    }
    static void TearDownTestSuite()
    {
        delete emulator;
        emulator = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(started) << emulator->log().toStdString(); }
    void TearDown() override { transport->clearConnectionCache(); }

    struct Account
    {
        QString localID;
        QString idToken;
        QString refreshToken;
    };

    Account signUp(const QString &email)
    {
        const auto url = client.identityToolkitURL(QStringLiteral("accounts:signUp"), apiKey);
        const QJsonObject body{{QStringLiteral("email"), email},
                               {QStringLiteral("password"), QStringLiteral("emulator-password")},
                               {QStringLiteral("returnSecureToken"), true}};
        const HttpResult reply = awaitResult(transport->send(
            jsonPostRequest(url.value(), QJsonDocument(body).toJson(QJsonDocument::Compact), std::chrono::seconds(30))));
        if (!reply || reply.value().status != 200)
            return {};
        const QJsonObject object = QJsonDocument::fromJson(reply.value().body).object();
        return {object.value(QStringLiteral("localId")).toString(), object.value(QStringLiteral("idToken")).toString(),
                object.value(QStringLiteral("refreshToken")).toString()};
    }

    static inline IdentityEmulator *emulator = nullptr;
    static inline bool started = false;
    VirtualClock clock;
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
    IdentityServiceClient client{transport, {emulator->identityToolkitBase(), emulator->secureTokenBase()}};
};

} // namespace

TEST_F(IdentityEmulatorTest, RefreshLookupAndUpdate)
{
    const Account account = signUp(QStringLiteral("ada@example.com"));
    ASSERT_FALSE(account.localID.isEmpty());

    const auto refreshed = awaitResult(client.refreshFirebaseSession(account.refreshToken, apiKey));
    ASSERT_TRUE(refreshed.ok()) << refreshed.error().description().toStdString();
    EXPECT_EQ(refreshed.value().userID, account.localID);
    EXPECT_FALSE(refreshed.value().idToken.isEmpty());
    EXPECT_GT(refreshed.value().expiresIn.toInt(), 0);

    const auto updated = awaitResult(client.updateFirebaseAccountProfile(
        refreshed.value().idToken, QStringLiteral("  Ada   Lovelace "),
        QUrl(QStringLiteral("https://lh3.googleusercontent.com/a/ada")), true, apiKey));
    ASSERT_TRUE(updated.ok()) << updated.error().description().toStdString();
    ASSERT_TRUE(updated.value());
    EXPECT_EQ(updated.value()->localID, account.localID);

    const auto looked = awaitResult(client.lookupFirebaseAccount(refreshed.value().idToken, apiKey));
    ASSERT_TRUE(looked.ok()) << looked.error().description().toStdString();
    ASSERT_EQ(looked.value().users.size(), 1);
    const FirebaseAccountLookupUser &user = looked.value().users.first();
    EXPECT_EQ(user.localID, account.localID);
    EXPECT_EQ(user.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(user.displayName, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(user.photoURL, QStringLiteral("https://lh3.googleusercontent.com/a/ada"));

    const auto rejected = awaitResult(client.refreshFirebaseSession(QStringLiteral("not-a-refresh-token"), apiKey));
    ASSERT_FALSE(rejected.ok());
    ASSERT_TRUE(rejected.error().error());
    EXPECT_EQ(rejected.error().error()->kind(), AuthenticationError::Kind::serviceRejected);
    EXPECT_TRUE(rejected.error().requiresReauthentication()) << rejected.error().error()->message().toStdString();

    const auto badToken = awaitResult(client.lookupFirebaseAccount(QStringLiteral("not-an-id-token"), apiKey));
    ASSERT_FALSE(badToken.ok());
    EXPECT_FALSE(AuthenticationFailureClassifier::isTransient(badToken.error()));
}
