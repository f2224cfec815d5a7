#include <chrono>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>

#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"

using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QUrl url;
    QByteArray retryAfter;
};

Outcome finish(QNetworkReply *reply)
{
    EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10'000));
    Outcome outcome{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                    reply->readAll(), reply->url(), reply->rawHeader("Retry-After")};
    reply->deleteLater();
    return outcome;
}

QNetworkRequest trusted(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(testTlsConfiguration());
    return request;
}

QNetworkRequest trustedJson(const QUrl &url)
{
    QNetworkRequest request = trusted(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return request;
}

class FakeHttpsServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.isRunning()); }

    Outcome get(const QString &path) { return finish(m_manager.get(trusted(m_server.url(path)))); }

    FakeHttpsServer m_server;
    QNetworkAccessManager m_manager;
};

TEST_F(FakeHttpsServerTest, AnswersScriptedJsonOnlyToClientsTrustingTheTestAuthority)
{
    m_server.on("GET", "/health", FakeResponse::json(R"({"status":"ok"})"));

    const Outcome answer = get(QStringLiteral("health"));
    EXPECT_EQ(answer.error, QNetworkReply::NoError);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"({"status":"ok"})");

    // A manager of its own: Qt would reuse the trusted connection without a new handshake.
    QNetworkAccessManager untrustingManager;
    const Outcome untrusted = finish(untrustingManager.get(QNetworkRequest(m_server.url(QStringLiteral("health")))));
    EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_FALSE(QSslConfiguration::defaultConfiguration().caCertificates().contains(testCaCertificates().value(0)));
}

TEST_F(FakeHttpsServerTest, RecordsMethodPathQueryHeadersAndBodies)
{
    m_server.on("POST", "/v1/images/generations", FakeResponse::json(QJsonObject{{"id", "g1"}}));
    m_server.on("POST", "/v1/images/edits", FakeResponse::json(QJsonObject{{"id", "e1"}}));

    QNetworkRequest json = trustedJson(m_server.url(QStringLiteral("v1/images/generations?mode=anime&n=2")));
    json.setRawHeader("X-Request-ID", "0b7c6a4e-1111-4222-8333-944445555666");
    EXPECT_EQ(finish(m_manager.post(json, QByteArray(R"({"prompt":"a cat"})"))).status, 200);

    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart prompt;
    prompt.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="prompt")");
    prompt.setBody("a dog");
    QHttpPart image;
    image.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="image"; filename="a.png")");
    image.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    image.setBody(QByteArray("\x89PNG\r\n\x1a\n\0\1", 10));
    QHttpPart count;
    count.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="n")");
    count.setBody("1");
    multipart->append(prompt);
    multipart->append(image);
    multipart->append(count);
    QNetworkReply *edit = m_manager.post(trusted(m_server.url(QStringLiteral("v1/images/edits"))), multipart);
    multipart->setParent(edit);
    EXPECT_EQ(finish(edit).status, 200);

    const QList<RecordedRequest> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2);
    const RecordedRequest &generation = requests[0];
    EXPECT_EQ(generation.method, "POST");
    EXPECT_EQ(generation.path, QStringLiteral("/v1/images/generations"));
    EXPECT_EQ(generation.query.queryItemValue(QStringLiteral("n")), QStringLiteral("2"));
    EXPECT_EQ(generation.header("x-request-id"), "0b7c6a4e-1111-4222-8333-944445555666");
    EXPECT_FALSE(generation.hasHeader("Authorization"));
    EXPECT_EQ(generation.json().value(QStringLiteral("prompt")).toString(), QStringLiteral("a cat"));

    const RecordedRequest &editRequest = requests[1];
    EXPECT_TRUE(editRequest.header("Content-Type").startsWith("multipart/form-data"));
    EXPECT_EQ(editRequest.part("prompt").content, "a dog");
    EXPECT_EQ(editRequest.part("image").fileName, "a.png");
    EXPECT_EQ(editRequest.part("image").contentType, "image/png");
    EXPECT_EQ(editRequest.part("image").content, QByteArray("\x89PNG\r\n\x1a\n\0\1", 10));
    QList<QByteArray> order;
    for (const RecordedPart &part : editRequest.parts)
        order.append(part.name);
    EXPECT_EQ(order, (QList<QByteArray>{"prompt", "image", "n"}));
    EXPECT_LE(generation.arrival, editRequest.arrival);
}

