/*
 * Tests PromptSubjectResolver against a fake backend over TLS, through a real NetworkHttpTransport
 * on a virtual clock. The session hands out scripted tokens, and a GenerationRequestCoordinator
 * serves as the gate the resolver must pass. A consent callback reads the fixture's `consent`
 * field. Tests check the request's shape and headers, the refusals made before anything is sent,
 * and how replies become validated identities or error kinds. They also cover the single retry
 * after an expired token, how a rate limit slows the gate, and cancelling while waiting at the
 * gate. A plain table test covers `isGenericCharacterMention` by itself.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "support/VirtualClock.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/NetworkHttpTransport.h"
#include "service/PromptSubjectResolver.h"
#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

const QString resolvePath = QStringLiteral("/v1/subjects/resolve");

// Builds a compact JSON reply with all six keys. The defaults describe a known character whose
// instruction carries surrounding white space, so trimming can be checked.
QByteArray reply(const QString &kind, const QString &selection, const QString &mention, const QString &franchise = QStringLiteral("Blue Harbor"),
                 const QString &character = QStringLiteral("Aiko"), const QString &instruction = QStringLiteral("  Aiko, teal coat.\n"))
{
    return QJsonDocument(QJsonObject{{"kind", kind},
                                     {"selection_type", selection},
                                     {"source_character_mention", mention},
                                     {"franchise_name", franchise},
                                     {"character_name", character},
                                     {"generation_identity_prompt", instruction}})
        .toJson(QJsonDocument::Compact);
}

// The identity the resolver is expected to return. Franchise and character are upper-case ids with
// underscores, and the default instruction is the trimmed form of `reply`'s default.
PromptSubjectIdentity known(PromptSubjectSelectionKind selection, const QString &franchise = QStringLiteral("BLUE_HARBOR"),
                            const QString &character = QStringLiteral("AIKO"), const QString &instruction = QStringLiteral("Aiko, teal coat."))
{
    return PromptSubjectIdentity{PromptSubjectKind::knownCharacter, franchise, character, instruction, selection};
}

// The resolver against the fake backend over TLS.
class PromptSubjectResolverTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    void TearDown() override
    {
        transport->clearConnectionCache();
        server.stop();
    }

    PromptSubjectResolver resolver()
    {
        // A new resolver for each call. The consent lambda reads `consent` when asked, so a test
        // can change it between calls.
        return PromptSubjectResolver(server.baseUrl(), transport, session.get(), &gate, [this] { return consent; });
    }

    Result<PromptSubjectIdentity, AppError> resolve(const QString &prompt, CancelToken cancel = {})
    {
        return awaitResult(resolver().resolve(prompt, std::move(cancel)));
    }

    static std::optional<AppError::Kind> kindOf(const Result<PromptSubjectIdentity, AppError> &result)
    {
        // Empty on success, so a row can compare the outcome with one `EXPECT_EQ`.
        return result.ok() ? std::nullopt : std::optional(result.error().kind());
    }

    bool consent = true;
    FakeHttpsServer server;
    VirtualClock clock;
    GenerationRequestCoordinator gate{clock};
    std::shared_ptr<TokenScript> tokens = std::make_shared<TokenScript>();
    // The scripted tokens yield "id-1" and then "id-2" as ID tokens, and "attest-1" as the App
    // Check token, as the tests below expect.
    std::unique_ptr<LumerantServiceSession> session = makeScriptedSession(tokens);
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
};

} // namespace

TEST_F(PromptSubjectResolverTest, SendsTheTrimmedPromptWithAnUpperCaseRequestID)
{
    server.on("POST", resolvePath, FakeResponse::json(reply("known_character", "explicit_character", "Aiko")));
    const auto identity = resolve(QStringLiteral("  Aiko at the harbor\n"));
    ASSERT_TRUE(identity.ok()) << identity.error().errorDescription().toStdString();
    EXPECT_EQ(identity.value(), known(PromptSubjectSelectionKind::explicit_));

    const RecordedRequest sent = server.requests("POST", resolvePath).value(0);
    // Leading and trailing white space is cut from the prompt, and the body holds only the
    // `prompt` key.
    EXPECT_EQ(sent.json(), (QJsonObject{{"prompt", "Aiko at the harbor"}}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromLatin1(sent.header("X-Request-ID")))
                    .hasMatch());
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer id-1"));
    EXPECT_EQ(sent.header("X-Firebase-AppCheck"), QByteArray("attest-1"));
    // The gate slot is given back once the answer arrives.
    EXPECT_EQ(gate.activeRequests(), 0);
}

TEST_F(PromptSubjectResolverTest, NothingIsSentWithoutConsentOrPrompt)
{
    consent = false;
    // Consent is checked before the prompt, so a blank prompt without consent still gets the
    // consent error.
    EXPECT_EQ(kindOf(resolve(QStringLiteral("Aiko"))), AppError::Kind::dataConsentRequired);
    EXPECT_EQ(kindOf(resolve(QStringLiteral(" \n"))), AppError::Kind::dataConsentRequired);
    consent = true;
    EXPECT_EQ(kindOf(resolve(QStringLiteral(" \n"))), AppError::Kind::invalidResponse);
    // No request and no token fetch happen for any of these refusals.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(tokens->idCalls.isEmpty());
}

TEST_F(PromptSubjectResolverTest, RepliesBecomeValidatedIdentities)
{
    const PromptSubjectIdentity blank;
    struct Row
    {
        const char *name;
        QString prompt;
        QByteArray reply;
        PromptSubjectIdentity expected;
    };
    // A mention that is generic, or that is only the franchise, turns into a random selection; for
    // example, the franchise "moon lantern" becomes "MOON_LANTERN". A mention missing from the
    // prompt, a blank mention, names with no ASCII, or an original-anime kind or selection give
    // the blank identity. Case, full-width forms and diacritics still match the prompt.
    const QList<Row> rows{
        {"generic mention", QStringLiteral("any Random Character, please"),
         reply("known_character", "explicit_character", "Random Character"), known(PromptSubjectSelectionKind::random)},
        {"generic ending", QStringLiteral("雪の女性キャラクターを描いて"), reply("known_character", "explicit_character", "雪の女性キャラクター"),
         known(PromptSubjectSelectionKind::random)},
        {"mention is the franchise", QStringLiteral("someone from Moon-Lantern"),
         reply("known_character", "explicit_character", "Moon-Lantern", "moon lantern"),
         known(PromptSubjectSelectionKind::random, QStringLiteral("MOON_LANTERN"))},
        {"mention not in the prompt", QStringLiteral("a quiet harbor"), reply("known_character", "explicit_character", "Aiko"), blank},
        {"blank mention", QStringLiteral("Aiko"), reply("known_character", "explicit_character", "  "), blank},
        {"other case and full width", QStringLiteral("draw ＡＩＫＯ please"), reply("known_character", "explicit_character", "aiko"),
         known(PromptSubjectSelectionKind::explicit_)},
        {"diacritics", QStringLiteral("Zoë in the rain"), reply("known_character", "explicit_character", "ZOE"),
         known(PromptSubjectSelectionKind::explicit_)},
        {"default instruction", QStringLiteral("Aiko"), reply("known_character", "explicit_character", "Aiko", QStringLiteral(" Blue Harbor "),
                                                              QStringLiteral(" Aiko "), QStringLiteral("\n")),
         known(PromptSubjectSelectionKind::explicit_, QStringLiteral("BLUE_HARBOR"), QStringLiteral("AIKO"),
               QStringLiteral("Depict exactly Aiko from Blue Harbor, preserving the canonical recognizable character design."))},
        {"random franchise", QStringLiteral("anyone"), reply("known_character", "random_franchise", "nobody"),
         known(PromptSubjectSelectionKind::random)},
        {"names without ASCII", QStringLiteral("アイコ"), reply("known_character", "explicit_character", "アイコ", QStringLiteral("青い港"),
                                                                QStringLiteral("アイコ")),
         blank},
        {"original anime kind", QStringLiteral("Aiko"), reply("original_anime", "explicit_character", "Aiko"), blank},
        {"original anime selection", QStringLiteral("Aiko"), reply("known_character", "original_anime", "Aiko"), blank},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("POST", resolvePath, FakeResponse::json(row.reply));
        const auto identity = resolve(row.prompt);
        ASSERT_TRUE(identity.ok()) << identity.error().errorDescription().toStdString();
        EXPECT_EQ(identity.value(), row.expected);
    }
}

TEST_F(PromptSubjectResolverTest, RepliesThatDoNotHoldUp)
{
    QJsonObject missing = QJsonDocument::fromJson(reply("known_character", "explicit_character", "Aiko")).object();
    missing.remove("generation_identity_prompt");
    struct Row
    {
        const char *name;
        FakeResponse response;
        AppError::Kind kind;
    };
    // Malformed or unknown replies count as network errors. A 1,000,001-byte body and a redirect
    // to the same server under its localhost name are invalid responses, and a 500 is an API
    // error.
    const QList<Row> rows{
        {"missing key", FakeResponse::json(missing), AppError::Kind::network},
        {"unknown kind", FakeResponse::json(reply("villain", "explicit_character", "Aiko")), AppError::Kind::network},
        {"unknown selection", FakeResponse::json(reply("known_character", "chosen", "Aiko")), AppError::Kind::network},
        {"not an object", FakeResponse::json("[]"), AppError::Kind::network},
        {"not json", FakeResponse::json("{"), AppError::Kind::network},
        {"oversized", FakeResponse::filler(1'000'001, "application/json"), AppError::Kind::invalidResponse},
        {"redirect off the host", FakeResponse::redirect(server.localhostBaseUrl().resolved(QUrl(QStringLiteral("v1/subjects/resolve"))), 307),
         AppError::Kind::invalidResponse},
        {"server error", FakeResponse::bytes("<html/>", "text/html", 500), AppError::Kind::api},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("POST", resolvePath, row.response);
        const auto identity = resolve(QStringLiteral("Aiko"));
        EXPECT_EQ(kindOf(identity), row.kind);
        // The gate slot is given back after each failure too.
        EXPECT_EQ(gate.activeRequests(), 0);
    }
}

TEST_F(PromptSubjectResolverTest, ARejectedTokenIsRetriedOnceWithTheSameRequestID)
{
    const FakeResponse expired = FakeResponse::json(errorBody("authentication_expired", "old"), 401);
    // The first answer is an expired-token 401 and the second succeeds, so the success shows a
    // single retry.
    server.on("POST", resolvePath,
              FakeHttpsServer::sequence({expired, FakeResponse::json(reply("known_character", "explicit_character", "Aiko"))}));
    const auto identity = resolve(QStringLiteral("Aiko"));
    ASSERT_TRUE(identity.ok()) << identity.error().errorDescription().toStdString();
    QList<RecordedRequest> sent = server.requests("POST", resolvePath);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(1).header("X-Request-ID"), sent.at(0).header("X-Request-ID"));
    EXPECT_EQ(sent.at(1).header("Authorization"), QByteArray("Bearer id-2"));
    // The second token request names "id-1" as the token the server refused.
    EXPECT_EQ(tokens->idCalls.at(1).rejected, std::optional<QString>(QStringLiteral("id-1")));

    struct Row
    {
        const char *name;
        FakeResponse response;
        qsizetype sends;
    };
    // Only `authentication_expired` triggers a retry, and only once. Two expired answers give two
    // sends; another code or a 401 without an error envelope gives one.
    for (const Row &row : QList<Row>{{"second rejection", expired, 2},
                                     {"other code", FakeResponse::json(errorBody("forbidden", "no"), 401), 1},
                                     {"no envelope", FakeResponse::json("{}", 401), 1}}) {
        SCOPED_TRACE(row.name);
        // Clearing the records makes each row's send count start at zero.
        server.clearRecords();
        server.on("POST", resolvePath, row.response);
        const auto refused = resolve(QStringLiteral("Aiko"));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().httpStatus(), 401);
        EXPECT_EQ(server.requests().size(), row.sends);
    }
}

TEST_F(PromptSubjectResolverTest, RateLimitSlowsTheGateAndIsAnApiError)
{
    server.on("POST", resolvePath, FakeResponse::json(errorBody("rate_limited", "Limit 4 per minute, try again in 2s"), 429)
                                      .withHeader("Retry-After", "1"));
    const Clock::TimePoint before = clock.monotonicNow();
    const auto limited = resolve(QStringLiteral("Aiko"));
    ASSERT_FALSE(limited.ok());
    EXPECT_EQ(limited.error().kind(), AppError::Kind::api);
    EXPECT_EQ(limited.error().httpStatus(), 429);
    EXPECT_EQ(limited.error().serviceCode(), QStringLiteral("rate_limited"));
    // A 429 raises the gate's spacing to 15.5 s and pushes the next allowed request at least that
    // far past the moment before the call.
    EXPECT_DOUBLE_EQ(gate.adaptiveRequestSpacing(), 15.5);
    EXPECT_GE(gate.nextAllowedRequest(), before + 15500ms);
}

TEST_F(PromptSubjectResolverTest, CancelledWhileWaitingForTheGateSendsNothing)
{
    // With a limit of one and the only slot held here, the resolver has to queue at the gate.
    gate.updateLimit(1);
    const auto held = awaitResult(gate.acquire(1));
    ASSERT_TRUE(held.has_value());
    const CancelToken cancel = CancelToken::create();
    auto task = resolver().resolve(QStringLiteral("Aiko"), cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.waiterCount() == 1; }));
    cancel.cancel();
    const auto identity = awaitResult(std::move(task));
    // A cancel while queued is reported as a network error. The active count stays at the one slot
    // held here, and no request is sent.
    EXPECT_EQ(kindOf(identity), AppError::Kind::network);
    EXPECT_EQ(gate.activeRequests(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
    gate.release(*held);
}

TEST(GenericCharacterMention, Table)
{
    struct Row
    {
        const char *mention;
        const char *franchise;
        bool generic;
    };
    // Empty and punctuation-only mentions, role words such as "heroine", and a mention that
    // matches the franchise are generic. A name, or "superhero", is not.
    const QList<Row> rows{
        {"", "", true},
        {"--", "x", true},
        {"Random Character", "", true},
        {"heroine", "", true},
        {"雪の女性キャラクター", "", true},
        {"게임 캐릭터", "", true},
        {"Moon-Lantern", "moon lantern", true},
        {"Aiko", "Blue Harbor", false},
        {"superhero", "", false},
        {"Aiko", "", false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(PromptSubjectResolver::isGenericCharacterMention(QString::fromUtf8(row.mention), QString::fromUtf8(row.franchise)),
                  row.generic)
            << row.mention;
    }
}
