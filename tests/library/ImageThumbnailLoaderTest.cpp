#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QImageWriter>
#include <QTemporaryDir>

#include "library/ImageThumbnailLoader.h"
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

    for (const char *name : {"missing.png", "huge.png", "text.png", "cut.jpg", "pipe.png"})
        EXPECT_TRUE(load(folder.filePath(name), 64).isNull()) << name;
    EXPECT_TRUE(load(folder.filePath("huge.png"), 0).isNull());
}

} // namespace