TEST_F(FakeHttpsServerTest, RoutesByPrefixRegexSequenceAndLatestRegistration)
{
    m_server.onPrefix("GET", "/v1/history/", FakeResponse::bytes("png", "image/png"));
    m_server.onRegex("GET", QRegularExpression(QStringLiteral("/v1/history/[^/]+/results/special")),
                     FakeResponse::empty(410));
    m_server.on("POST", "/v1/subjects/resolve",
                FakeHttpsServer::sequence({FakeResponse::json(R"({"error":{}})", 429).withHeader("Retry-After", "2"),
                                           FakeResponse::json(R"({"subject":1})")}));
    m_server.on("GET", "/health", FakeResponse::empty(503));
    m_server.on("GET", "/health", [](const RecordedRequest &request) {
        return FakeResponse::json(request.query.queryItemValue(QStringLiteral("echo")).toUtf8());
    });

    EXPECT_EQ(get(QStringLiteral("v1/history/h1/results/r1")).body, "png");
    EXPECT_EQ(get(QStringLiteral("v1/history/h1/results/special")).status, 410);
    EXPECT_EQ(get(QStringLiteral("v1/history/h1/results/special/more")).status, 200);
    EXPECT_EQ(get(QStringLiteral("health?echo=42")).body, "42");

    const QUrl resolve = m_server.url(QStringLiteral("v1/subjects/resolve"));
    const Outcome limited = finish(m_manager.post(trustedJson(resolve), QByteArray("{}")));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.retryAfter, "2");
    EXPECT_EQ(finish(m_manager.post(trustedJson(resolve), QByteArray("{}"))).status, 200);
    EXPECT_EQ(finish(m_manager.post(trustedJson(resolve), QByteArray("{}"))).status, 200);
    EXPECT_EQ(m_server.requests("POST", QStringLiteral("/v1/subjects/resolve")).size(), 3);
}

TEST_F(FakeHttpsServerTest, DelayedAnswerDoesNotHoldUpOthers)
{
    // The fast request opens a second TLS connection inside the slow one's wait: long enough for a
    // handshake on a loaded machine or under the sanitizers, where one takes several hundred ms.
    m_server.on("GET", "/slow", FakeResponse::json("{}").withDelay(3s));
    m_server.on("GET", "/fast", FakeResponse::json("{}"));

    QElapsedTimer clock;
    clock.start();
    QNetworkReply *slow = m_manager.get(trusted(m_server.url(QStringLiteral("slow"))));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.inFlight() == 1; }, 5'000));
    EXPECT_EQ(get(QStringLiteral("fast")).status, 200);
    EXPECT_FALSE(slow->isFinished());
    EXPECT_EQ(finish(slow).status, 200);
    EXPECT_GE(clock.elapsed(), 3000);
}

