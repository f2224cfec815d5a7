#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QCoroTask>
#include <QTest>

#include "base/VirtualClock.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

// The transport on its own against the fake server over TLS, with small limits.
class NetworkTransportTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    void TearDown() override
    {
        transport->clearConnectionCache();
        server.stop();
    }

    HttpRequest request(const QString &path) const
    {
        HttpRequest request;
        request.url = server.url(path);
        return request;
    }

    HttpResult send(HttpRequest request, CancelToken cancel = {})
    {
        return awaitResult(transport->send(std::move(request), std::move(cancel)));
    }

    FakeHttpsServer server;
    VirtualClock clock;
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
};

// A TLS server that reads each request whole and then closes the connection without a word, as a
// server that drops the connection before answering.
class DroppingServer
{
public:
    DroppingServer()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile key(testServerKeyPath());
        EXPECT_TRUE(key.open(QIODevice::ReadOnly));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        tls.setLocalCertificateChain(QSslCertificate::fromPath(testServerCertificatePath()));
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                watch(socket);
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }

    QUrl url(const QString &path) const { return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path)); }
    int requests() const { return m_requests; }

private:
    void watch(QTcpSocket *socket)
    {
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            static const QRegularExpression lengthHeader(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
            const QRegularExpressionMatch length = lengthHeader.match(QString::fromLatin1(received->left(headEnd)));
            if (received->size() < headEnd + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0))
                return;
            ++m_requests;
            received->clear();
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QSslServer m_server;
    int m_requests = 0;
};

} // namespace

TEST_F(NetworkTransportTest, AConnectionDroppedBeforeTheAnswerSendsTheRequestOnlyOnce)
{
    // The backend may act on, and charge for, every copy of a generation request it receives.
    QTemporaryDir folder;
    const QString upload = folder.filePath(QStringLiteral("body"));
    ASSERT_TRUE(writeFile(upload, QByteArray(5000, 'u')));
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "body from a file" : "body in memory");
        DroppingServer dropping;
        HttpRequest post;
        post.method = "POST";
        post.url = dropping.url(QStringLiteral("v1/images/generations"));
        post.setHeader("Content-Type", "application/json");
        if (fromFile)
            post.bodyFilePath = upload;
        else
            post.body = R"({"prompt":"a lamp"})";
        const HttpResult result = send(post);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HttpError::Kind::transport);
        QTest::qWait(100); // time for a copy the stack might still send
        EXPECT_EQ(dropping.requests(), 1);
        transport->clearConnectionCache();
    }
}

TEST_F(NetworkTransportTest, BodyCapHoldsWithAndWithoutAnnouncedLength)
{
    struct Row
    {
        const char *name;
        qint64 size;
        bool chunked;
        bool accepted;
    };
    const QList<Row> rows{
        {"at the cap", 1000, false, true},
        {"one byte past", 1001, false, false},
        {"at the cap, chunked", 1000, true, true},
        {"one byte past, chunked", 1001, true, false},
        {"far past, chunked", 5'000'000, true, false},
    };
    for (const bool streamed : {false, true}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (streamed ? ", streamed to a device" : ""));
            FakeResponse body = FakeResponse::filler(row.size, "application/octet-stream");
            server.on("GET", QStringLiteral("/body"), row.chunked ? body.withChunkedEncoding() : body);
            HttpRequest capped = request(QStringLiteral("body"));
            capped.maximumBodyBytes = 1000;
            auto sink = std::make_shared<QBuffer>();
            sink->open(QIODevice::WriteOnly);
            if (streamed)
                capped.bodySink = sink;
            const HttpResult result = send(capped);
            ASSERT_EQ(result.ok(), row.accepted);
            if (row.accepted) {
                EXPECT_EQ(result.value().body.size(), streamed ? 0 : row.size);
                EXPECT_EQ(sink->data().size(), streamed ? row.size : 0);
            } else {
                EXPECT_EQ(result.error().kind, HttpError::Kind::bodyTooLarge);
                EXPECT_LE(sink->data().size(), 1000);
            }
        }
    }
}

TEST_F(NetworkTransportTest, IdleAndTotalTimeLimitsEndAStalledExchange)
{
    // GETs upload nothing, so no late upload signal can count as activity and restart the idle limit.
    struct Row
    {
        const char *name;
        std::chrono::seconds idle;
        std::chrono::seconds total;
        std::chrono::seconds limit;
    };
    const QList<Row> rows{
        {"idle", 30s, 600s, 30s},
        {"total", 600s, 240s, 240s},
    };
    server.on("GET", QStringLiteral("/stalled"), FakeResponse::json("{}").heldUntilReleased());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        HttpRequest stalled = request(QStringLiteral("stalled"));
        stalled.idleTimeout = row.idle;
        stalled.totalTimeout = row.total;
        auto task = transport->send(stalled);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 1; }));
        clock.advance(row.limit - 1s);
        QCoreApplication::processEvents();
        EXPECT_FALSE(task.isReady());
        clock.advance(2s);
        const HttpResult result = awaitResult(std::move(task));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HttpError::Kind::timedOut);
        server.releaseHeldResponses();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 0; }));
    }
}

TEST_F(NetworkTransportTest, CancelAbortsTheExchange)
{
    server.on("GET", QStringLiteral("/held"), FakeResponse::json("{}").heldUntilReleased());
    const CancelToken cancel = CancelToken::create();
    auto task = transport->send(request(QStringLiteral("held")), cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 1; }));
    cancel.cancel();
    const HttpResult result = awaitResult(std::move(task));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::cancelled);
    server.releaseHeldResponses();
}

TEST_F(NetworkTransportTest, CookiesAreNeitherKeptNorSent)
{
    server.on("GET", QStringLiteral("/cookie"), FakeResponse::json("{}").withHeader("Set-Cookie", "session=abc; Path=/; Secure"));
    ASSERT_TRUE(send(request(QStringLiteral("cookie"))).ok());
    ASSERT_TRUE(send(request(QStringLiteral("cookie"))).ok());
    const QList<RecordedRequest> sent = server.requests("GET", QStringLiteral("/cookie"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent.at(1).hasHeader("Cookie"));
}
