/*
 * Tests IdentityServiceClient against a FakeHttpsServer over TLS, with the toolkit and
 * secure-token bases placed under the path prefixes "toolkit" and "secure/". One test uses a
 * ScriptedTransport instead, to inspect request limits without a network. The tests cover a reply
 * cap of 1,000,000 bytes whatever the declared length says, and refusal of redirects that leave
 * the host or HTTPS. They also cover how error statuses and bodies map to AuthenticationError or
 * decoding failures and whether each is transient, how requests are encoded and timed, and that a
 * refresh token never reaches a log or an error description.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "auth/IdentityServiceClient.h"
#include "support/VirtualClock.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"
#include "AuthTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

const QString clientApiKey = QStringLiteral("test-api-key");
// The marker this token carries lets the last test search logs and error texts for it.
const QString secretRefreshToken = QStringLiteral("refresh-SECRET-8f3a");

// The client against the fake server over TLS, the identity service's bases under path prefixes.
class IdentityServiceClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }
    // Clears pooled connections before the server goes away.
    void TearDown() override
    {
        transport->clearConnectionCache();
        server.stop();
    }

    // Sends a request with only a URL set, which the server's handlers receive as a GET. It goes
    // through the client's generic perform, so decoding and reply limits are tested without any
    // endpoint-specific request building.
    template <typename T>
    Result<T, AuthenticationFailure> perform(const QString &path)
    {
        HttpRequest request;
        request.url = server.url(path);
        return awaitResult(client.perform<T>(request));
    }

    FakeHttpsServer server;
    VirtualClock clock;
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
    // One base has a trailing slash and one does not; the paths checked later show that both join
    // as "/toolkit/v1/..." and "/secure/v1/...".
    IdentityServiceClient client{transport, {server.url(QStringLiteral("toolkit")), server.url(QStringLiteral("secure/"))}};
};

// Builds a lookup reply of exactly the given size. The 19-byte prefix and 2-byte suffix surround
// size minus 21 padding bytes, so 1,000,000 gives 999,979 'x' characters. Sizes under 21 are not
// supported.
QByteArray lookupBodyOfSize(qsizetype size)
{
    QByteArray body = R"({"users":[],"pad":")";
    body += QByteArray(size - body.size() - 2, 'x');
    body += "\"}";
    return body;
}

// Unwraps the failure to an optional error, so it can be compared against AuthenticationError::of
// values and std::nullopt.
std::optional<AuthenticationError> errorOf(const AuthenticationFailure &failure)
{
    return failure.error();
}

} // namespace

// A body of exactly 1,000,000 bytes passes. One byte more fails whether it is sent with a length
// or chunked. A declared length past the cap fails even when only 10 bytes actually arrive.
TEST_F(IdentityServiceClientTest, ReplyCapHoldsWhateverTheLengthSays)
{
    struct Row
    {
        const char *name;
        FakeResponse response;
        bool accepted;
    };
    const Row rows[] = {
        {"exactly the cap", FakeResponse::json(lookupBodyOfSize(1'000'000)), true},
        {"one byte past", FakeResponse::json(lookupBodyOfSize(1'000'001)), false},
        {"one byte past, no length", FakeResponse::json(lookupBodyOfSize(1'000'001)).withChunkedEncoding(), false},
        {"length past the cap, short body", FakeResponse::filler(1'000'001, "application/json").truncatedAfter(10), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("GET", QStringLiteral("/reply"), row.response);
        const auto result = perform<FirebaseAccountLookupResponse>(QStringLiteral("reply"));
        ASSERT_EQ(result.ok(), row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(errorOf(result.error()), AuthenticationError::of(AuthenticationError::Kind::invalidResponse));
        }
    }
}

// Both redirected targets answer 200, yet the redirect is refused. The localhost name counts as
// another host, and plain http is refused; only the HTTPS redirect on the same host is followed.
TEST_F(IdentityServiceClientTest, RedirectsAwayAreRefusedEvenWithSuccess)
{
    server.on("GET", QStringLiteral("/elsewhere"), FakeResponse::json(R"({"users":[]})"));
    server.on("GET", QStringLiteral("/to-other-host"),
              FakeResponse::redirect(server.localhostBaseUrl().resolved(QUrl(QStringLiteral("elsewhere")))));
    server.on("GET", QStringLiteral("/to-http"), FakeResponse::redirect(QUrl(QStringLiteral("http://127.0.0.1:%1/elsewhere").arg(server.port()))));
    server.on("GET", QStringLiteral("/same-host"), FakeResponse::redirect(server.url(QStringLiteral("elsewhere"))));
    for (const char *path : {"to-other-host", "to-http"}) {
        const auto result = perform<FirebaseAccountLookupResponse>(QString::fromLatin1(path));
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(errorOf(result.error()), AuthenticationError::of(AuthenticationError::Kind::invalidResponse)) << path;
    }
    EXPECT_TRUE(perform<FirebaseAccountLookupResponse>(QStringLiteral("same-host")).ok());
}

// A structured error envelope becomes serviceRejected carrying its message. A text error or an
// empty body falls back to the HTTP status. Only 503 among the statuses counts as transient. A 200
// reply that cannot be decoded as a lookup counts as a transient decoding failure.
TEST_F(IdentityServiceClientTest, FailureStatusesAndBodies)
{
    using E = AuthenticationError;
    struct Row
    {
        const char *name;
        FakeResponse response;
        std::optional<E> error; // none: a decoding failure
        bool transient;
    };
    const Row rows[] = {
        {"envelope with extra code", FakeResponse::json(R"({"error":{"code":400,"message":"INVALID_ID_TOKEN"}})", 400),
         E::serviceRejected(QStringLiteral("INVALID_ID_TOKEN")), false},
        {"error as text", FakeResponse::json(R"({"error":"INVALID_ID_TOKEN"})", 400), E::httpFailure(400), false},
        {"empty body", FakeResponse::empty(400), E::httpFailure(400), false},
        {"503 page", FakeResponse::bytes("<html>busy</html>", "text/html", 503), E::httpFailure(503), true},
        {"404 page", FakeResponse::bytes("<html>gone</html>", "text/html", 404), E::httpFailure(404), false},
        {"200 empty", FakeResponse::empty(200), std::nullopt, true},
        {"200 without users", FakeResponse::json(R"({"kind":"x"})"), std::nullopt, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("GET", QStringLiteral("/failing"), row.response);
        const auto result = perform<FirebaseAccountLookupResponse>(QStringLiteral("failing"));
        ASSERT_FALSE(result.ok());
        if (row.error) {
            EXPECT_EQ(errorOf(result.error()), row.error);
        } else {
            EXPECT_EQ(result.error().kind(), AuthenticationFailure::Kind::decoding);
        }
        EXPECT_EQ(AuthenticationFailureClassifier::isTransient(result.error()), row.transient);
    }
}

TEST_F(IdentityServiceClientTest, CallsUnderPrefixedBases)
{
    // The "&" in the key must be encoded in the query and decode back unchanged.
    const auto lookupURL = client.identityToolkitURL(QStringLiteral("accounts:lookup"), QStringLiteral("K&y"));
    ASSERT_TRUE(lookupURL.ok());
    EXPECT_EQ(lookupURL.value().path(), QStringLiteral("/toolkit/v1/accounts:lookup"));
    EXPECT_EQ(QUrlQuery(lookupURL.value()).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), QStringLiteral("K&y"));

    server.on("POST", QStringLiteral("/secure/v1/token"),
              FakeResponse::json(R"({"id_token":"id-2","refresh_token":"refresh-2","expires_in":"3600","user_id":"uid"})"));
    server.on("POST", QStringLiteral("/toolkit/v1/accounts:lookup"),
              FakeResponse::json(R"({"users":[{"localId":"uid","email":"a@b.c"}]})"));
    server.on("POST", QStringLiteral("/toolkit/v1/accounts:update"), FakeResponse::json(R"({"localId":"uid","idToken":"id-3"})"));

    // The refresh token contains "+", "/", space and "=", all percent-encoded in the form body; a
    // space becomes %20, not "+".
    const auto refreshed = awaitResult(client.refreshFirebaseSession(QStringLiteral("r+/ =t"), clientApiKey));
    ASSERT_TRUE(refreshed.ok());
    EXPECT_EQ(refreshed.value().idToken, QStringLiteral("id-2"));
    const RecordedRequest refresh = server.requests("POST", QStringLiteral("/secure/v1/token")).value(0);
    EXPECT_EQ(refresh.body, "grant_type=refresh_token&refresh_token=r%2B%2F%20%3Dt");
    EXPECT_EQ(refresh.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(refresh.query.queryItemValue(QStringLiteral("key")), clientApiKey);

    const auto looked = awaitResult(client.lookupFirebaseAccount(QStringLiteral("id-2"), clientApiKey));
    ASSERT_TRUE(looked.ok());
    EXPECT_EQ(looked.value().users.value(0).email, QStringLiteral("a@b.c"));
    const RecordedRequest lookup = server.requests("POST", QStringLiteral("/toolkit/v1/accounts:lookup")).value(0);
    // The lookup sends a JSON body holding only the ID token.
    EXPECT_EQ(lookup.json(), (QJsonObject{{QStringLiteral("idToken"), QStringLiteral("id-2")}}));
    EXPECT_EQ(lookup.header("Content-Type"), "application/json");

    // " Ada  L " is sent as "Ada L". The photo on another host is left out entirely, so the body
    // holds only the token, returnSecureToken and the name.
    const auto updated = awaitResult(client.updateFirebaseAccountProfile(
        QStringLiteral("id-2"), QStringLiteral(" Ada  L "), QUrl(QStringLiteral("https://evil.example/p.png")), true, clientApiKey));
    ASSERT_TRUE(updated.ok());
    EXPECT_EQ(updated.value()->idToken, QStringLiteral("id-3"));
    EXPECT_EQ(server.requests("POST", QStringLiteral("/toolkit/v1/accounts:update")).value(0).json(),
              (QJsonObject{{QStringLiteral("idToken"), QStringLiteral("id-2")},
                           {QStringLiteral("returnSecureToken"), true},
                           {QStringLiteral("displayName"), QStringLiteral("Ada L")}}));
}

TEST(IdentityServiceRequests, TimeLimitsAndNothingToUpdate)
{
    auto transport = std::make_shared<ScriptedTransport>();
    transport->answer = [](const HttpRequest &request) {
        // One reply body carries the fields of both a refresh reply and a lookup reply, so both
        // calls decode it.
        return ScriptedTransport::json(request, R"({"id_token":"i","refresh_token":"r","expires_in":"1","users":[]})");
    };
    IdentityServiceClient client(transport, {QUrl(QStringLiteral("https://toolkit.test")), QUrl(QStringLiteral("https://token.test"))});
    ASSERT_TRUE(awaitResult(client.refreshFirebaseSession(QStringLiteral("r"), clientApiKey)).ok());
    ASSERT_TRUE(awaitResult(client.lookupFirebaseAccount(QStringLiteral("i"), clientApiKey)).ok());
    ASSERT_EQ(transport->requests.size(), 2);
    // Refresh gets a 60-second total timeout and the 1,000,000-byte reply cap; lookup gets 4
    // seconds.
    EXPECT_EQ(transport->requests[0].totalTimeout, 60s);
    EXPECT_EQ(transport->requests[0].maximumBodyBytes, 1'000'000);
    EXPECT_EQ(transport->requests[1].totalTimeout, 4s);

    // Nothing usable to send: no request at all, even though this base cannot form a URL.
    IdentityServiceClient broken(transport, {QUrl(), QUrl()});
    // Both the name containing a tab and the non-HTTPS photo URL count as unusable, so the update
    // succeeds with nothing and sends no request, even though the empty bases cannot form a URL.
    const auto nothing = awaitResult(broken.updateFirebaseAccountProfile(QStringLiteral("i"), QStringLiteral("a\tb"),
                                                                         QUrl(QStringLiteral("http://x.googleusercontent.com/p")), false, clientApiKey));
    ASSERT_TRUE(nothing.ok());
    EXPECT_FALSE(nothing.value());
    EXPECT_EQ(transport->requests.size(), 2);
    // With empty bases, lookup fails with invalidAuthorizationURL before anything is sent.
    const auto unformed = awaitResult(broken.lookupFirebaseAccount(QStringLiteral("i"), clientApiKey));
    ASSERT_FALSE(unformed.ok());
    EXPECT_EQ(unformed.error().error(), AuthenticationError::of(AuthenticationError::Kind::invalidAuthorizationURL));
}

TEST_F(IdentityServiceClientTest, NoSecretReachesALogOrAnErrorText)
{
    LogCapture logs;
    // Three replies carry the secret: inside a service error message, as a plain 500 body, and as
    // the id_token of a 200 reply that lacks the other refresh fields.
    server.on("POST", QStringLiteral("/secure/v1/token"),
              FakeHttpsServer::sequence({FakeResponse::json(
                                             QByteArray(R"({"error":{"message":"INVALID_REFRESH_TOKEN )") + secretRefreshToken.toUtf8() + R"("}})", 400),
                                         FakeResponse::bytes(secretRefreshToken.toUtf8(), "text/plain", 500),
                                         FakeResponse::json(QByteArray(R"({"id_token":")") + secretRefreshToken.toUtf8() + "\"}")}));
    // Each reply in the sequence fails in its own way, and no resulting error description may
    // contain the secret.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto result = awaitResult(client.refreshFirebaseSession(secretRefreshToken, clientApiKey));
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(result.error().description().contains(secretRefreshToken));
    }
    // With the server stopped, the connection failure's description and the captured logs must
    // also be free of the secret.
    server.stop();
    const auto unreachable = awaitResult(client.refreshFirebaseSession(secretRefreshToken, clientApiKey));
    ASSERT_FALSE(unreachable.ok());
    EXPECT_FALSE(unreachable.error().description().contains(secretRefreshToken));
    EXPECT_FALSE(logs.contains(secretRefreshToken));
}
