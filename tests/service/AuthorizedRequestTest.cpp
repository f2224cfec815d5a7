/*
 * Sends image generation requests through the service client over an in-memory transport, with a
 * scripted session for identity and attestation tokens and a request coordinator on a virtual
 * clock. Each test scripts the transport's answers, runs a generation and checks what was sent,
 * how many times, and the result and coordinator state afterwards. The fixture counts request
 * starts through the options' callback, and tests check that the coordinator ends with no active
 * requests, so a failure path that kept its permit would show. Cases cover headers and body, token
 * retries, rate limiting, admission and cancellation, refusals before sending, and answers that
 * fail the checks.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/VirtualClock.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/ImageAnswer.h"
#include "support/service/InMemoryHttpTransport.h"
#include "service/LumerantServiceClient.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

// The client is built on this address; answers from another host or over plain HTTP are refused in
// the checks test.
const QUrl base(QStringLiteral("https://127.0.0.1/api"));

// Every JSON answer claims to come from the generation endpoint under the base address; extra
// headers are appended after those the transport helper sets.
HttpResult json(int status, const QByteArray &body, HttpHeaders extra = {})
{
    HttpResponse response = InMemoryHttpTransport::jsonResponse(QUrl(QStringLiteral("https://127.0.0.1/api/v1/images/generations")),
                                                                status, body);
    response.headers.append(extra);
    return response;
}

// Answers the given results in turn, repeating the last.
InMemoryHttpTransport::Handler sequence(QList<HttpResult> answers)
{
    // Held by shared pointer so every copy of the handler consumes one list; the list must hold at
    // least one answer.
    auto remaining = std::make_shared<QList<HttpResult>>(std::move(answers));
    return [remaining](const HttpRequest &) -> std::optional<HttpResult> {
        if (remaining->size() > 1)
            return remaining->takeFirst();
        return remaining->first();
    };
}

class AuthorizedRequestTest : public ::testing::Test
{
protected:
    // A new client on each call picks up the current transport, which the authentication test
    // swaps per row; the default consent check always agrees.
    LumerantServiceClient client(std::function<bool()> consent = [] { return true; })
    {
        return LumerantServiceClient(base, transport, session.get(), &gate, std::move(consent));
    }

    Result<QByteArray, ServiceError> generate(QString prompt = QStringLiteral("a red chair"), ImageRequestOptions options = {},
                                              CancelToken cancel = {})
    {
        // Replaces any callback in the given options, counting each start and allowing it, so
        // started counts requests that reached the point of sending.
        options.onRequestStarted = [this] {
            ++started;
            return true;
        };
        return awaitResult(client().generate(std::move(prompt), std::move(options), std::move(cancel)));
    }

    // Records a test failure on success and then returns api, a kind no caller here expects, so
    // the row fails as well.
    static AppError::Kind kindOf(const Result<QByteArray, ServiceError> &result)
    {
        EXPECT_FALSE(result.ok());
        return result.ok() ? AppError::Kind::api : result.error().asAppError().kind();
    }

    VirtualClock clock;
    GenerationRequestCoordinator gate{clock};
    std::shared_ptr<TokenScript> tokens = std::make_shared<TokenScript>();
    std::unique_ptr<LumerantServiceSession> session = makeScriptedSession(tokens);
    std::shared_ptr<InMemoryHttpTransport> transport = std::make_shared<InMemoryHttpTransport>();
    QByteArray png = encodedImage({32, 32}, "png");
    int started = 0;
};

} // namespace

// Every row must produce one POST with bearer, attestation, version, job and request ID headers,
// and a body whose size, compression and model follow the options.
TEST_F(AuthorizedRequestTest, GenerationRequestCarriesHeadersAndBody)
{
    struct Row
    {
        const char *name;
        ImageOutputFormat format;
        ImageOutputQuality quality;
        AspectRatioOption ratio;
        std::optional<QString> model;
        std::optional<int> compression;
        QString size;
    };
    // JPEG at high quality sends compression 100 and at low 80, PNG sends none; square and
    // original map to 1024x1024 and nine-sixteen to 1024x1536; a blank model is left out of the
    // body.
    const QList<Row> rows{
        {"jpeg high, blank model", ImageOutputFormat::jpeg, ImageOutputQuality::high, AspectRatioOption::square, QStringLiteral("  "), 100, "1024x1024"},
        {"jpeg low", ImageOutputFormat::jpeg, ImageOutputQuality::low, AspectRatioOption::nineSixteen, std::nullopt, 80, "1024x1536"},
        {"png with model", ImageOutputFormat::png, ImageOutputQuality::medium, AspectRatioOption::original, QStringLiteral("gpt-image-2"), std::nullopt, "1024x1024"},
    };
    // The single answer repeats for all three rows.
    transport->setHandler(sequence({json(200, imageAnswerBody(png))}));
    const QUuid job = QUuid::createUuid();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ImageRequestOptions options;
        options.outputFormat = row.format;
        options.quality = row.quality;
        options.ratio = row.ratio;
        options.model = row.model;
        // Every row names the same provider, so the body must carry it each time.
        options.provider = ImageProvider::grok;
        options.imageJobID = job;
        // The prompt has whitespace around it, and the body must keep it exactly as given.
        const auto result = generate(QStringLiteral("  a red chair\n"), options);
        ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
        const HttpRequest &sent = transport->requests().last();
        EXPECT_EQ(sent.method, QByteArray("POST"));
        EXPECT_EQ(sent.url, QUrl(QStringLiteral("https://127.0.0.1/api/v1/images/generations")));
        EXPECT_EQ(headerValue(sent.headers, "Content-Type"), QByteArray("application/json"));
        // The bearer token is numbered by the script's identity calls so far, so each row checks
        // it used the latest one.
        EXPECT_EQ(headerValue(sent.headers, "Authorization"), QStringLiteral("Bearer id-%1").arg(tokens->idCalls.size()).toUtf8());
        EXPECT_TRUE(headerValue(sent.headers, "X-Firebase-AppCheck").has_value());
        EXPECT_TRUE(headerValue(sent.headers, "X-KOVRA-Client-Version").has_value());
        EXPECT_EQ(headerValue(sent.headers, "X-Image-Job-ID"), job.toString(QUuid::WithoutBraces).toLatin1());
        const QByteArray requestID = headerValue(sent.headers, "X-Request-ID").value_or(QByteArray());
        // The request ID must be a lowercase UUID.
        EXPECT_EQ(requestID, requestID.toLower());
        EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(requestID)).isNull());

        const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
        EXPECT_EQ(body.value("prompt").toString(), QStringLiteral("  a red chair\n"));
        EXPECT_EQ(body.value("n").toInt(), 1);
        EXPECT_EQ(body.value("quality").toString(), rawValue(row.quality));
        EXPECT_EQ(body.value("size").toString(), row.size);
        EXPECT_EQ(body.value("output_format").toString(), rawValue(row.format));
        EXPECT_EQ(body.value("provider").toString(), QStringLiteral("grok"));
        EXPECT_EQ(body.contains("output_compression"), row.compression.has_value());
        if (row.compression) {
            EXPECT_EQ(body.value("output_compression").toInt(), *row.compression);
        }
        // Only the named model appears; the blank one is dropped.
        EXPECT_EQ(body.contains("model"), row.model == QStringLiteral("gpt-image-2"));
    }
    // Every request has its own ID.
    EXPECT_NE(headerValue(transport->requests().at(0).headers, "X-Request-ID"),
              headerValue(transport->requests().at(1).headers, "X-Request-ID"));
    // One start per row, and no permit left held.
    EXPECT_EQ(started, 3);
    EXPECT_EQ(gate.activeRequests(), 0);
}

// An expired-authentication 401 is retried once: the retry asks for a forced identity refresh
// naming the rejected token and a forced attestation, so its headers carry id-2 and attest-2.
TEST_F(AuthorizedRequestTest, ARejectedIdTokenIsRetriedOnceWithFreshTokens)
{
    transport->setHandler(sequence({json(401, errorBody("authentication_expired", "expired")), json(200, imageAnswerBody(png))}));
    const auto result = generate();
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(transport->requests().size(), 2);
    EXPECT_EQ(headerValue(transport->requests().at(0).headers, "Authorization"), QByteArray("Bearer id-1"));
    EXPECT_EQ(headerValue(transport->requests().at(1).headers, "Authorization"), QByteArray("Bearer id-2"));
    EXPECT_EQ(headerValue(transport->requests().at(1).headers, "X-Firebase-AppCheck"), QByteArray("attest-2"));
    ASSERT_EQ(tokens->idCalls.size(), 2);
    EXPECT_TRUE(tokens->idCalls.at(1).forceRefresh);
    EXPECT_EQ(tokens->idCalls.at(1).rejected, QStringLiteral("id-1"));
    EXPECT_EQ(tokens->attestationCalls, (QList<bool>{false, true}));
    EXPECT_EQ(started, 2);
    EXPECT_EQ(gate.activeRequests(), 0);
}

// invalid_authentication gets one retry and then fails; any other code fails at once, and a 401
// without an error envelope reports the code unknown. All surface as api errors with status 401.
TEST_F(AuthorizedRequestTest, AuthenticationFailuresThatAreNotRetried)
{
    struct Row
    {
        const char *name;
        QList<HttpResult> answers;
        int expectedRequests;
        QString code;
    };
    const QList<Row> rows{
        {"second 401", {json(401, errorBody("invalid_authentication", "no"))}, 2, "invalid_authentication"},
        {"other code", {json(401, errorBody("account_disabled", "no"))}, 1, "account_disabled"},
        {"no envelope", {json(401, "{}")}, 1, "unknown"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh transport per row keeps request counts apart; client() picks it up since it
        // reads the member each time.
        auto fresh = std::make_shared<InMemoryHttpTransport>(sequence(row.answers));
        transport = fresh;
        const auto result = generate();
        ASSERT_FALSE(result.ok());
        const AppError error = result.error().asAppError();
        EXPECT_EQ(error.kind(), AppError::Kind::api);
        EXPECT_EQ(error.httpStatus(), 401);
        EXPECT_EQ(error.serviceCode(), row.code);
        EXPECT_EQ(fresh->requests().size(), row.expectedRequests);
    }
}

// The Retry-After header sets the delay, 10 s, not the 20 s in the message; the coordinator then
// holds a spacing of 12.5 s and bars new requests until between 10.5 and 11.5 s from now.
TEST_F(AuthorizedRequestTest, RateLimitsAndSuccessesFeedTheGate)
{
    transport->setHandler(sequence({json(429, errorBody("rate_limited", "Limit 5 per minute, try again in 20s"), {{"Retry-After", "10"}}),
                                    json(200, imageAnswerBody(png))}));
    const Clock::TimePoint before = clock.monotonicNow();
    const auto limited = generate();
    ASSERT_FALSE(limited.ok());
    const AppError error = limited.error().asAppError();
    EXPECT_EQ(error.kind(), AppError::Kind::rateLimited);
    EXPECT_DOUBLE_EQ(error.delaySeconds(), 10);
    EXPECT_EQ(gate.activeRequests(), 0);
    EXPECT_DOUBLE_EQ(gate.adaptiveRequestSpacing(), 12.5);
    EXPECT_GE(gate.nextAllowedRequest(), before + 10500ms);
    EXPECT_LE(gate.nextAllowedRequest(), before + 11500ms);

    // The next request waits for the back-off, then its success shrinks the spacing.
    auto task = client().generate(QStringLiteral("again"), {});
    // After events run, the queued request has still not been sent, since the clock has not moved.
    QCoreApplication::processEvents();
    EXPECT_EQ(transport->requests().size(), 1);
    // 12 s covers the back-off, so the waiting request goes out.
    clock.advance(12s);
    const auto succeeded = awaitResult(std::move(task));
    EXPECT_TRUE(succeeded.ok());
    EXPECT_EQ(transport->requests().size(), 2);
    // A success scales the spacing by 0.82 and takes off 0.05: 12.5 × 0.82 = 10.25, less 0.05
    // gives 10.2.
    EXPECT_NEAR(gate.adaptiveRequestSpacing(), 12.5 * 0.82 - 0.05, 1e-9);
}

// With a limit of one and the only permit taken here, the client's request waits in the
// coordinator; cancelling it there fails as a network error, removes the waiter, sends nothing and
// leaves the held permit alone.
TEST_F(AuthorizedRequestTest, CancellingWhileWaitingForAdmissionSendsNothing)
{
    transport->setHandler(sequence({json(200, imageAnswerBody(png))}));
    gate.updateLimit(1);
    const std::optional<QUuid> held = awaitResult(gate.acquire(1));
    ASSERT_TRUE(held.has_value());

    const CancelToken cancel = CancelToken::create();
    auto task = client().generate(QStringLiteral("queued"), {}, cancel);
    QCoreApplication::processEvents();
    EXPECT_EQ(gate.waiterCount(), 1);
    cancel.cancel();
    const auto result = awaitResult(std::move(task));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().asAppError().kind(), AppError::Kind::network);
    EXPECT_TRUE(transport->requests().isEmpty());
    EXPECT_EQ(gate.waiterCount(), 0);
    EXPECT_EQ(gate.activeRequests(), 1);
    gate.release(*held);
    EXPECT_EQ(gate.activeRequests(), 0);
}

// A start callback that returns false stops the request before sending and gives back its permit,
// so the next request under a limit of one goes straight through.
TEST_F(AuthorizedRequestTest, ARequestHeldBackAtItsStartSendsNothingAndGivesItsPermitBack)
{
    transport->setHandler(sequence({json(200, imageAnswerBody(png))}));
    gate.updateLimit(1);
    ImageRequestOptions options;
    int asked = 0;
    options.onRequestStarted = [&asked] {
        ++asked;
        return false;
    };
    const auto result = awaitResult(client().generate(QStringLiteral("held back"), options));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(transport->requests().isEmpty());
    EXPECT_EQ(gate.activeRequests(), 0);
    // The slot is free for the next caller at once.
    EXPECT_TRUE(awaitResult(client().generate(QStringLiteral("next"), {})).ok());
    EXPECT_EQ(transport->requests().size(), 1);
}

// Missing consent, a whitespace-only prompt, a prompt of 12,001 characters and a session without
// an identity provider all fail before the start callback runs, so nothing reaches the transport.
TEST_F(AuthorizedRequestTest, RefusedBeforeAnythingIsSent)
{
    const auto noConsent = awaitResult(client([] { return false; }).generate(QStringLiteral("x"), {}));
    EXPECT_EQ(kindOf(noConsent), AppError::Kind::dataConsentRequired);
    EXPECT_EQ(kindOf(generate(QStringLiteral(" \n "))), AppError::Kind::invalidResponse);
    EXPECT_EQ(kindOf(generate(QString(12'001, u'x'))), AppError::Kind::invalidResponse);
    session->setIdTokenProvider({});
    EXPECT_EQ(kindOf(generate()), AppError::Kind::signInRequired);
    EXPECT_TRUE(transport->requests().isEmpty());
    EXPECT_EQ(started, 0);
}

// A success the client cannot use was still answered, and so charged: only such a failure says so.
TEST_F(AuthorizedRequestTest, AnswersThatFailTheChecks)
{
    // Typed as HTML despite the helper's JSON defaults; the 500 copy shows the type is refused as
    // invalid rather than reported as a server error.
    HttpResponse html = InMemoryHttpTransport::jsonResponse(base, 200, "<html></html>");
    html.headers = {{"Content-Type", "text/html"}};
    HttpResponse htmlError = html;
    htmlError.status = 500;
    // The same valid body, but from another host or over plain HTTP, and both are refused as
    // invalid.
    HttpResponse offHost = InMemoryHttpTransport::jsonResponse(QUrl(QStringLiteral("https://other.example/v1")), 200, imageAnswerBody(png));
    HttpResponse plainHttp = InMemoryHttpTransport::jsonResponse(QUrl(QStringLiteral("http://127.0.0.1/v1")), 200, imageAnswerBody(png));
    struct Row
    {
        const char *name;
        HttpResult answer;
        AppError::Kind kind;
        // True only for 200 JSON answers whose content fails, the ones the comment above says were
        // charged.
        bool answered = false;
    };
    const QList<Row> rows{
        {"html", html, AppError::Kind::invalidResponse},
        {"html error", htmlError, AppError::Kind::invalidResponse},
        {"off host", offHost, AppError::Kind::invalidResponse},
        {"plain http", plainHttp, AppError::Kind::invalidResponse},
        {"server error", json(503, errorBody("unavailable", "down")), AppError::Kind::api},
        {"not json but typed so", json(200, "not json"), AppError::Kind::invalidResponse, true},
        {"no image text", json(200, R"({"data":[{"b64_json":7}]})"), AppError::Kind::invalidResponse, true},
        {"bad base64", json(200, R"({"data":[{"b64_json":"@@@@"}]})"), AppError::Kind::invalidResponse, true},
        {"transport failure", HttpError{HttpError::Kind::transport, QStringLiteral("Connection refused")}, AppError::Kind::network},
        {"timeout", HttpError{HttpError::Kind::timedOut, {}}, AppError::Kind::network},
        {"too large", HttpError{HttpError::Kind::bodyTooLarge, {}}, AppError::Kind::responseTooLarge},
        {"redirect refused", HttpError{HttpError::Kind::redirectRefused, {}}, AppError::Kind::invalidResponse},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        transport->setHandler(sequence({row.answer}));
        const Result<QByteArray, ServiceError> result = generate();
        EXPECT_EQ(kindOf(result), row.kind);
        EXPECT_EQ(!result.ok() && result.error().wasAnswered(), row.answered);
        EXPECT_EQ(gate.activeRequests(), 0);
    }
    // None of these failures moves the adaptive spacing from zero.
    EXPECT_EQ(gate.adaptiveRequestSpacing(), 0);
}

// Answers the client hands over as sent, since it takes the image out unread: their conversion
// refuses them.
TEST_F(AuthorizedRequestTest, ImagesTheConversionRefuses)
{
    // Each image must come back from generation byte for byte and then fail conversion: bytes that
    // are no image, a progressive grey JPEG of 201 scans, and a 64×64 JPEG with its last 300 bytes
    // cut off.
    const QList<std::pair<const char *, QByteArray>> images{
        {"no image inside", "not an image"},
        {"more scans than encoders write", progressiveGreyJpeg({16, 16}, 201)},
        {"a photo whose data end early", encodedImage({64, 64}, "jpeg").chopped(300)},
    };
    for (const auto &[name, image] : images) {
        SCOPED_TRACE(name);
        transport->setHandler(sequence({json(200, imageAnswerBody(image))}));
        const Result<QByteArray, ServiceError> result = generate();
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.value(), image);
        const auto converted = ImageAnswer::convertedImage(result.value(), AspectRatioOption::original, ImageOutputFormat::jpeg,
                                                           ImageOutputQuality::high);
        EXPECT_EQ(kindOf(converted), AppError::Kind::invalidResponse);
        EXPECT_EQ(gate.activeRequests(), 0);
    }
}
