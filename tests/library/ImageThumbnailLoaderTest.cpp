#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QImageWriter>
#include <QTemporaryDir>

#include "base/Background.h"
#include "library/ImageThumbnailLoader.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "model/JpegDecoder.h"
#include "model/ImageResourceValidator.h"
#include "support/LargeDecodePermitWaits.h"
#include "support/ScopedLargeDecodeBytes.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

QImage load(const QString &path, int maxPixelSize)
{
    return QCoro::waitFor(ImageThumbnailLoader::load(path, maxPixelSize));
}

TEST(ImageThumbnailLoader, ScalesDownToTheRequestedSizeOnly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(test::writeFile(folder.filePath("wide.jpg"), test::encodedImage(QSize(400, 100), "jpeg")));
    ASSERT_TRUE(test::writeFile(folder.filePath("small.webp"), test::encodedImage(QSize(30, 20), "webp")));

    const QImage wide = load(folder.filePath("wide.jpg"), 120);
    EXPECT_EQ(wide.size(), QSize(120, 30));
    EXPECT_EQ(wide.devicePixelRatio(), 1.0);
    EXPECT_EQ(load(folder.filePath("small.webp"), 120).size(), QSize(30, 20));
}

TEST(ImageThumbnailLoader, AppliesTheStoredOrientation)
{
    QTemporaryDir folder;
    QImage landscape(200, 100, QImage::Format_RGB32);
    landscape.fill(Qt::red);
    QImageWriter writer(folder.filePath("turned.jpg"), "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(landscape));

    EXPECT_EQ(load(folder.filePath("turned.jpg"), 50).size(), QSize(25, 50));
}

TEST(ImageThumbnailLoader, RefusesWhatFailsTheImageChecks)
{
    QTemporaryDir folder;
    ASSERT_TRUE(test::writeFile(folder.filePath("huge.png"), test::pngDeclaring(20'000, 20'000)));
    ASSERT_TRUE(test::writeFile(folder.filePath("text.png"), "hello"));
    ASSERT_TRUE(test::writeFile(folder.filePath("cut.jpg"), test::encodedImage(QSize(64, 64), "jpeg").left(30)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("pipe.png")).constData(), 0600), 0);
    const QByteArray manyScans = test::progressiveGreyJpeg(QSize(64, 64), JpegDecoder::maximumScans + 1);
    ASSERT_TRUE(test::writeFile(folder.filePath("many-scans.jpg"), manyScans));

    for (const char *name : {"missing.png", "huge.png", "text.png", "cut.jpg", "pipe.png", "many-scans.jpg"})
        EXPECT_TRUE(load(folder.filePath(name), 64).isNull()) << name;
    EXPECT_TRUE(load(folder.filePath("huge.png"), 0).isNull());
}

// A thumbnail nobody will show any more costs no decode.
TEST(ImageThumbnailLoader, ACancelledLoadIsDroppedUndecoded)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("photo.png");
    ASSERT_TRUE(test::writeFile(path, test::encodedImage(QSize(64, 64), "png")));
    const CancelToken cancelled = CancelToken::create();
    cancelled.cancel();
    EXPECT_TRUE(QCoro::waitFor(ImageThumbnailLoader::load(path, 32, cancelled)).isNull());
    EXPECT_TRUE(ImageThumbnailLoader::loadBlocking(path, 32, cancelled).isNull());
    EXPECT_EQ(load(path, 32).size(), QSize(32, 32)) << "the same file, asked for again, decodes";
}

// A load that waits for the large-decode permit leaves as soon as it is cancelled, not when the
// permit comes free: its thread goes back to the thumbnails still on screen.
TEST(ImageThumbnailLoader, ACancelledLoadWaitingForTheLargeDecodePermitEndsAtOnce)
{
    QTemporaryDir folder;
    // A 16-bit image decodes in full before it is scaled: 2 MiB here, made large for the test.
    const QString large = folder.filePath("large.png");
    ASSERT_TRUE(test::writeFile(large, test::blackPng({512, 512}, 16, 2, false)));
    const test::ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    std::vector<LargeDecodePermit::Lease> held = test::holdEveryPlace();

    for (const auto purpose : {ImageThumbnailLoader::Purpose::thumbnail, ImageThumbnailLoader::Purpose::preview}) {
        const CancelToken cancel = CancelToken::create();
        QCoro::Task<QImage> load = ImageThumbnailLoader::load(large, 64, cancel, purpose);
        test::untilWaitingForPermit(1);
        cancel.cancel();
        // Only a guard against hanging: a load that leaves at once ends at once.
        const QDeadlineTimer guard(std::chrono::seconds(60));
        while (!load.isReady() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(load.isReady()) << "the load waited for the permit after its cancel";
        EXPECT_TRUE(QCoro::waitFor(std::move(load)).isNull());
        EXPECT_EQ(LargeDecodePermit::process().waiting(), 0);
    }
}

QCoro::Task<> saveOnePreset(LibraryStore &store, bool &acknowledged)
{
    acknowledged = co_await store.savePreset(PromptPreset{.name = QStringLiteral("dusk"), .prompt = QStringLiteral("a pier")});
}

// Decodes that wait for the large-decode permit hold their threads meanwhile; they must not
// be threads that a save needs.
TEST(ImageThumbnailLoader, DecodesWaitingForTheLargeDecodePermitLeaveSavesTheirThreads)
{
    QTemporaryDir folder;
    LibraryStore store{Persistence(folder.filePath(QStringLiteral("data")))};
    QCoro::waitFor(store.loadPersistedContent());
    // A 16-bit image decodes in full before it is scaled: 4 MiB here, made large for the test.
    const QString large = folder.filePath("large.png");
    ASSERT_TRUE(test::writeFile(large, test::blackPng({512, 512}, 16, 2, false)));
    const test::ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    std::vector<LargeDecodePermit::Lease> held = test::holdEveryPlace();

    // As many waiting decodes as the shared background pool has threads.
    std::vector<QCoro::Task<QImage>> loads;
    for (int i = 0; i < backgroundPool(BackgroundPriority::Utility).maxThreadCount(); ++i)
        loads.push_back(ImageThumbnailLoader::load(large, 64));
    bool acknowledged = false;
    QCoro::Task<> save = saveOnePreset(store, acknowledged);
    // Only a guard against hanging: a save that finishes passes at once.
    const QDeadlineTimer guard(std::chrono::seconds(60));
    while (!save.isReady() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(save.isReady()) << "the save waited behind the decodes";
    EXPECT_TRUE(acknowledged);

    held.clear();
    for (QCoro::Task<QImage> &load : loads)
        EXPECT_EQ(QCoro::waitFor(std::move(load)).size(), QSize(64, 64));
    QCoro::waitFor(std::move(save));
}

} // namespace
