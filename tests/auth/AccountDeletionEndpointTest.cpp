#include <gtest/gtest.h>

#include "auth/AccountDeletionCopy.h"
#include "auth/AccountDeletionEndpoint.h"
#include "support/VirtualClock.h"
#include "service/LumerantServiceSession.h"
#include "service/NetworkHttpTransport.h"
#include "support/AwaitResult.h"
#include "support/FakeHttpsServer.h"
#include "support/OtherPlatformTerms.h"
#include "support/TestTls.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;
using namespace lumerant::test;
using enum AccountDeletionAPIError;

namespace {

std::optional<AccountDeletionAPIError> outcome(int status, const QByteArray &body)
{
    const auto result = AccountDeletionEndpoint::classify(status, body);
    return result ? std::nullopt : std::optional(result.error());
}

QByteArray code(const char *value)
{
    return QByteArray(R"({"error":{"code":")") + value + R"(","message":"x"}})";
}

} // namespace

TEST(AccountDeletionEndpoint, ClassifiesStatusAndErrorCode)
{
    const struct
    {
        int status;
        QByteArray body;
        std::optional<AccountDeletionAPIError> expected;
    } cases[] = {
        {204, {}, std::nullopt},
        {202, code("authentication_expired"), std::nullopt},
        {200, "not json", std::nullopt},
        {201, {}, serviceUnavailable},
        {404, code("account_deleted"), std::nullopt},
        {500, code("authentication_revoked"), sessionExpired},
        {409, code("authentication_required"), sessionExpired},
        {401, {}, sessionExpired},
        {401, "<html>", sessionExpired},
        {401, code("something_else"), serviceUnavailable},
        {409, {}, rejected},
        {409, code("other"), rejected},
        {409, code("apple_identity_mismatch"), appleReauthorizationRequired},
        {409, code("apple_reauthorization_required"), appleReauthorizationRequired},
        {403, code("apple_reauthorization_required"), serviceUnavailable},
        {400, code("account_identity_unavailable"), rejected},
        {401, code("account_identity_unavailable"), rejected},
        {409, code("account_identity_unavailable"), rejected},
        {409, code("ACCOUNT_DELETED"), rejected},
        {401, R"({"error":{"code":7}})", sessionExpired},
        {500, R"({"code":"account_deleted"})", serviceUnavailable},
        {503, {}, serviceUnavailable},
        // A redirect confirms nothing, whatever its body says.
        {301, code("account_deleted"), serviceUnavailable},
        {304, {}, serviceUnavailable},
        {308, code("account_deleted"), serviceUnavailable},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcome(c.status, c.body), c.expected) << c.status << " " << c.body.toStdString();
}

TEST(AccountDeletionEndpoint, SendsOnlyTheAuthorisationHeadersAndTheAppleProof)
{
    const QMap<QString, QString> headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer t")},
                                         {QStringLiteral("X-Firebase-AppCheck"), QStringLiteral("a")},
                                         {QStringLiteral("X-Other"), QStringLiteral("no")}};
    const HttpRequest plain = AccountDeletionEndpoint::request(QUrl(QStringLiteral("https://api.test/base")), headers, std::nullopt);
    EXPECT_EQ(plain.method, "DELETE");
    EXPECT_EQ(plain.url, QUrl(QStringLiteral("https://api.test/base/v1/account")));
    EXPECT_EQ(plain.headers, (HttpHeaders{{"Authorization", "Bearer t"}, {"X-Firebase-AppCheck", "a"}, {"Accept", "application/json"},
                                          {"Cache-Control", "no-cache"}}));
    EXPECT_TRUE(plain.body.isEmpty());

    const HttpRequest apple = AccountDeletionEndpoint::request(QUrl(QStringLiteral("https://api.test")), headers,
                                                               AppleDeletionAuthorization{QStringLiteral("c"), QStringLiteral("n")});
    EXPECT_EQ(apple.url, QUrl(QStringLiteral("https://api.test/v1/account")));
    EXPECT_EQ(apple.body, R"({"apple_authorization_code":"c","apple_nonce":"n"})");
    EXPECT_EQ(headerValue(apple.headers, "Content-Type"), QByteArray("application/json"));
}

TEST(AccountDeletionEndpoint, MapsTransportOutcomes)
{
    FakeHttpsServer server;
    VirtualClock clock;
    auto transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
    const LumerantAuthorizationContext context{{{QStringLiteral("Authorization"), QStringLiteral("Bearer t")}}, QStringLiteral("t")};
    const auto send = [&] {
        const auto result = awaitResult(AccountDeletionEndpoint::deleteAccount(transport, server.baseUrl(), context, std::nullopt));
        return result ? std::nullopt : std::optional(result.error());
    };

    server.on("DELETE", QStringLiteral("/v1/account"), FakeResponse::json(code("account_deleted"), 404));
    EXPECT_EQ(send(), std::nullopt);
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer t");

    // A reply far beyond what an error code needs is not read.
    server.on("DELETE", QStringLiteral("/v1/account"), FakeResponse::filler(AccountDeletionEndpoint::maximumReplyBytes + 1, "application/json"));
    EXPECT_EQ(send(), serviceUnavailable);

    server.on("DELETE", QStringLiteral("/v1/account"), FakeResponse::redirect(QUrl(QStringLiteral("https://elsewhere.test/v1/account")), 307));
    EXPECT_EQ(send(), serviceUnavailable);

    // Followed, a redirected DELETE would go on as a GET, and that GET's 200 would read as done.
    server.on("GET", QStringLiteral("/v1/account/"), FakeResponse::json("{}"));
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.on("DELETE", QStringLiteral("/v1/account"), FakeResponse::redirect(server.url(QStringLiteral("v1/account/")), status));
        EXPECT_EQ(send(), serviceUnavailable);
    }
    EXPECT_TRUE(server.requests("GET", QStringLiteral("/v1/account/")).isEmpty());

    server.stop();
    EXPECT_EQ(send(), networkUnavailable);
}

TEST(AccountDeletionCopy, EveryKeyInEveryLanguage)
{
    using Key = AccountDeletionCopyKey;
    for (int key = 0; key <= int(Key::appleReauthorizationError); ++key)
        for (AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en, AppLanguage::ja}) {
            const QString text = AccountDeletionCopy::text(Key(key), language);
            EXPECT_FALSE(text.isEmpty()) << key;
            const auto term = otherPlatformTerm(text);
            EXPECT_FALSE(term) << key << " names " << term.value_or(QString()).toStdString();
        }
    EXPECT_EQ(AccountDeletionCopy::text(Key::working, AppLanguage::en), QStringLiteral("Securely deleting account\u2026"));
    EXPECT_EQ(AccountDeletionCopy::text(Key::title, AppLanguage::system), QStringLiteral("Delete Account"));
    EXPECT_EQ(AccountDeletionCopy::text(Key::title, AppLanguage::ja), QStringLiteral("アカウントを削除"));
}

// The deletion's texts keep the conventions of the text table's: its terms and its stops.
TEST(AccountDeletionCopy, EveryTextKeepsTheTextConventions)
{
    using Key = AccountDeletionCopyKey;
    for (int key = 0; key <= int(Key::appleReauthorizationError); ++key) {
        const QStringList breaches = conventionBreaches(shownInEveryLanguage(
            AccountDeletionCopy::text(Key(key), AppLanguage::en),
            [key](AppLanguage language) { return AccountDeletionCopy::text(Key(key), language); }));
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}
