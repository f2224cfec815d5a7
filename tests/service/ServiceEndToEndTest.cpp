/*
 * Runs LumerantServiceClient end to end through NetworkHttpTransport over TLS against a
 * FakeHttpsServer, with a VirtualClock, a GenerationRequestCoordinator gate and a scripted session
 * whose tokens change on each fetch (id-1, then id-2). Each test registers answers on the server
 * by method and path, runs a generation or edit to completion with awaitResult, then checks the
 * AppError kind, the requests the server recorded, any multipart body files left behind, and the
 * gate's count of active requests. client() builds a new client for every call, but the transport,
 * gate and session are shared, so rate-limit state carries from one call to the next within a
 * test. TearDown clears the transport's connection cache before it stops the server.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/VirtualClock.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/ImageAnswer.h"
#include "service/LumerantServiceClient.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

// Paths on the fake backend, also used to look up what the server recorded.
const QString generations = QStringLiteral("/v1/images/generations");
const QString edits = QStringLiteral("/v1/images/edits");

// The client against the fake backend over TLS on 127.0.0.1, trusting only the test authority.
class ServiceEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Failing here ends the test before any request is made, since there is no server to talk
        // to.
        ASSERT_TRUE(server.isRunning());
        ASSERT_TRUE(folder.isValid());
        // The default image answer is a 1024x1536 PNG; the conversion test crops it to 9:16.
        answer = encodedImage({1024, 1536}, "png");
    }

    void TearDown() override
    {
        transport->clearConnectionCache();
        server.stop();
    }

    LumerantServiceClient client()
    {
        // The consent callback always answers true, so consent never stops a request in these
        // tests.
        return LumerantServiceClient(server.baseUrl(), transport, session.get(), &gate, [] { return true; });
    }

    Result<QByteArray, ServiceError> generate(ImageRequestOptions options = {}, CancelToken cancel = {})
    {
        // awaitResult runs the coroutine to completion and returns its Result.
        return awaitResult(client().generate(QStringLiteral("a lamp"), std::move(options), std::move(cancel)));
    }

    QString file(const QString &name, const QByteArray &bytes)
    {
        // Files are written inside the temporary folder, so they go away with it; a failed write
        // is reported but does not stop the test.
        const QString path = folder.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }

    // nullopt means success; otherwise the ServiceError is turned into its AppError kind.
    static std::optional<AppError::Kind> kindOf(const Result<QByteArray, ServiceError> &result)
    {
        if (result.ok())
            return std::nullopt;
        return result.error().asAppError().kind();
    }

    FakeHttpsServer server;
    QTemporaryDir folder;
    VirtualClock clock;
    // The gate runs on the virtual clock, so its spacing and the transport's time limits move only
    // when clock.advance is called.
    GenerationRequestCoordinator gate{clock};
    std::shared_ptr<TokenScript> tokens = std::make_shared<TokenScript>();
    std::unique_ptr<LumerantServiceSession> session = makeScriptedSession(tokens);
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
    QByteArray answer;
};

} // namespace

TEST_F(ServiceEndToEndTest, GenerationOverTls)
{
    server.on("POST", generations, FakeResponse::json(imageAnswerBody(answer)));
    ImageRequestOptions options;
    options.ratio = AspectRatioOption::nineSixteen;
    options.outputFormat = ImageOutputFormat::png;
    options.imageJobID = QUuid::createUuid();
    const auto result = generate(options);
    ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
    // The image as sent; the cut to the ratio asked for is the conversion's.
    EXPECT_EQ(result.value(), answer);
    // The bytes come back as sent; the conversion cuts 1024x1536 to 9:16, that is 1536 × 0.5625 =
    // 864 wide.
    const auto converted = ImageAnswer::convertedImage(result.value(), options.ratio, options.outputFormat, options.quality);
    ASSERT_TRUE(converted.ok());
    EXPECT_EQ(decodedImage(converted.value()).size(), QSize(864, 1536));

    const QList<RecordedRequest> sent = server.requests("POST", generations);
    ASSERT_EQ(sent.size(), 1);
    // The first token fetch gives id-1 and attest-1; the request must also carry a client version
    // header and no cookies.
    EXPECT_EQ(sent.first().header("Authorization"), QByteArray("Bearer id-1"));
    EXPECT_EQ(sent.first().header("X-Firebase-AppCheck"), QByteArray("attest-1"));
    EXPECT_FALSE(sent.first().header("X-KOVRA-Client-Version").isEmpty());
    EXPECT_EQ(sent.first().header("X-Image-Job-ID"), options.imageJobID->toString(QUuid::WithoutBraces).toLatin1());
    EXPECT_FALSE(sent.first().hasHeader("Cookie"));
    // The portrait ratio goes out as the 1024x1536 size.
    EXPECT_EQ(sent.first().json().value("size").toString(), QStringLiteral("1024x1536"));
    // After a success the gate counts no active requests.
    EXPECT_EQ(gate.activeRequests(), 0);
}

TEST_F(ServiceEndToEndTest, EditOverTlsStreamsTheBodyAndRemovesIt)
{
    const QByteArray source = encodedImage({40, 30}, "jpeg");
    const QByteArray reference = encodedImage({20, 20}, "png");
    server.on("POST", edits, FakeResponse::json(imageAnswerBody(answer)));
    ImageRequestOptions options;
    options.ratio = AspectRatioOption::original;
    const auto result = awaitResult(client().edit(file("s.jpg", source), {file("r.png", reference)}, QStringLiteral("swap"), false, options));
    ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
    EXPECT_EQ(result.value(), answer);
    // The multipart body file streamed to the server is removed once the edit succeeds.
    EXPECT_TRUE(leftoverMultipartFiles().isEmpty());

    const QList<RecordedRequest> sent = server.requests("POST", edits);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().header("Authorization"), QByteArray("Bearer id-1"));
    EXPECT_EQ(sent.first().part("prompt").content, QByteArray("swap"));
    EXPECT_EQ(sent.first().part("size").content, QByteArray("auto"));
    QList<QByteArray> order;
    QList<RecordedPart> images;
    for (const RecordedPart &part : sent.first().parts) {
        order.append(part.name);
        if (part.name == "image[]")
            images.append(part);
    }
    // The part order is fixed: text fields first, then the primary image, then the references.
    EXPECT_EQ(order, (QList<QByteArray>{"prompt", "n", "quality", "output_format", "output_compression", "size", "provider", "image[]",
                                        "image[]"}));
    ASSERT_EQ(images.size(), 2);
    // Upload names are fixed ones built from role and index, not the local names s.jpg and r.png,
    // and the content type follows the image format.
    EXPECT_EQ(images.at(0).fileName, QByteArray("primary_product_source.jpg"));
    EXPECT_EQ(images.at(0).contentType, QByteArray("image/jpeg"));
    EXPECT_EQ(images.at(0).content, source);
    EXPECT_EQ(images.at(1).fileName, QByteArray("auxiliary_reference_1.png"));
    EXPECT_EQ(images.at(1).content, reference);
}

TEST_F(ServiceEndToEndTest, EditBodyIsRemovedOnFailureAndCancel)
{
    const QString source = file("s.png", encodedImage({16, 16}, "png"));
    server.on("POST", edits, FakeResponse::json(errorBody("bad_request", "no"), 400));
    // An api failure must still remove the body file.
    const auto failed = awaitResult(client().edit(source, {}, QStringLiteral("x"), false, {}));
    EXPECT_EQ(kindOf(failed), AppError::Kind::api);
    EXPECT_TRUE(leftoverMultipartFiles().isEmpty());

    // A held response keeps the request in flight until releaseHeldResponses, so the cancel below
    // arrives mid-request.
    server.on("POST", edits, FakeResponse::json(imageAnswerBody(answer)).heldUntilReleased());
    const CancelToken cancel = CancelToken::create();
    auto task = client().edit(source, {}, QStringLiteral("x"), false, {}, cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 1; }));
    // While the request is in flight, exactly one body file exists on disk.
    EXPECT_EQ(leftoverMultipartFiles().size(), 1);
    cancel.cancel();
    const auto cancelled = awaitResult(std::move(task));
    // A cancelled request is reported with the network kind, and its body file is still removed.
    EXPECT_EQ(kindOf(cancelled), AppError::Kind::network);
    EXPECT_TRUE(leftoverMultipartFiles().isEmpty());
    EXPECT_EQ(gate.activeRequests(), 0);
    // Releasing the held response lets the server finish it before TearDown stops the server.
    server.releaseHeldResponses();
}

TEST_F(ServiceEndToEndTest, RejectedTokenIsRetriedWithFreshTokensOverTls)
{
    // A bearer challenge, as such backends send with a 401, must not make the HTTP stack swallow
    // the answer or retry on its own.
    const FakeResponse rejected =
        FakeResponse::json(errorBody("authentication_required", "who?"), 401).withHeader("WWW-Authenticate", "Bearer realm=\"api\"");
    // The first answer is a 401 with a bearer challenge and the second a success, so exactly one
    // retry is expected.
    server.on("POST", generations, FakeHttpsServer::sequence({rejected, FakeResponse::json(imageAnswerBody(answer))}));
    const auto result = generate();
    ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
    const QList<RecordedRequest> sent = server.requests("POST", generations);
    ASSERT_EQ(sent.size(), 2);
    // The retry carries tokens from a second fetch of the session.
    EXPECT_EQ(sent.at(1).header("Authorization"), QByteArray("Bearer id-2"));
    EXPECT_EQ(sent.at(1).header("X-Firebase-AppCheck"), QByteArray("attest-2"));
    // The retry is the same request with new tokens, not a new request.
    EXPECT_NE(sent.at(0).header("X-Request-ID"), QByteArray());
    EXPECT_EQ(sent.at(1).header("X-Request-ID"), sent.at(0).header("X-Request-ID"));
}

TEST_F(ServiceEndToEndTest, RateLimitOverTlsSlowsTheGate)
{
    server.on("POST", generations, FakeResponse::json(errorBody("rate_limited", "Limit 10, try again in 4s"), 429));
    const Clock::TimePoint before = clock.monotonicNow();
    const auto result = generate();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().asAppError().kind(), AppError::Kind::rateLimited);
    // With no header, the 4 seconds come from "try again in 4s" in the message.
    EXPECT_DOUBLE_EQ(result.error().asAppError().delaySeconds(), 4);
    EXPECT_DOUBLE_EQ(gate.adaptiveRequestSpacing(), 6.5);
    // The gate's next allowed time must fall within a one-second window read against the clock
    // before the call.
    EXPECT_GE(gate.nextAllowedRequest(), before + 4500ms);
    EXPECT_LE(gate.nextAllowedRequest(), before + 5500ms);

    // A "Retry-After" header read off the wire wins over the message.
    clock.advance(6s);
    server.on("POST", generations,
              FakeResponse::json(errorBody("rate_limited", "try again in 4s"), 429).withHeader("Retry-After", "9"));
    const Clock::TimePoint again = clock.monotonicNow();
    const auto limited = generate();
    ASSERT_FALSE(limited.ok());
    EXPECT_DOUBLE_EQ(limited.error().asAppError().delaySeconds(), 9);
    // The header's 9 seconds, not the message's 4, now set the gate's next allowed time.
    EXPECT_GE(gate.nextAllowedRequest(), again + 9500ms);
}

TEST_F(ServiceEndToEndTest, EditUploadProblemsSendNothingAndLeaveNoBody)
{
    const QByteArray png = encodedImage({16, 16}, "png");
    const QString link = folder.filePath("link.png");
    ASSERT_TRUE(QFile::link(file("target.png", png), link));
    // One byte over 25,000,000 in total, so this single file is too large.
    const QString big = file("big.png", png + QByteArray(25'000'001 - png.size(), '\0'));
    // Each copy alone is smaller than the file above, but the row that sends it twice must still
    // be refused as too large.
    const QString twenty = file("twenty.png", png + QByteArray(20'000'000, '\0'));
    const QString pipe = folder.filePath("pipe.png");
    // A named pipe with no writer; the client must refuse it as an invalid image instead of
    // waiting on a read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    server.on("POST", edits, FakeResponse::json(imageAnswerBody(answer)));
    struct Row
    {
        const char *name;
        QString image;
        QStringList references;
        std::optional<AppError::Kind> kind; // none: the file system's own error
    };
    const QList<Row> rows{
        {"missing file", folder.filePath("gone.png"), {}, std::nullopt},
        {"symbolic link", link, {}, AppError::Kind::invalidImage},
        {"a pipe that no one writes to", pipe, {}, AppError::Kind::invalidImage},
        {"one image too large", big, {}, AppError::Kind::imageTooLarge},
        {"all images too large", twenty, {twenty}, AppError::Kind::imageTooLarge},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = awaitResult(client().edit(row.image, row.references, QStringLiteral("x"), false, {}));
        ASSERT_FALSE(result.ok());
        // appErrorKind gives nullopt for the file system's own error, which the missing-file row
        // expects.
        EXPECT_EQ(appErrorKind(result.error()), row.kind);
        EXPECT_TRUE(leftoverMultipartFiles().isEmpty());
        EXPECT_EQ(gate.activeRequests(), 0);
    }
    // No row reached the server or fetched an ID token, so every upload check runs before sending
    // and before authentication.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(tokens->idCalls.isEmpty());
}

TEST_F(ServiceEndToEndTest, EveryAnswerCheckEndsInAnAppError)
{
    const QString b64 = QString::fromLatin1(answer.toBase64());
    struct Row
    {
        const char *name;
        FakeResponse response;
        AppError::Kind kind;
        // The client hands the image over as sent; its conversion refuses it.
        bool refusedByConversion = false;
    };
    const QList<Row> rows{
        {"html", FakeResponse::bytes("<html>hi</html>", "text/html"), AppError::Kind::invalidResponse},
        {"html error", FakeResponse::bytes("<html>oops</html>", "text/html", 502), AppError::Kind::invalidResponse},
        {"no media type", FakeResponse::bytes(imageAnswerBody(answer), ""), AppError::Kind::invalidResponse},
        {"oversized", FakeResponse::filler(40'000'001, "application/json"), AppError::Kind::responseTooLarge},
        // (Typed so that the fake server does not compress it: Qt refuses extreme compression ratios.)
        {"oversized without length", FakeResponse::filler(40'000'001, "application/octet-stream").withChunkedEncoding(),
         AppError::Kind::responseTooLarge},
        {"truncated", FakeResponse::json(imageAnswerBody(answer)).truncatedAfter(100), AppError::Kind::network},
        {"not json", FakeResponse::json(QByteArray("{\"data\":")), AppError::Kind::invalidResponse},
        {"a page served as json", FakeResponse::json("<!doctype html><html><body>Sign in</body></html>"), AppError::Kind::invalidResponse},
        {"wrongly typed", FakeResponse::json(R"({"data":[{"b64_json":7}]})"), AppError::Kind::invalidResponse},
        {"two images", FakeResponse::json(imageAnswerBody(answer, 2)), AppError::Kind::invalidResponse},
        {"bad base64", FakeResponse::json(QByteArray(R"({"data":[{"b64_json":")") + b64.left(50).toLatin1() + "!!\"}]}"), AppError::Kind::invalidResponse},
        {"not an image", FakeResponse::json(imageAnswerBody("GIF89a but not really")), AppError::Kind::invalidResponse, true},
        {"server error", FakeResponse::json(errorBody("internal", "boom"), 500), AppError::Kind::api},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("POST", generations, row.response);
        const auto result = generate();
        // The gate must be released whatever the outcome of each row.
        EXPECT_EQ(gate.activeRequests(), 0);
        if (row.refusedByConversion) {
            ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
            EXPECT_EQ(kindOf(ImageAnswer::convertedImage(result.value(), AspectRatioOption::original, ImageOutputFormat::png,
                                                         ImageOutputQuality::high)),
                      row.kind);
            continue;
        }
        EXPECT_EQ(kindOf(result), row.kind) << (result.ok() ? std::string() : result.error().localizedDescription().toStdString());
    }
}

TEST_F(ServiceEndToEndTest, RedirectsOfAGenerationAreNeverFollowed)
{
    // Followed, a POST would go on as a GET without its body, or send the body a second time.
    FakeHttpsServer otherPort;
    // Handlers wait at every redirect target, so any followed redirect would show up in the
    // recorded requests.
    server.on("GET", QStringLiteral("/v1/moved"), FakeResponse::json(imageAnswerBody(encodedImage({64, 64}, "png"))));
    server.on("POST", QStringLiteral("/v1/moved"), FakeResponse::json(imageAnswerBody(answer)));
    otherPort.on("GET", generations, FakeResponse::json(imageAnswerBody(answer)));
    otherPort.on("POST", generations, FakeResponse::json(imageAnswerBody(answer)));
    // Targets cover another path on the same server, another port, the localhost name for the same
    // server, and plain http, with both 30x codes that rewrite a POST and codes that keep it.
    const QList<std::pair<QUrl, int>> targets{
        {server.url("v1/moved"), 303},
        {server.url("v1/moved"), 307},
        {otherPort.url(generations), 302},
        {otherPort.url(generations), 307},
        {server.localhostBaseUrl().resolved(QUrl(QStringLiteral("v1/moved"))), 307},
        {QUrl(QStringLiteral("http://127.0.0.1:%1/v1/moved").arg(server.port())), 307},
    };
    for (const auto &[target, status] : targets) {
        SCOPED_TRACE(target.toString().toStdString() + " " + std::to_string(status));
        server.on("POST", generations, FakeResponse::redirect(target, status));
        // Every redirect ends as an invalid answer.
        EXPECT_EQ(kindOf(generate()), AppError::Kind::invalidResponse);
    }
    // No target received anything, whether GET or POST.
    EXPECT_TRUE(server.requests("GET", QStringLiteral("/v1/moved")).isEmpty());
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/v1/moved")).isEmpty());
    EXPECT_TRUE(otherPort.requests().isEmpty());
    EXPECT_EQ(gate.activeRequests(), 0);
    // The second server is stopped here because the fixture's TearDown stops only the main one.
    otherPort.stop();
}

TEST_F(ServiceEndToEndTest, AStalledAnswerTimesOutOnTheClock)
{
    server.on("POST", generations, FakeResponse::json(imageAnswerBody(answer)).heldUntilReleased());
    auto task = client().generate(QStringLiteral("x"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 1; }));
    // At 179 s the exchange is still waiting, so the total limit is longer than that.
    clock.advance(179s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(task.isReady());
    // Past the total limit: the upload's last progress signal may reach the exchange only after
    // the server has the request, and so restart the idle limit (its exact timing is tested on
    // the transport with a request that uploads nothing).
    clock.advance(62s);
    const auto result = awaitResult(std::move(task));
    EXPECT_EQ(kindOf(result), AppError::Kind::network);
    // The held answer is released so the server can finish it before TearDown stops it.
    server.releaseHeldResponses();
}
