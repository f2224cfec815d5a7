#include <gtest/gtest.h>

#include <QBuffer>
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

} // namespace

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