TEST_F(FakeHttpsServerTest, CountsPeakInFlightWhileAnswersAreHeld)
{
    m_server.on("POST", "/v1/images/generations", FakeResponse::json("{}").heldUntilReleased());

    QList<QNetworkReply *> replies;
    for (int i = 0; i < 3; ++i)
        replies.append(
            m_manager.post(trustedJson(m_server.url(QStringLiteral("v1/images/generations"))), QByteArray("{}")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_server.inFlight() == 3; }, 5'000));
    m_server.releaseHeldResponses();
    for (QNetworkReply *reply : replies)
        EXPECT_EQ(finish(reply).status, 200);
    EXPECT_EQ(m_server.peakInFlight(), 3);
    EXPECT_EQ(m_server.inFlight(), 0);
}

TEST_F(FakeHttpsServerTest, FlagsUnregisteredAndUnparseableRequests)
{
    m_server.on("GET", "/health", FakeResponse::json("{}"));

    EXPECT_EQ(get(QStringLiteral("v1/unknown")).status, 404);
    EXPECT_EQ(finish(m_manager.post(trustedJson(m_server.url(QStringLiteral("health"))), QByteArray("{}"))).status, 404);
    QNetworkRequest broken = trusted(m_server.url(QStringLiteral("v1/images/edits")));
    broken.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data");
    EXPECT_EQ(finish(m_manager.post(broken, QByteArray("no boundary"))).status, 400);

    const QList<RecordedRequest> unexpected = m_server.takeUnexpectedRequests();
    ASSERT_EQ(unexpected.size(), 3);
    EXPECT_EQ(unexpected[0].path, QStringLiteral("/v1/unknown"));
    EXPECT_EQ(unexpected[1].method, "POST");
    EXPECT_EQ(unexpected[2].path, QStringLiteral("/v1/images/edits"));
    EXPECT_FALSE(unexpected[2].expected);
    EXPECT_TRUE(m_server.takeUnexpectedRequests().isEmpty());
}

TEST_F(FakeHttpsServerTest, FollowedRedirectReachesAnotherHost)
{
    FakeHttpsServer other;
    other.on("GET", "/landing", FakeResponse::json(R"({"moved":true})"));
    m_server.on("GET", "/moved", FakeResponse::redirect(other.localhostBaseUrl().resolved(QUrl("landing"))));

    const Outcome answer = get(QStringLiteral("moved"));
    EXPECT_EQ(answer.body, R"({"moved":true})");
    EXPECT_EQ(answer.url.host(), QStringLiteral("localhost"));
    EXPECT_EQ(m_server.requests("GET", QStringLiteral("/moved")).size(), 1);
    EXPECT_EQ(other.requests("GET", QStringLiteral("/landing")).size(), 1);
}

TEST_F(FakeHttpsServerTest, StopEndsDelaysSlowBodiesAndIdleConnectionsAtOnce)
{
    m_server.on("GET", "/fast", FakeResponse::json("{}"));
    m_server.on("GET", "/slow", FakeResponse::json("{}").withDelay(60s));
    m_server.on("GET", "/trickle", FakeResponse::filler(100, "image/png").inChunks(10, 60s));
    // A manager of its own keeps its connection idle rather than reusing it for the requests below.
    QNetworkAccessManager idleManager;
    ASSERT_EQ(finish(idleManager.get(trusted(m_server.url(QStringLiteral("fast"))))).status, 200);

    // Connections that never carried a request: one past its handshake, one that never began it.
    QSslSocket silent;
    silent.setSslConfiguration(testTlsConfiguration());
    silent.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server.port());
    QTcpSocket mute;
    mute.connectToHost(QHostAddress::LocalHost, m_server.port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.isEncrypted() && mute.state() == QAbstractSocket::ConnectedState; }, 5'000));

    QNetworkReply *slow = m_manager.get(trusted(m_server.url(QStringLiteral("slow"))));
    QNetworkReply *trickle = m_manager.get(trusted(m_server.url(QStringLiteral("trickle"))));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.inFlight() == 2; }, 5'000));

    QElapsedTimer clock;
    clock.start();
    m_server.stop();
    // A hang would last the 60 s delay, the keep-alive of minutes, or the 5 s that a handshake is
    // waited for; a prompt stop takes milliseconds, a loaded machine's well under a second.
    EXPECT_LT(clock.elapsed(), 3'000);
    EXPECT_NE(finish(slow).error, QNetworkReply::NoError);
    EXPECT_NE(finish(trickle).error, QNetworkReply::NoError);
}

struct DeliveryCase {
    const char *name;
    FakeResponse response;
    bool fails;
    qint64 receivedSize; // when it does not fail
};

void PrintTo(const DeliveryCase &row, std::ostream *out)
{
    *out << row.name;
}

class FakeHttpsServerDelivery : public FakeHttpsServerTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(FakeHttpsServerDelivery, DeliversOrBreaksTheBodyAsScripted)
{
    m_server.on("GET", "/body", GetParam().response);
    const Outcome answer = get(QStringLiteral("body"));
    EXPECT_EQ(answer.error != QNetworkReply::NoError, GetParam().fails) << answer.error;
    if (!GetParam().fails) {
        EXPECT_EQ(answer.body.size(), GetParam().receivedSize);
        if (GetParam().response.generatedSize < 0) {
            EXPECT_EQ(answer.body, GetParam().response.body);
        }
    }
}

const QByteArray kilobyte(1000, 'a');

INSTANTIATE_TEST_SUITE_P(
    Bodies, FakeHttpsServerDelivery,
    ::testing::Values(DeliveryCase{"SlowPieces", FakeResponse::json(R"({"a":[1,2,3]})").inChunks(3, 5ms), false, 13},
                      DeliveryCase{"ChunkedEncoding", FakeResponse::json(kilobyte).withChunkedEncoding(), false, 1000},
                      DeliveryCase{"LargeFiller", FakeResponse::filler(3'000'000, "image/png"), false, 3'000'000},
                      DeliveryCase{"LargeChunkedFiller", FakeResponse::filler(3'000'000, "image/png").withChunkedEncoding(),
                                   false, 3'000'000},
                      DeliveryCase{"Truncated", FakeResponse::json(kilobyte).truncatedAfter(100), true, 0},
                      DeliveryCase{"TruncatedBeforeAnyByte", FakeResponse::json(kilobyte).truncatedAfter(0), true, 0},
                      DeliveryCase{"TruncatedChunked", FakeResponse::json(kilobyte).withChunkedEncoding().truncatedAfter(100),
                                   true, 0}),
    [](const ::testing::TestParamInfo<DeliveryCase> &row) { return std::string(row.param.name); });

} // namespace
