/*
 * Exercises NetworkHttpTransport on its own against TLS test servers, with its time limits driven
 * by a VirtualClock rather than real time. Each test builds requests with small limits, runs them
 * through `send`, which waits on the transport's coroutine task, and then checks the result kind
 * and what the servers recorded. FakeHttpsServer covers ordinary, held, chunked, trickled and
 * redirecting answers. RawTlsServer covers a dropped connection and endless headers, which the
 * fake server cannot give. HostileServerTest runs one table of such answers and also checks that a
 * bearer token never reaches a second port.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoroTask>
#include <QTest>

#include "support/VirtualClock.h"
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
public:
    // Every test relies on the fake server listening, so a server that failed to start stops the
    // test here.
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    void TearDown() override
    {
        // Cached connections are dropped before the server stops, so no pooled connection outlives
        // the server it points at.
        transport->clearConnectionCache();
        server.stop();
    }

    // Only the URL is set; method, limits and headers keep HttpRequest's defaults until a test
    // changes them.
    HttpRequest request(const QString &path) const
    {
        HttpRequest request;
        request.url = server.url(path);
        return request;
    }

    // Blocks until the coroutine finishes. The default token is never cancelled by the test, and
    // both arguments are moved into the task.
    HttpResult send(HttpRequest request, CancelToken cancel = {})
    {
        return awaitResult(transport->send(std::move(request), std::move(cancel)));
    }

    FakeHttpsServer server;
    VirtualClock clock;
    // The transport takes the virtual clock, so its idle, header and total limits only expire when
    // a test calls `clock.advance`.
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
};

// A TLS server that reads each request whole and then answers it by hand, for answers the fake
// server cannot give: none at all (closes the connection without a word, as a server that drops
// it before answering), or a status line followed by header lines without end.
class RawTlsServer
{
public:
    // `dropConnection` closes after reading a request, and `endlessHeaders` answers with a head
    // that never ends.
    enum class Answer { dropConnection, endlessHeaders };

    explicit RawTlsServer(Answer answer) : m_answer(answer)
    {
        // The key is read as an EC key, and the certificate chain comes from the same test TLS
        // support as the client's configuration.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QFile key(testServerKeyPath());
        EXPECT_TRUE(key.open(QIODevice::ReadOnly));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        tls.setLocalCertificateChain(QSslCertificate::fromPath(testServerCertificatePath()));
        m_server.setSslConfiguration(tls);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
            // One signal can cover several queued connections, so the loop takes every pending
            // socket until none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                watch(socket);
        });
        // Listening without a port picks a free one, which `url` reads back through `serverPort`.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }

    QUrl url(const QString &path) const { return QUrl(QStringLiteral("https://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path)); }
    int requests() const { return m_requests; }
    qint64 headerBytesSent() const { return m_headerBytesSent; }

private:
    void watch(QTcpSocket *socket)
    {
        // The buffer is shared with the lambda, so it lives as long as the socket's connection and
        // gathers partial reads across signals.
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            static const QRegularExpression lengthHeader(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
            const QRegularExpressionMatch length = lengthHeader.match(QString::fromLatin1(received->left(headEnd)));
            // Waits for the whole body as well. For example, with the blank line at index 100 and
            // `Content-Length: 19`, it needs 100 + 4 + 19 = 123 bytes; without the header it needs
            // only the head.
            if (received->size() < headEnd + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0))
                return;
            ++m_requests;
            // Clearing lets a later request on the same connection be counted on its own.
            received->clear();
            if (m_answer == Answer::dropConnection)
                socket->disconnectFromHost();
            else
                streamHeaders(socket);
        });
        // Sockets delete themselves once the client or `disconnectFromHost` ends the connection.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // About a megabyte of header lines at every turn of the event loop while the client reads.
    void streamHeaders(QTcpSocket *socket)
    {
        // The status line and one header have no blank line after them, so the response head never
        // ends.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n");
        // Parented to the socket, the timer stops and is freed along with it.
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket] {
            // Back-pressure: nothing more is queued while over 4 MiB still waits to be written, so
            // the server's own memory stays bounded.
            if (socket->bytesToWrite() > 4 * 1024 * 1024)
                return;
            // Each line is 10 + 1000 + 2 = 1012 bytes, and the loop writes 1000 of them, about 1
            // MB per tick; `m_headerBytesSent` adds what `write` accepted.
            const QByteArray line = "X-Filler: " + QByteArray(1000, 'h') + "\r\n";
            for (int i = 0; i < 1000; ++i)
                m_headerBytesSent += socket->write(line);
        });
        // A zero interval fires on every turn of the event loop.
        timer->start(0);
    }

    Answer m_answer;
    QSslServer m_server;
    int m_requests = 0;
    qint64 m_headerBytesSent = 0;
};

} // namespace

TEST_F(NetworkTransportTest, AConnectionDroppedBeforeTheAnswerSendsTheRequestOnlyOnce)
{
    // The backend may act on, and charge for, every copy of a generation request it receives.
    QTemporaryDir folder;
    const QString upload = folder.filePath(QStringLiteral("body"));
    ASSERT_TRUE(writeFile(upload, QByteArray(5000, 'u')));
    // Both upload paths are tried, an in-memory body and a 5000-byte file. A fresh dropping server
    // per row starts its request count at zero.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "body from a file" : "body in memory");
        RawTlsServer dropping(RawTlsServer::Answer::dropConnection);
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
        // Without clearing, the second row could reuse state kept from the first server's
        // connection.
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
    // The cap is 1000 bytes. Each size is tried with a declared length and with chunked encoding,
    // where the transport only learns the size while reading.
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
            // Each row installs its own answer for `/body` before sending.
            server.on("GET", QStringLiteral("/body"), row.chunked ? body.withChunkedEncoding() : body);
            HttpRequest capped = request(QStringLiteral("body"));
            capped.maximumBodyBytes = 1000;
            // The sink is attached only when streamed, but it is checked in both cases, which
            // shows that in-memory bodies never touch it.
            auto sink = std::make_shared<QBuffer>();
            sink->open(QIODevice::WriteOnly);
            if (streamed)
                capped.bodySink = sink;
            const HttpResult result = send(capped);
            ASSERT_EQ(result.ok(), row.accepted);
            if (row.accepted) {
                // An accepted body lands in exactly one place: the result when held in memory, or
                // the sink when streamed.
                EXPECT_EQ(result.value().body.size(), streamed ? 0 : row.size);
                EXPECT_EQ(sink->data().size(), streamed ? row.size : 0);
            } else {
                EXPECT_EQ(result.error().kind, HttpError::Kind::bodyTooLarge);
                // A refused body may have started streaming, but never more than the cap reaches
                // the sink.
                EXPECT_LE(sink->data().size(), 1000);
            }
        }
    }
}

TEST_F(NetworkTransportTest, IdleAndTotalTimeLimitsEndAStalledExchange)
{
    // A silent server sends nothing at all, not even headers; a stalled one stops after the first
    // byte of its body. The clock moves only once the transport has taken the request as sent, and
    // has the first byte where one comes: Qt tells both from its own thread, and either one, late,
    // would count as activity after the clock had moved and push the idle limit past the test.
    struct Row
    {
        const char *name;
        bool silent;
        std::chrono::seconds idle;
        std::chrono::seconds total;
        std::chrono::seconds limit;
    };
    // The limit that ends each row is the smaller of idle and total. For example, in "silent
    // server, idle" the clock goes to 29 s with the task still open, then to 31 s, where it must
    // end timed out.
    const QList<Row> rows{
        {"silent server, idle", true, 30s, 600s, 30s},
        {"silent server, total", true, 600s, 240s, 240s},
        {"stalled answer, idle", false, 30s, 600s, 30s},
        {"stalled answer, total", false, 600s, 240s, 240s},
    };
    server.on("GET", QStringLiteral("/silent"), FakeResponse::json("{}").heldUntilReleased());
    // Two bytes in one-byte chunks an hour apart, so in real time the second byte never arrives
    // during the test.
    server.on("GET", QStringLiteral("/stalled"), FakeResponse::filler(2, "application/octet-stream").inChunks(1, 1h));
    auto sentNotices = std::make_shared<int>(0);
    transport->setSentNotice([sentNotices] { ++*sentNotices; });
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        *sentNotices = 0;
        HttpRequest stalled = request(QLatin1String(row.silent ? "silent" : "stalled"));
        stalled.idleTimeout = row.idle;
        stalled.totalTimeout = row.total;
        // A 600 s header limit keeps the header timer from ending any row before the limit under
        // test.
        stalled.headersTimeout = 600s;
        auto sink = std::make_shared<QBuffer>();
        sink->open(QIODevice::WriteOnly);
        stalled.bodySink = sink;
        auto task = transport->send(stalled);
        ASSERT_TRUE(QTest::qWaitFor([&] { return *sentNotices == 1 && sink->data().size() == (row.silent ? 0 : 1); }));
        clock.advance(row.limit - 1s);
        // Gives timers that react to the clock's move a chance to run before the task is checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(task.isReady());
        clock.advance(2s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }));
        const HttpResult result = awaitResult(std::move(task));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, HttpError::Kind::timedOut);
        // The sent notice fires once per exchange, even though the exchange then times out.
        EXPECT_EQ(*sentNotices, 1);
        // Frees the held answer so it does not linger into the next row.
        server.releaseHeldResponses();
    }
}

TEST_F(NetworkTransportTest, CancelAbortsTheExchange)
{
    server.on("GET", QStringLiteral("/held"), FakeResponse::json("{}").heldUntilReleased());
    const CancelToken cancel = CancelToken::create();
    auto task = transport->send(request(QStringLiteral("held")), cancel);
    // Cancelling only after the server holds the request shows that an exchange already on the
    // wire is aborted, not just one that is queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 1; }));
    cancel.cancel();
    const HttpResult result = awaitResult(std::move(task));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpError::Kind::cancelled);
    server.releaseHeldResponses();
}

TEST_F(NetworkTransportTest, CookiesAreNeitherKeptNorSent)
{
    // The cookie is marked Secure and the exchange is over TLS, so only the transport's own
    // refusal to keep it can keep it out of the second request.
    server.on("GET", QStringLiteral("/cookie"), FakeResponse::json("{}").withHeader("Set-Cookie", "session=abc; Path=/; Secure"));
    ASSERT_TRUE(send(request(QStringLiteral("cookie"))).ok());
    ASSERT_TRUE(send(request(QStringLiteral("cookie"))).ok());
    const QList<RecordedRequest> sent = server.requests("GET", QStringLiteral("/cookie"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent.at(1).hasHeader("Cookie"));
}

// Declared ahead of its definition because each row's `arrange` takes the fixture by reference.
class HostileServerTest;

struct HostileRow
{
    const char *name;
    // Sets the servers up and gives the URL to ask.
    QUrl (*arrange)(HostileServerTest &);
    // No failure means the row expects a successful result.
    std::optional<HttpError::Kind> failure;
    // The virtual time after which the exchange must have ended, for rows that the time limits end.
    std::optional<std::chrono::seconds> endsAfter;
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo(const HostileRow &row, std::ostream *out)
{
    *out << row.name;
}

// Servers that answer to steal a token or to cost memory and time. Every row is a GET with small
// limits; the time-bound rows run in virtual time while the server keeps going in real time.
class HostileServerTest : public NetworkTransportTest, public ::testing::WithParamInterface<HostileRow>
{
public:
    // A second fake server on its own port acts as the redirect target; the test requires that it
    // receives no request.
    FakeHttpsServer otherPort;
    RawTlsServer endlessHeaders{RawTlsServer::Answer::endlessHeaders};
};

constexpr auto hostileIdle = 30s;
// The header limit is the shortest, so endless headers end at 10 s and not at the idle or total
// limit.
constexpr auto hostileHeaders = 10s;
constexpr auto hostileTotal = 60s;
constexpr qint64 hostileBodyCap = 64 * 1024;

// Puts a 302 or 307 redirect on the main server whose target is a working `/landing` on the other
// port.
QUrl redirectToOtherPort(HostileServerTest &test, int status)
{
    test.otherPort.on("GET", QStringLiteral("/landing"), FakeResponse::json("{}"));
    test.server.on("GET", QStringLiteral("/moved"), FakeResponse::redirect(test.otherPort.url(QStringLiteral("landing")), status));
    return test.server.url(QStringLiteral("moved"));
}

// Filler bodies go as octet streams, which the fake server leaves uncompressed.
const HostileRow hostileRows[] = {
    {"RedirectFoundToAnotherPort", [](HostileServerTest &test) { return redirectToOtherPort(test, 302); },
     HttpError::Kind::redirectRefused, std::nullopt},
    {"RedirectTemporaryToAnotherPort", [](HostileServerTest &test) { return redirectToOtherPort(test, 307); },
     HttpError::Kind::redirectRefused, std::nullopt},
    {"RedirectOnTheSamePortIsFollowed",
     [](HostileServerTest &test) {
         test.server.on("GET", QStringLiteral("/landing"), FakeResponse::json("{}"));
         test.server.on("GET", QStringLiteral("/moved"), FakeResponse::redirect(test.server.url(QStringLiteral("landing")), 302));
         return test.server.url(QStringLiteral("moved"));
     },
     std::nullopt, std::nullopt},
    {"EndlessHeaders", [](HostileServerTest &test) { return test.endlessHeaders.url(QStringLiteral("history")); },
     HttpError::Kind::timedOut, hostileHeaders},
    {"HeadersPastTheirCap",
     [](HostileServerTest &test) {
         FakeResponse answer = FakeResponse::json("{}");
         // The loop runs while `i * 1024 <= maximumHeaderBytes`, so it adds about one 1000-byte
         // header per KiB of the cap, plus one, which together with the names pushes the head past
         // the cap.
         for (int i = 0; i * 1024 <= HttpRequest::maximumHeaderBytes; ++i)
             answer = answer.withHeader("X-Filler-" + QByteArray::number(i), QByteArray(1000, 'h'));
         test.server.on("GET", QStringLiteral("/many"), answer);
         return test.server.url(QStringLiteral("many"));
     },
     HttpError::Kind::bodyTooLarge, std::nullopt},
    {"TrickledBody",
     [](HostileServerTest &test) {
         // 65536 bytes at one byte per 20 ms. Bytes keep arriving, so the 30 s idle limit never
         // fires and only the 60 s total limit ends it.
         test.server.on("GET", QStringLiteral("/trickle"), FakeResponse::filler(hostileBodyCap, "application/octet-stream").inChunks(1, 20ms));
         return test.server.url(QStringLiteral("trickle"));
     },
     HttpError::Kind::timedOut, hostileTotal},
    {"CompressedPastTheCap",
     [](HostileServerTest &test) {
         // `qCompress` puts a 4-byte length before the zlib stream, and `mid(4)` strips it. The
         // remaining stream inflates to 20 × 64 KiB = 1,310,720 bytes.
         const QByteArray deflated = qCompress(QByteArray(20 * hostileBodyCap, ' '), 9).mid(4);
         test.server.on("GET", QStringLiteral("/bomb"), FakeResponse::json(deflated).withHeader("Content-Encoding", "deflate"));
         return test.server.url(QStringLiteral("bomb"));
     },
     HttpError::Kind::bodyTooLarge, std::nullopt},
    {"EndlessBody",
     [](HostileServerTest &test) {
         // 1000 × 64 KiB = 65,536,000 bytes sent chunked in 4096-byte pieces with no pause, so
         // only the body cap can end it.
         test.server.on("GET", QStringLiteral("/endless"),
                        FakeResponse::filler(1000 * hostileBodyCap, "application/octet-stream").withChunkedEncoding().inChunks(4096, 0ms));
         return test.server.url(QStringLiteral("endless"));
     },
     HttpError::Kind::bodyTooLarge, std::nullopt},
};

TEST_P(HostileServerTest, EndsWithinItsLimitsAndSendsNothingElsewhere)
{
    const HostileRow &row = GetParam();
    ASSERT_TRUE(otherPort.isRunning());
    HttpRequest hostile = request(QString());
    hostile.url = row.arrange(*this);
    // A token in every row lets the redirect rows show that it never travels to another port.
    hostile.setHeader("Authorization", "Bearer secret");
    hostile.idleTimeout = hostileIdle;
    hostile.headersTimeout = hostileHeaders;
    hostile.totalTimeout = hostileTotal;
    hostile.maximumBodyBytes = hostileBodyCap;
    auto task = transport->send(hostile);
    std::chrono::seconds elapsed{0};
    if (row.endsAfter) {
        // The clock must not move until the request has reached a server, either the fake server
        // or the raw one, or a limit could fire before the server answered at all.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.inFlight() == 1 || endlessHeaders.requests() == 1; }));
        // One virtual second per 10 ms of real time. The exchange must end on the step that brings
        // the clock to `endsAfter`; ending later runs one step past and fails the equality check
        // below.
        while (!task.isReady() && elapsed <= *row.endsAfter) {
            QTest::qWait(10);
            clock.advance(1s);
            elapsed += 1s;
        }
    }
    const HttpResult result = awaitResult(std::move(task));
    // On a mismatch, the body size and status of an unexpected success are printed.
    ASSERT_EQ(result.ok(), !row.failure) << (result.ok() ? result.value().body.size() : 0) << " " << (result.ok() ? result.value().status : 0);
    if (row.failure) {
        EXPECT_EQ(result.error().kind, *row.failure) << result.error().message.toStdString();
    }
    if (row.endsAfter) {
        EXPECT_EQ(elapsed, *row.endsAfter);
    }
    // Holds for every row, including the same-port redirect, which must be followed on the main
    // server only.
    EXPECT_TRUE(otherPort.requests().isEmpty());
    otherPort.stop();
    server.stop();
}

// Test names come from the rows' `name` fields.
INSTANTIATE_TEST_SUITE_P(Rows, HostileServerTest, ::testing::ValuesIn(hostileRows),
                         [](const auto &row) { return std::string(row.param.name); });
