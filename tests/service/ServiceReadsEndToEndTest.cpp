/*
 * Drives a LumerantServiceClient against a local FakeHttpsServer to check three read calls: the
 * service status check, the remote history listing and the download of one result. Each test
 * scripts the server's answers, runs the client call to its end with awaitResult, and then checks
 * the returned Result, the requests the server recorded, the calls made to the token script and
 * the state of the request gate. Table-driven tests register the same route once per row; the
 * server picks the newest matching route, so each row's answer replaces the one before. Every
 * client() call builds a new client over the same transport, session and gate, so state kept in
 * those carries across calls within a test.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/VirtualClock.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/LumerantServiceClient.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Fixed IDs shared by the paths built below and the records the fake backend returns, so a path
// can be checked against the IDs of the result it names.
const QUuid historyID = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid resultID = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));

// WithoutBraces gives the hyphenated hex form the backend's JSON and the URL paths use here; the
// upper-case variant in the download test is built from this text with toUpper.
QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces);
}

// The path form the download tests treat as correct for historyID and resultID, with a leading
// slash; other tests derive variants from it (without the slash, upper-cased IDs).
QString downloadPath()
{
    return QStringLiteral("/v1/history/%1/results/%2").arg(uuidText(historyID), uuidText(resultID));
}

// The status check, the history listing and the result download against the fake backend.
class ServiceReadsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp skips the test body, so no test runs against a server that never
    // started listening.
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    // The transport is shared by every client a test builds, so its cached connections are cleared
    // before the server they point at stops.
    void TearDown() override
    {
        transport->clearConnectionCache();
        server.stop();
    }

    // A new client per call, over the fixture's shared transport, session and gate; the last
    // argument is a callable that always returns true.
    LumerantServiceClient client()
    {
        return LumerantServiceClient(server.baseUrl(), transport, session.get(), &gate, [] { return true; });
    }

    // Only the path varies between calls: the result ID and the history ID are always the
    // fixture's, so tests can feed a malformed path while the IDs stay correct.
    Result<QByteArray, AppError> download(const QString &path)
    {
        RemoteHistoryResult result;
        result.id = resultID;
        result.downloadPath = path;
        return awaitResult(client().downloadRemoteHistoryResult(result, historyID));
    }

    template <typename T>
    static std::optional<AppError::Kind> kindOf(const Result<T, AppError> &result)
    {
        // None on success and the error's kind otherwise, so an EXPECT_EQ against an expected kind
        // also fails when the call unexpectedly succeeds.
        return result.ok() ? std::nullopt : std::optional(result.error().kind());
    }

    FakeHttpsServer server;
    VirtualClock clock;
    // The gate is built from the clock, so clock must be declared above it; members are
    // initialised in declaration order.
    GenerationRequestCoordinator gate{clock};
    std::shared_ptr<TokenScript> tokens = std::make_shared<TokenScript>();
    // Built from tokens with the default ID provider installed, so the first ID token handed out
    // is "id-1" and tests can read every call in tokens->idCalls.
    std::unique_ptr<LumerantServiceSession> session = makeScriptedSession(tokens);
    // One transport for the whole test, built from the same clock as the gate and the test TLS
    // configuration that the fake server's certificate needs.
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
};

} // namespace

// A status answer whose service_enabled member is missing, is text, or sits in a non-object root
// decodes to false rather than failing; only a body that is not JSON, an error status or an
// oversized body fail.
TEST_F(ServiceReadsTest, ServiceStatus)
{
    struct Row
    {
        const char *name;
        FakeResponse response;
        std::optional<bool> enabled; // none: fails with `kind`
        // Rows that expect failure and name no kind expect invalidResponse.
        AppError::Kind kind = AppError::Kind::invalidResponse;
    };
    // The oversized row sends 40,000,001 filler bytes chunked, so no Content-Length announces the
    // size ahead and the client can only find out by reading; for this call the test expects
    // invalidResponse.
    const QList<Row> rows{
        {"enabled", FakeResponse::json(R"({"service_enabled": true})"), true},
        {"disabled", FakeResponse::json(R"({"service_enabled": false})"), false},
        {"text, not a Boolean", FakeResponse::json(R"({"service_enabled": "true"})"), false},
        {"member missing", FakeResponse::json("{}"), false},
        {"an array", FakeResponse::json("[true]"), false},
        {"not json", FakeResponse::json("service_enabled"), std::nullopt, AppError::Kind::invalidResponse},
        {"503 envelope", FakeResponse::json(errorBody("maintenance", "back soon"), 503), std::nullopt, AppError::Kind::api},
        {"503 html", FakeResponse::bytes("<html>down</html>", "text/html", 503), std::nullopt, AppError::Kind::invalidResponse},
        {"rate limited", FakeResponse::json(errorBody("rate_limited", "slow down"), 429), std::nullopt, AppError::Kind::rateLimited},
        {"oversized", FakeResponse::filler(40'000'001, "application/octet-stream").withChunkedEncoding(), std::nullopt,
         AppError::Kind::invalidResponse},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Re-registering /health each row works because the newest route wins; the earlier rows'
        // routes stay registered but are no longer reached.
        server.on("GET", QStringLiteral("/health"), row.response);
        const auto status = awaitResult(client().serviceStatus());
        if (row.enabled) {
            ASSERT_TRUE(status.ok()) << status.error().errorDescription().toStdString();
            EXPECT_EQ(status.value(), *row.enabled);
        } else {
            EXPECT_EQ(kindOf(status), row.kind);
        }
    }
    // Only the first recorded request is checked; the status check sends no bearer token.
    EXPECT_FALSE(server.requests().first().hasHeader("Authorization"));
    // Across all ten rows no ID token was ever asked for.
    EXPECT_TRUE(tokens->idCalls.isEmpty());
    // This covers the 429 row too: even a rate-limited status answer leaves the spacing at zero.
    EXPECT_EQ(gate.adaptiveRequestSpacing(), 0.0); // the status check never tells the gate
}

// One listing carries two records: the first with snake_case keys and an unknown "extra" member,
// the second with a camelCase createdAt; both must decode, in the order sent.
TEST_F(ServiceReadsTest, RemoteHistoryDecodesBothKeyFormsInOrder)
{
    const QJsonObject snake{
        {"id", uuidText(historyID)},
        {"created_at", "2026-05-01T10:00:00Z"},
        {"results", QJsonArray{QJsonObject{{"id", uuidText(resultID)}, {"filename", "a.png"}, {"content_type", "image/png"},
                                           {"byte_size", 1234}, {"download_path", downloadPath()}, {"extra", true}}}},
    };
    // The camelCase record's createdAt is not a timestamp, and the test expects it back verbatim,
    // so the decoder keeps this field as text.
    const QJsonObject camel{{"id", uuidText(resultID)}, {"createdAt", "yesterday"}, {"results", QJsonArray{}}};
    server.on("GET", QStringLiteral("/v1/history"),
              FakeResponse::json(QJsonObject{{"data", QJsonArray{snake, camel}}}));
    const auto history = awaitResult(client().remoteHistory());
    ASSERT_TRUE(history.ok()) << history.error().errorDescription().toStdString();
    ASSERT_EQ(history.value().size(), 2);
    EXPECT_EQ(history.value().at(0).id, historyID);
    ASSERT_EQ(history.value().at(0).results.size(), 1);
    EXPECT_EQ(history.value().at(0).results.first().contentType, QStringLiteral("image/png"));
    EXPECT_EQ(history.value().at(0).results.first().byteSize, 1234);
    EXPECT_EQ(history.value().at(0).results.first().downloadPath, downloadPath());
    EXPECT_EQ(history.value().at(1).createdAt, QStringLiteral("yesterday"));

    // value(0) yields an empty record when nothing was sent, so the header check below fails
    // instead of crashing.
    const RecordedRequest sent = server.requests("GET", QStringLiteral("/v1/history")).value(0);
    // The history listing uses the first scripted ID token.
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer id-1"));
    // Nothing stays counted as active in the gate once the listing has returned.
    EXPECT_EQ(gate.activeRequests(), 0);
}

// Each row answers the listing with a malformed, non-JSON, oversized or error body and expects one
// error kind; unlike the status check, an oversized listing fails with responseTooLarge.
TEST_F(ServiceReadsTest, RemoteHistoryFailures)
{
    struct Row
    {
        const char *name;
        FakeResponse response;
        AppError::Kind kind;
    };
    // The "a page served as json" row labels an HTML page application/json, so the media type
    // alone does not make the body acceptable.
    const QList<Row> rows{
        {"data is an object", FakeResponse::json(R"({"data": {}})"), AppError::Kind::invalidResponse},
        {"data holds a number", FakeResponse::json(R"({"data": [1]})"), AppError::Kind::invalidResponse},
        {"no data", FakeResponse::json(R"({"items": []})"), AppError::Kind::invalidResponse},
        {"record without created_at",
         FakeResponse::json(QJsonObject{{"data", QJsonArray{QJsonObject{{"id", uuidText(historyID)}, {"results", QJsonArray{}}}}}}),
         AppError::Kind::invalidResponse},
        {"not json", FakeResponse::json("{\"data\":"), AppError::Kind::invalidResponse},
        {"a page served as json", FakeResponse::json("<!doctype html><html><body>Sign in</body></html>"), AppError::Kind::invalidResponse},
        {"html", FakeResponse::bytes("<html/>", "text/html"), AppError::Kind::invalidResponse},
        {"oversized", FakeResponse::filler(40'000'001, "application/octet-stream").withChunkedEncoding(),
         AppError::Kind::responseTooLarge},
        {"backend error", FakeResponse::json(errorBody("internal", "boom"), 500), AppError::Kind::api},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("GET", QStringLiteral("/v1/history"), row.response);
        EXPECT_EQ(kindOf(awaitResult(client().remoteHistory())), row.kind);
    }
    // An immediately invoked lambda; an empty data array must succeed with no records, unlike a
    // missing or non-array data member above.
    const auto empty = [&] {
        server.on("GET", QStringLiteral("/v1/history"), FakeResponse::json(R"({"data": []})"));
        return awaitResult(client().remoteHistory());
    }();
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().isEmpty());
}

// Qt refuses by default a compressed answer that grows more than 40-fold past 10 MB; an answer
// within the body cap is read whatever its ratio.
TEST_F(ServiceReadsTest, ACompressedAnswerWithinTheCapIsRead)
{
    const QJsonObject record{{"id", uuidText(historyID)}, {"created_at", "2024-05-01T12:00:00Z"}, {"results", QJsonArray{}}};
    // The padding makes the JSON a little over 30,000,000 bytes, mostly spaces, which compress
    // extremely well.
    const QByteArray json = QJsonDocument(QJsonObject{{"data", QJsonArray{record}}, {"padding", QString(30'000'000, u' ')}})
                                .toJson(QJsonDocument::Compact);
    const QByteArray deflated = qCompress(json, 9).mid(4); // a zlib stream, without qCompress's length prefix
    // Under 100,000 compressed bytes for over 30,000,000 inflated gives a ratio above 300, far
    // beyond 40-fold, so the test really exercises the large-ratio case.
    ASSERT_LT(deflated.size(), 100'000);
    // The fake server sends the scripted bytes unchanged, so the client itself must inflate them
    // on the strength of this header.
    server.on("GET", QStringLiteral("/v1/history"), FakeResponse::json(deflated).withHeader("Content-Encoding", "deflate"));
    const auto history = awaitResult(client().remoteHistory());
    ASSERT_TRUE(history.ok()) << history.error().errorDescription().toStdString();
    ASSERT_EQ(history.value().size(), 1);
    EXPECT_EQ(history.value().first().id, historyID);
}

// The checked path is accepted with or without its leading slash and with upper-case IDs; the
// slashless form is sent as the canonical path, while upper-case IDs are sent exactly as given.
TEST_F(ServiceReadsTest, DownloadRequestsTheCheckedPathAsWritten)
{
    const QByteArray webp("RIFF....WEBPVP8 ");
    const QString upper = QStringLiteral("/v1/history/%1/results/%2").arg(uuidText(historyID).toUpper(), uuidText(resultID).toUpper());
    // A prefix route catches all three spellings; the charset parameter on the image media type is
    // still accepted.
    server.onPrefix("GET", QStringLiteral("/v1/history/"), FakeResponse::bytes(webp, "image/webp; charset=binary"));
    for (const QString &path : {downloadPath(), downloadPath().mid(1), upper}) {
        SCOPED_TRACE(path.toStdString());
        const auto bytes = download(path);
        ASSERT_TRUE(bytes.ok()) << bytes.error().errorDescription().toStdString();
        EXPECT_EQ(bytes.value(), webp);
    }
    const QList<RecordedRequest> sent = server.requests();
    // One request per path, in the order the paths were tried.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.at(0).path, downloadPath());
    EXPECT_EQ(sent.at(1).path, downloadPath());
    EXPECT_EQ(sent.at(2).path, upper);
    EXPECT_EQ(sent.at(0).header("Authorization"), QByteArray("Bearer id-1"));
    // The download never counts as an active request in the gate.
    EXPECT_EQ(gate.activeRequests(), 0);
    EXPECT_EQ(gate.nextAllowedRequest(), Clock::TimePoint::min()); // the download never passes the gate
}

// Each path differs from the checked form in one way: "result" for "results", a foreign ID in
// either place, an extra segment, a dot segment, upper-case "V1", an absolute URL to another host,
// or empty; each must fail before anything is sent.
TEST_F(ServiceReadsTest, DownloadPathsOfTheWrongFormSendNothing)
{
    const QString h = uuidText(historyID);
    const QString r = uuidText(resultID);
    // A new random UUID, matching neither historyID nor resultID.
    const QString other = uuidText(QUuid::createUuid());
    for (const QString &path : {
             QStringLiteral("/v1/history/%1/result/%2").arg(h, r),
             QStringLiteral("/v1/history/%1/results/%2").arg(h, other),
             QStringLiteral("/v1/history/%1/results/%2").arg(other, r),
             QStringLiteral("/v1/history/%1/results/%2/x").arg(h, r),
             QStringLiteral("/v1/history/%1/results/../%2").arg(h, r),
             QStringLiteral("/V1/history/%1/results/%2").arg(h, r),
             QStringLiteral("https://elsewhere.example/v1/history/%1/results/%2").arg(h, r),
             QString(),
         }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(kindOf(download(path)), AppError::Kind::invalidResponse);
    }
    // The check happens before any network traffic: no request reached the server.
    EXPECT_TRUE(server.requests().isEmpty());
    // No ID token was asked for either, so path checking comes before authorization.
    EXPECT_TRUE(tokens->idCalls.isEmpty());
}

TEST_F(ServiceReadsTest, DownloadAnswers)
{
    const QByteArray png("\x89PNG\r\n\x1a\n....");
    struct Row
    {
        const char *name;
        FakeResponse response;
        AppError::Kind kind;
    };
    const QList<Row> rows{
        {"not an image type", FakeResponse::bytes(png, "application/octet-stream"), AppError::Kind::invalidResponse},
        {"no media type", FakeResponse::bytes(png, ""), AppError::Kind::invalidResponse},
        // Error answers are read without the media-type check.
        {"html error", FakeResponse::bytes("<html/>", "text/html", 500), AppError::Kind::api},
        {"not found", FakeResponse::json(errorBody("not_found", "gone"), 404), AppError::Kind::api},
        {"rate limited", FakeResponse::json(errorBody("rate_limited", "try again in 3s"), 429), AppError::Kind::rateLimited},
        {"oversized", FakeResponse::filler(40'000'001, "image/png"), AppError::Kind::invalidResponse},
        {"truncated", FakeResponse::bytes(png, "image/png").truncatedAfter(4), AppError::Kind::network},
        {"redirect off the host", FakeResponse::redirect(server.localhostBaseUrl().resolved(QUrl(downloadPath().mid(1)))),
         AppError::Kind::invalidResponse},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        server.on("GET", downloadPath(), row.response);
        EXPECT_EQ(kindOf(download(downloadPath())), row.kind);
    }
    // No row, the 429 one included, changed the gate's spacing or its next allowed time.
    EXPECT_EQ(gate.adaptiveRequestSpacing(), 0.0);
    EXPECT_EQ(gate.nextAllowedRequest(), Clock::TimePoint::min());
}

// Every redirect status is refused for both reads, and the other port never receives a request, so
// no token is ever sent there.
TEST_F(ServiceReadsTest, ReadsRedirectedToAnotherPortCarryNoTokenThere)
{
    // Another port of the same host is another server.
    FakeHttpsServer otherPort;
    const QString history = QStringLiteral("/v1/history");
    otherPort.on("GET", history, FakeResponse::json(R"({"data":[]})"));
    // The other port holds valid answers, so a client that followed the redirect would succeed and
    // the kind check would fail.
    otherPort.on("GET", downloadPath(), FakeResponse::bytes(encodedImage({8, 8}, "png"), "image/png"));
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.on("GET", history, FakeResponse::redirect(otherPort.url(history), status));
        server.on("GET", downloadPath(), FakeResponse::redirect(otherPort.url(downloadPath()), status));
        EXPECT_EQ(kindOf(awaitResult(client().remoteHistory())), AppError::Kind::invalidResponse);
        EXPECT_EQ(kindOf(download(downloadPath())), AppError::Kind::invalidResponse);
    }
    EXPECT_TRUE(otherPort.requests().isEmpty());
    // Stopped here so its destructor later has nothing left running.
    otherPort.stop();
}

// A 401 with code authentication_expired triggers one retry with fresh tokens; a second such 401
// ends the call, and a 401 with another code is not retried.
TEST_F(ServiceReadsTest, DownloadIsRetriedOnceAfterARejectedToken)
{
    const FakeResponse expired = FakeResponse::json(errorBody("authentication_expired", "old"), 401);
    const QByteArray jpeg("\xff\xd8\xff\xe0....");
    // sequence repeats its last answer, so the first request gets the 401 and every later one the
    // image.
    server.on("GET", downloadPath(), FakeHttpsServer::sequence({expired, FakeResponse::bytes(jpeg, "image/jpeg")}));
    const auto retried = download(downloadPath());
    ASSERT_TRUE(retried.ok()) << retried.error().errorDescription().toStdString();
    EXPECT_EQ(retried.value(), jpeg);
    const QList<RecordedRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 2);
    // The retry carries the second ID token and the second attestation token, so both were
    // refreshed.
    EXPECT_EQ(sent.at(1).header("Authorization"), QByteArray("Bearer id-2"));
    EXPECT_EQ(sent.at(1).header("X-Firebase-AppCheck"), QByteArray("attest-2"));
    // The provider's second call was told which token the server rejected.
    EXPECT_EQ(tokens->idCalls.at(1).rejected, std::optional<QString>(QStringLiteral("id-1")));

    server.clearRecords();
    // With the 401 on every request: one attempt and one retry, then the error carries status 401.
    server.on("GET", downloadPath(), expired);
    const auto twice = download(downloadPath());
    ASSERT_FALSE(twice.ok());
    EXPECT_EQ(twice.error().httpStatus(), 401);
    EXPECT_EQ(server.requests().size(), 2);

    server.clearRecords();
    // Same status, different code: the call fails as an api error after a single request, so the
    // retry depends on the error code and not on the status alone.
    server.on("GET", downloadPath(), FakeResponse::json(errorBody("forbidden", "no"), 401));
    EXPECT_EQ(kindOf(download(downloadPath())), AppError::Kind::api);
    EXPECT_EQ(server.requests().size(), 1);
}
