/*
 * Drives the attestation service against a scripted provider and a virtual clock, then the debug
 * exchange provider against a fake HTTPS server, and checks the property-list reader in between.
 * Service tests start a token request, wait until the clock reports a sleeper, advance the clock
 * past the pause and await the result, so retry timing is measured without real waiting. Exchange
 * tests write a property list into a temporary folder in SetUp, point a new provider at it and at
 * the server, and inspect the requests the server recorded. In each fixture the object under test
 * and the assertions read the same clock.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "base/PropertyList.h"
#include "support/VirtualClock.h"
#include "service/AppAttestationService.h"
#include "service/AppCheckDebugProvider.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

// Answers from a script, one per request: a token text, or a failure when none.
class ScriptedProvider final : public AttestationProvider
{
public:
    // Lets a test make configuration fail, so the service's missing-configuration path can be
    // reached without the token call ever running.
    bool configure() override { return configurable; }

    // Records whether each call was forced before answering, so tests can check both the number of
    // attempts and which of them asked for a fresh token.
    QCoro::Task<Result<QString, AttestationFailure>> token(bool forcingRefresh, CancelToken) override
    {
        forced.append(forcingRefresh);
        // Consumes answers while more than one remains and then repeats the last, and an empty
        // list yields an empty optional and so a failure. With {nullopt, "token-2"} the first call
        // fails and every later call returns the token.
        const std::optional<QString> answer = answers.size() > 1 ? answers.takeFirst() : answers.value(0);
        if (!answer)
            co_return AttestationFailure{AppAttestationError::providerFailed, QStringLiteral("attempt %1").arg(forced.size())};
        co_return *answer;
    }

    bool configurable = true;
    QList<std::optional<QString>> answers;
    QList<bool> forced;
};

// Members are declared in this order because the service is built from the provider and clock
// above it.
class AttestationServiceTest : public ::testing::Test
{
protected:
    // Starts a token request and lets it run until it sleeps or ends.
    QCoro::Task<Result<QString, AttestationFailure>> start(bool forcing, CancelToken cancel = {})
    {
        return service.token(forcing, std::move(cancel));
    }

    VirtualClock clock;
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    AppAttestationService service{provider, clock};
};

} // namespace

// A failure then a padded token: the service pauses 150 ms, retries with a forced refresh, and
// trims the whitespace around the answer.
TEST_F(AttestationServiceTest, RetriesForceAFreshTokenAfterAPause)
{
    provider->answers = {std::nullopt, QStringLiteral("  token-2 \n")};
    auto task = start(false);
    // Waiting for exactly one sleeper ensures the first attempt has failed and the retry pause has
    // begun before the clock moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleepers() == 1; }));
    EXPECT_EQ(*clock.nextWake() - clock.monotonicNow(), std::chrono::duration_cast<Clock::Duration>(150ms));
    clock.advance(150ms);
    const auto token = awaitResult(std::move(task));
    ASSERT_TRUE(token.ok());
    EXPECT_EQ(token.value(), QStringLiteral("token-2"));
    // Only the retry forces; the first attempt keeps the caller's unforced request.
    EXPECT_EQ(provider->forced, (QList<bool>{false, true}));
    EXPECT_TRUE(service.isConfigured());
}

// Three attempts with pauses of 150 ms then 300 ms, 450 ms in all. The error reported is the third
// attempt's, so a blank last answer wins over two earlier provider errors.
TEST_F(AttestationServiceTest, GivesUpAfterThreeAttemptsWithTheLastError)
{
    struct Row
    {
        const char *name;
        QList<std::optional<QString>> answers;
        AppAttestationError expected;
        QString message;
    };
    // A single-entry script repeats for all three attempts; whitespace-only tokens count as empty
    // and carry no message.
    const QList<Row> rows{
        {"blank every time", {QStringLiteral(" \n")}, AppAttestationError::emptyToken, {}},
        {"provider errors", {std::nullopt}, AppAttestationError::providerFailed, QStringLiteral("attempt 3")},
        {"mixed, last blank", {std::nullopt, std::nullopt, QStringLiteral(" ")}, AppAttestationError::emptyToken, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        provider->answers = row.answers;
        // The fixture's provider is reused across rows, so its record of forced calls must start
        // empty each time.
        provider->forced.clear();
        const Clock::TimePoint began = clock.monotonicNow();
        auto task = start(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleepers() == 1; }));
        clock.advance(150ms);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleepers() == 1; }));
        EXPECT_EQ(*clock.nextWake() - clock.monotonicNow(), std::chrono::duration_cast<Clock::Duration>(300ms));
        clock.advance(300ms);
        const auto token = awaitResult(std::move(task));
        ASSERT_FALSE(token.ok());
        EXPECT_EQ(token.error().error, row.expected);
        EXPECT_EQ(token.error().message, row.message);
        // A forced caller forces every attempt, retries included.
        EXPECT_EQ(provider->forced, (QList<bool>{true, true, true}));
        EXPECT_EQ(clock.monotonicNow() - began, std::chrono::duration_cast<Clock::Duration>(450ms));
    }
}

// With configuration refused, the service fails at once without asking for a token, and it checks
// again on the next request rather than keeping the failure.
TEST_F(AttestationServiceTest, MissingConfigurationAsksNothingUntilItExists)
{
    provider->configurable = false;
    const auto missing = awaitResult(start(false));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().error, AppAttestationError::configurationMissing);
    EXPECT_TRUE(provider->forced.isEmpty());
    EXPECT_FALSE(service.isConfigured());

    provider->configurable = true;
    provider->answers = {QStringLiteral("t")};
    EXPECT_TRUE(awaitResult(start(false)).ok());
}

// Cancelling while the retry pause sleeps ends the request as cancelled, with the provider asked
// only once.
TEST_F(AttestationServiceTest, CancellingDuringThePauseStopsTheAttempts)
{
    provider->answers = {std::nullopt};
    const CancelToken cancel = CancelToken::create();
    auto task = start(false, cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleepers() == 1; }));
    cancel.cancel();
    const auto token = awaitResult(std::move(task));
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.error().error, AppAttestationError::cancelled);
    EXPECT_EQ(provider->forced.size(), 1);
}

// The bundled resource must parse and hold non-empty strings under each listed key plus a true
// boolean; the inline document checks how each value type maps, and the last list holds documents
// that must be refused as a whole.
TEST(PropertyListReader, ReadsTheBundledConfigurationAndRefusesOddDocuments)
{
    const auto info = PropertyList::readDictionaryFile(QStringLiteral(":/lumerant/GoogleService-Info.plist"));
    ASSERT_TRUE(info.has_value());
    for (const char *key : {"API_KEY", "CLIENT_ID", "REVERSED_CLIENT_ID", "GOOGLE_APP_ID", "PROJECT_ID"}) {
        EXPECT_EQ(info->value(QLatin1String(key)).typeId(), QMetaType::QString) << key;
        EXPECT_FALSE(info->value(QLatin1String(key)).toString().isEmpty()) << key;
    }
    EXPECT_EQ(info->value("IS_SIGNIN_ENABLED"), QVariant(true));

    const auto nested = PropertyList::readDictionary(R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>n</key><integer>-42</integer><key>r</key><real>2.5</real><key>d</key><data>aGk=</data>
        <key>a</key><array><string>x</string><false/></array><key>m</key><dict><key>k</key><string>v</string></dict>
        </dict></plist>)");
    ASSERT_TRUE(nested.has_value());
    // Integers come back as 64-bit values, data elements as raw bytes, arrays as lists and nested
    // dictionaries as maps.
    EXPECT_EQ(nested->value("n"), QVariant(qint64(-42)));
    EXPECT_EQ(nested->value("r"), QVariant(2.5));
    EXPECT_EQ(nested->value("d"), QVariant(QByteArray("hi")));
    EXPECT_EQ(nested->value("a").toList(), (QVariantList{QStringLiteral("x"), false}));
    EXPECT_EQ(nested->value("m").toMap().value("k"), QVariant(QStringLiteral("v")));

    // In turn: no input, a root that is not a dictionary, a key without a value, an integer that
    // does not parse, an unterminated document and one that declares its own entity.
    for (const QByteArray &bad : QList<QByteArray>{
             "",
             "<plist><array/></plist>",
             "<plist><dict><key>a</key></dict></plist>",
             "<plist><dict><key>a</key><integer>x</integer></dict></plist>",
             "<plist><dict><key>a</key><string>x</string>",
             R"(<!DOCTYPE plist [<!ENTITY e "boom">]><plist><dict><key>a</key><string>&e;</string></dict></plist>)",
         }) {
        EXPECT_FALSE(PropertyList::readDictionary(bad).has_value()) << bad.toStdString();
    }
}

namespace {

// provider() builds a new provider on each call, so every test and every row starts with an empty
// token cache.
class DebugExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        ASSERT_TRUE(folder.isValid());
        plist = folder.filePath("GoogleService-Info.plist");
        // Holds only the three keys the exchange needs: the API key travels as a header, and the
        // project and app identifiers form the exchange path below.
        ASSERT_TRUE(writeFile(plist, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>API_KEY</key><string>test-api-key</string>
<key>PROJECT_ID</key><string>test-project</string>
<key>GOOGLE_APP_ID</key><string>1:42:ios:abc</string>
</dict></plist>)"));
    }

    void TearDown() override { transport->clearConnectionCache(); }

    std::shared_ptr<AppCheckDebugProvider> provider(std::optional<QString> secret = QStringLiteral("debug-secret"))
    {
        AppCheckDebugProvider::Settings settings;
        settings.propertyListPath = plist;
        // The secret is read through a callable, so a test can hand in a missing or blank one.
        settings.secret = [secret] { return secret; };
        settings.exchangeBaseUrl = server.baseUrl();
        return std::make_shared<AppCheckDebugProvider>(settings, transport, clock);
    }

    // Built from the project and app identifiers written in SetUp.
    static QString path() { return QStringLiteral("/v1/projects/test-project/apps/1:42:ios:abc:exchangeDebugToken"); }

    FakeHttpsServer server;
    QTemporaryDir folder;
    QString plist;
    VirtualClock clock;
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
};

} // namespace

// Three scripted answers, one per exchange. The first lives 120 s and is kept until 60 s have
// passed; both expiry and a forced call then cause a new exchange.
TEST_F(DebugExchangeTest, ExchangesTheSecretAndCachesTheToken)
{
    server.on("POST", path(), FakeHttpsServer::sequence({FakeResponse::json(R"({"token":"tok-1","ttl":"120s"})"),
                                                         FakeResponse::json(R"({"token":"tok-2","ttl":"3600s"})"),
                                                         FakeResponse::json(R"({"token":"tok-3","ttl":"3600s"})")}));
    auto exchange = provider();
    ASSERT_TRUE(exchange->configure());
    const auto first = awaitResult(exchange->token(false, {}));
    ASSERT_TRUE(first.ok()) << first.error().description().toStdString();
    EXPECT_EQ(first.value(), QStringLiteral("tok-1"));

    const QList<RecordedRequest> sent = server.requests("POST", path());
    ASSERT_EQ(sent.size(), 1);
    // The API key goes in a header and never in the query string, and the body carries the debug
    // secret.
    EXPECT_EQ(sent.first().header("X-Goog-Api-Key"), QByteArray("test-api-key"));
    EXPECT_EQ(sent.first().json(), (QJsonObject{{"debug_token", "debug-secret"}}));
    EXPECT_FALSE(sent.first().query.toString().contains("key"));

    // Cached for its lifetime less a minute; a forced refresh and expiry both exchange again.
    EXPECT_EQ(awaitResult(exchange->token(false, {})).value(), QStringLiteral("tok-1"));
    // At 59 s the 120 s token is still inside its 60 s usable window; two more seconds put it at
    // 61 s, past it.
    clock.advance(59s);
    EXPECT_EQ(awaitResult(exchange->token(false, {})).value(), QStringLiteral("tok-1"));
    clock.advance(2s);
    EXPECT_EQ(awaitResult(exchange->token(false, {})).value(), QStringLiteral("tok-2"));
    EXPECT_EQ(awaitResult(exchange->token(true, {})).value(), QStringLiteral("tok-3"));
    EXPECT_EQ(server.requests("POST", path()).size(), 3);
}

// The response is held until released, so both calls start while one exchange is in flight; the
// second joins it even though it asks to force a refresh.
TEST_F(DebugExchangeTest, ConcurrentCallersShareOneExchange)
{
    server.on("POST", path(), FakeResponse::json(R"({"token":"shared","ttl":"3600s"})").heldUntilReleased());
    auto exchange = provider();
    ASSERT_TRUE(exchange->configure());
    auto one = exchange->token(false, {});
    auto two = exchange->token(true, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 1; }));
    server.releaseHeldResponses();
    EXPECT_EQ(awaitResult(std::move(one)).value(), QStringLiteral("shared"));
    EXPECT_EQ(awaitResult(std::move(two)).value(), QStringLiteral("shared"));
    EXPECT_EQ(server.requests().size(), 1);
}

// A missing secret, a blank one and a missing property list each make configuration fail, and a
// service over such a provider reports missing configuration without sending anything.
TEST_F(DebugExchangeTest, ConfigurationNeedsTheFileAndTheSecret)
{
    EXPECT_FALSE(provider(std::nullopt)->configure());
    EXPECT_FALSE(provider(QStringLiteral("   "))->configure());
    QFile::remove(plist);
    EXPECT_FALSE(provider()->configure());
    AppAttestationService service(provider(), clock);
    const auto token = awaitResult(service.token(false));
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.error().error, AppAttestationError::configurationMissing);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Each row registers its own answer and builds a new provider; every failure must be a provider
// failure whose description does not contain the secret.
TEST_F(DebugExchangeTest, UnexpectedAnswersFailWithoutTheSecret)
{
    struct Row
    {
        const char *name;
        FakeResponse response;
    };
    const QList<Row> rows{
        {"refused", FakeResponse::json(R"({"error":{"code":403}})", 403)},
        {"html", FakeResponse::bytes("<html>", "text/html")},
        {"no token", FakeResponse::json(R"({"ttl":"3600s"})")},
        {"not json", FakeResponse::bytes("token", "application/json")},
        {"too large", FakeResponse::filler(1'000'001, "application/json")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("POST", path(), row.response);
        auto exchange = provider();
        ASSERT_TRUE(exchange->configure());
        const auto token = awaitResult(exchange->token(false, {}));
        ASSERT_FALSE(token.ok());
        EXPECT_EQ(token.error().error, AppAttestationError::providerFailed);
        EXPECT_FALSE(token.error().description().contains(QStringLiteral("debug-secret")));
    }
}

// Cancelling the session's authorization request reaches the attestation service's retry pause:
// the provider is asked once and no sleeper is left on the clock.
TEST_F(AttestationServiceTest, CancellingASessionCallerStopsTheAttestationPauses)
{
    provider->answers = {std::nullopt};
    LumerantServiceSession session(LumerantServiceSession::attestationTokenProvider(service));
    session.update(QStringLiteral("id"));
    const CancelToken cancel = CancelToken::create();
    auto task = session.authorizationContext(std::nullopt, cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingSleepers() == 1; }));
    cancel.cancel();
    const auto context = awaitResult(std::move(task));
    ASSERT_FALSE(context.ok());
    EXPECT_EQ(provider->forced.size(), 1);
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

TEST_F(DebugExchangeTest, TokenLifetimeIsCountedFromTheExchangeAndBounded)
{
    // A caller that joins a running exchange later must not stretch the token's life past the
    // exchange's own clock.
    server.on("POST", path(), FakeHttpsServer::sequence({FakeResponse::json(R"({"token":"tok-1","ttl":"120s"})").heldUntilReleased(),
                                                         FakeResponse::json(R"({"token":"tok-2","ttl":"9999999999s"})"),
                                                         FakeResponse::json(R"({"token":"tok-3","ttl":"3600s"})")}));
    auto exchange = provider();
    ASSERT_TRUE(exchange->configure());
    // The first answer is held, so the clock can move while this exchange waits for it.
    auto first = exchange->token(false, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 1; }));
    clock.advance(9s); // within the wait for the answer's headers
    // Joins the running exchange 9 s after it began; were the lifetime counted from here, tok-1
    // would last until 69 s rather than 60 s.
    auto joined = exchange->token(false, {});
    server.releaseHeldResponses();
    EXPECT_EQ(awaitResult(std::move(first)).value(), QStringLiteral("tok-1"));
    EXPECT_EQ(awaitResult(std::move(joined)).value(), QStringLiteral("tok-1"));
    clock.advance(52s); // 61 s after the exchange began: past 120 s less the minute's margin
    EXPECT_EQ(awaitResult(exchange->token(false, {})).value(), QStringLiteral("tok-2"));

    // An absurd lifetime neither overflows into the past nor keeps the token for centuries.
    EXPECT_EQ(awaitResult(exchange->token(false, {})).value(), QStringLiteral("tok-2"));
    // Eight days on, the huge lifetime has been capped, so the next call exchanges again and gets
    // tok-3.
    clock.advance(std::chrono::hours(24 * 8));
    EXPECT_EQ(awaitResult(exchange->token(false, {})).value(), QStringLiteral("tok-3"));
}
