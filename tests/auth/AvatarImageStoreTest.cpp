/*
 * Tests the account avatar store, which downloads pictures through a real network transport from a
 * local fake HTTPS server, decodes them and caches them by URL. The fixture checks that the server
 * runs. It gives the store a transport with a virtual clock and test TLS settings, and on teardown
 * drops cached connections before stopping the server. start returns a shared optional that is
 * filled when the load ends. load waits up to ten seconds for it and returns a null image on
 * failure or timeout. The tests cover which URLs are fetched, shared downloads, refused answers,
 * scaling, decode-permit priority, cache bounds and clearing during a download.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "auth/AccountAvatarImageStore.h"
#include "support/VirtualClock.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/LargeDecodePermitWaits.h"
#include "support/ScopedLargeDecodeBytes.h"
#include "support/TestImages.h"
#include "support/TestTls.h"
#include "AuthTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace std::chrono_literals;

namespace {

// A PNG padded after its end to `size` bytes; decoders stop at the end chunk.
QByteArray pngOfSize(qsizetype size)
{
    // The padding is zero bytes after the encoded image, so size sets the response length while
    // the decoded picture stays 8 by 8.
    QByteArray bytes = encodedImage(QSize(8, 8));
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

class AvatarImageStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }
    void TearDown() override
    {
        // Pooled connections are dropped before the server stops, so the transport keeps none that
        // point at a stopped server.
        transport->clearConnectionCache();
        server.stop();
    }

    std::shared_ptr<std::optional<QImage>> start(const QUrl &url)
    {
        return started(store.load(url));
    }
    QImage load(const QUrl &url)
    {
        const auto out = start(url);
        // The wait result is ignored on purpose: a timeout shows up as a null image.
        [[maybe_unused]] const bool done = QTest::qWaitFor([&] { return out->has_value(); }, 10'000);
        return out->value_or(QImage());
    }
    // Registers a GET reply under /name and returns that name's HTTPS URL on the fake server.
    QUrl picture(const QString &name, const FakeResponse &response)
    {
        server.on("GET", QLatin1Char('/') + name, response);
        return server.url(name);
    }

    FakeHttpsServer server;
    VirtualClock clock;
    std::shared_ptr<NetworkHttpTransport> transport = std::make_shared<NetworkHttpTransport>(clock, testTlsConfiguration());
    AccountAvatarImageStore store{transport};
};

} // namespace

// An empty URL, plain http and HTTPS with a user name are all refused before any request is made.
// The capitalised HTTPS URL still passes, so the scheme check ignores case.
TEST_F(AvatarImageStoreTest, OnlyHttpsWithoutCredentialsIsAsked)
{
    QUrl withUser = server.url(QStringLiteral("a.png"));
    withUser.setUserName(QStringLiteral("user"));
    for (const QUrl &url : {QUrl(), QUrl(QStringLiteral("http://127.0.0.1/a.png")), withUser}) {
        EXPECT_TRUE(load(url).isNull()) << url.toString().toStdString();
        EXPECT_TRUE(store.image(url).isNull());
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(AccountAvatarImageStore::isAllowedURL(QUrl(QStringLiteral("HTTPS://lh3.googleusercontent.com/a"))));
}

// The reply is delayed 50 ms, so the second load arrives while the first is in flight and shares
// its single request. The revision counts one insertion, and "IMAGE/PNG" shows the content type
// matches without regard to case.
TEST_F(AvatarImageStoreTest, OneDownloadPerAddress)
{
    const QUrl url = picture(QStringLiteral("ada.png"), FakeResponse::bytes(encodedImage(QSize(64, 48)), "IMAGE/PNG").withDelay(50ms));
    const auto first = start(url);
    const auto second = start(url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->has_value() && second->has_value(); }, 10'000));
    EXPECT_EQ((*first)->size(), QSize(64, 48));
    EXPECT_EQ((*second)->size(), QSize(64, 48));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(store.revision(), 1);
    EXPECT_FALSE(store.image(url).isNull());
}

// The limit is 5,000,000 bytes, and a body one byte over is refused. So is a declared length one
// byte over, even when the body is cut after 100 bytes. Also refused: empty bodies, 404, a
// non-image type, a redirect to plain http, bytes that do not decode, and a 5000 by 5000 declared
// size.
TEST_F(AvatarImageStoreTest, RefusedAnswersLeaveNothing)
{
    const QByteArray png = encodedImage(QSize(16, 16));
    server.on("GET", QStringLiteral("/plain"), FakeResponse::bytes(png, "image/png"));
    // The same port with the http scheme is a redirect target the store must not follow.
    const QUrl plainHttp(QStringLiteral("http://127.0.0.1:%1/plain").arg(server.port()));
    struct Row
    {
        const char *name;
        FakeResponse response;
    };
    const Row rows[] = {
        {"one byte over", FakeResponse::bytes(pngOfSize(5'000'001), "image/png")},
        {"declares one byte over", FakeResponse::filler(5'000'001, "image/png").truncatedAfter(100)},
        {"empty", FakeResponse::bytes(QByteArray(), "image/png")},
        {"not found", FakeResponse::bytes(png, "image/png", 404)},
        {"a page", FakeResponse::bytes(png, "text/html")},
        {"redirect to http", FakeResponse::redirect(plainHttp)},
        {"not an image", FakeResponse::bytes("GIF89a-not-really", "image/gif")},
        {"declares too many pixels", FakeResponse::bytes(blackPng(QSize(5000, 5000), 8, 0, false), "image/png")},
    };
    for (const Row &row : rows) {
        EXPECT_TRUE(load(picture(QStringLiteral("refused"), row.response)).isNull()) << row.name;
    }
    EXPECT_EQ(store.revision(), 0);
    EXPECT_EQ(store.entryCount(), 0);
    // Exactly 5,000,000 bytes is still accepted and decodes to the 8-pixel-wide picture.
    EXPECT_TRUE(load(picture(QStringLiteral("exactly"), FakeResponse::bytes(pngOfSize(5'000'000), "image/png"))).width() == 8);
}

TEST_F(AvatarImageStoreTest, LargePicturesAreDecodedSmall)
{
    // The 4000 by 3000 picture is decoded with its longer side at 512 and its aspect ratio kept:
    // 3000 times 512 over 4000 gives 384.
    const QImage image = load(picture(QStringLiteral("large"), FakeResponse::bytes(blackPng(QSize(4000, 3000), 8, 0, false), "image/png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(512, 384));
}

// The account picture is awaited: finding both places of the large-decode permit held, it asks the
// thumbnail that holds one to give it back, ahead of the thumbnails that wait.
TEST_F(AvatarImageStoreTest, LargePictureTakesTheDecodePermitFromThumbnails)
{
    // A 16-bit image decodes in full before it is scaled: 2 MiB here, over a limit of 1 MiB.
    const QUrl url = picture(QStringLiteral("large"), FakeResponse::bytes(blackPng(QSize(512, 512), 16, 2, false), "image/png"));
    const ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    // The test holds both permit places itself: an awaited lease kept for the whole test and a
    // thumbnail lease it can release.
    const LargeDecodePermit::Lease awaited = LargeDecodePermit::process().acquire(DecodePriority::awaited, {});
    LargeDecodePermit::Lease thumbnail = LargeDecodePermit::process().acquire(DecodePriority::thumbnail, {});
    const auto out = start(url);
    untilWaitingForPermit(1);
    EXPECT_TRUE(thumbnail.yielded());
    // Releasing the yielded thumbnail lease frees the place the picture waits for; 512 by 512
    // needs no scaling.
    thumbnail.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return out->has_value(); }, 10'000));
    EXPECT_EQ(out->value_or(QImage()).size(), QSize(512, 512));
}

// The entry cap is 24. Touching the first URL at i == 23 makes the second one the oldest, so the
// 25th insertion evicts the second URL and keeps the first.
TEST_F(AvatarImageStoreTest, CacheKeepsTheMostRecentlyUsedWithinItsBounds)
{
    QList<QUrl> urls;
    for (int i = 0; i < 25; ++i) {
        urls.append(picture(QStringLiteral("p%1").arg(i), FakeResponse::bytes(encodedImage(QSize(8, 8)), "image/png")));
        ASSERT_FALSE(load(urls.last()).isNull());
        if (i == 23)
            store.image(urls.first()); // a use: the first one is no longer the oldest
    }
    EXPECT_EQ(store.entryCount(), 24);
    EXPECT_FALSE(store.image(urls.first()).isNull());
    EXPECT_TRUE(store.image(urls.at(1)).isNull());

    store.clear();
    for (int i = 0; i < 5; ++i)
        ASSERT_FALSE(load(picture(QStringLiteral("big%1").arg(i), FakeResponse::bytes(pngOfSize(4'500'000), "image/png"))).isNull());
    // Each picture counts its 4,500,000 downloaded bytes. Four fit at 18,000,000, and a fifth
    // would exceed the byte bound, so big0, the oldest, is evicted.
    EXPECT_EQ(store.entryCount(), 4);
    EXPECT_EQ(store.cacheBytes(), 18'000'000);
    EXPECT_TRUE(store.image(server.url(QStringLiteral("big0"))).isNull());
}

TEST_F(AvatarImageStoreTest, ClearDuringADownloadInsertsNothing)
{
    // The reply is held until released, so clear happens after the request has reached the server
    // but before any bytes arrive.
    const QUrl url = picture(QStringLiteral("slow.png"), FakeResponse::bytes(encodedImage(QSize(8, 8)), "image/png").heldUntilReleased());
    const auto pending = start(url);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10'000));
    store.clear();
    server.releaseHeldResponses();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending->has_value(); }, 10'000));
    EXPECT_TRUE((*pending)->isNull());
    EXPECT_EQ(store.entryCount(), 0);
    // The load still finishes, with a null image; clear itself advances the revision and the late
    // download inserts nothing.
    EXPECT_EQ(store.revision(), 1) << "the clear only";
}
