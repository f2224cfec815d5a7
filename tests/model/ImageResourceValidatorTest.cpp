#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "model/ImageResourceValidator.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

struct DimensionCase
{
    quint32 width;
    quint32 height;
    bool safe;
};

class ImageDimensionTest : public ::testing::TestWithParam<DimensionCase>
{
};

// The crafted headers carry the pixel data of a 16 × 16 image: only a check that reads the header
// alone can accept the large ones, so these also show that no pixels are decoded or allocated.
TEST_P(ImageDimensionTest, LimitsComeFromTheHeaderAlone)
{
    const DimensionCase row = GetParam();
    const ImageSource png = ImageSource::data(test::pngDeclaring(row.width, row.height));
    EXPECT_EQ(ImageResourceValidator::isSafe(png), row.safe);
    if (row.safe) {
        EXPECT_EQ(ImageResourceValidator::headerSize(png), QSize(int(row.width), int(row.height)));
    }
    // libjpeg itself stops at 65,500 pixels a side.
    if (row.width <= 65'500 && row.height <= 65'500) {
        const ImageSource jpeg = ImageSource::data(test::jpegDeclaring(quint16(row.width), quint16(row.height)));
        EXPECT_EQ(ImageResourceValidator::isSafe(jpeg), row.safe) << "jpeg";
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, ImageDimensionTest,
                         ::testing::Values(DimensionCase{10'000, 15'000, true}, DimensionCase{12'248, 12'248, false},
                                           DimensionCase{65'535, 2'288, true}, DimensionCase{65'535, 2'289, false},
                                           DimensionCase{65'536, 1, false}, DimensionCase{1, 65'536, false},
                                           DimensionCase{0, 0, false}, DimensionCase{0, 10, false},
                                           DimensionCase{1, 1, true}),
                         [](const auto &row) {
                             return std::to_string(row.param.width) + "x" + std::to_string(row.param.height);
                         });

TEST(ImageResourceValidatorData, CapAndContentDecide)
{
    const QByteArray png = test::encodedImage(QSize(20, 10));
    const auto atCap = ImageResourceValidator::source(png, png.size());
    EXPECT_TRUE(atCap);
    EXPECT_TRUE(ImageResourceValidator::source(png, std::nullopt));

    const auto overCap = ImageResourceValidator::source(png, png.size() - 1);
    ASSERT_FALSE(overCap);
    EXPECT_EQ(overCap.error().kind(), AppError::Kind::responseTooLarge);

    // A vector document is no image with a header: its size comes only from parsing all of it.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";
    for (const QByteArray &bad :
         {QByteArray(100, 't'), QByteArray(), png.left(24), test::pngDeclaring(70'000, 10), svg}) {
        const auto refused = ImageResourceValidator::source(bad, 1'000);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), AppError::Kind::invalidImage);
    }
}

TEST(ImageResourceValidatorFile, CappedFormAcceptsOnlyRegularFilesWithinTheCap)
{
    QTemporaryDir folder;
    const QByteArray png = test::encodedImage(QSize(20, 10));
    const QString image = folder.filePath("image.png");
    ASSERT_TRUE(test::writeFile(image, png));
    ASSERT_TRUE(QFile::link(image, folder.filePath("link.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(test::writeFile(folder.filePath("png-named.jpg"), png));
    ASSERT_TRUE(test::writeFile(folder.filePath("text.jpg"), "plain text"));

    EXPECT_TRUE(ImageResourceValidator::source(image, png.size()));
    EXPECT_TRUE(ImageResourceValidator::source(folder.filePath("png-named.jpg"), png.size()));
    EXPECT_FALSE(ImageResourceValidator::source(image, png.size() - 1));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("link.png"), png.size()));
    EXPECT_FALSE(ImageResourceValidator::source(folder.path(), png.size()));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("missing.png"), png.size()));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("text.jpg"), png.size()));

    // Without a cap a link is followed, but a pipe is still refused without waiting for a writer.
    EXPECT_TRUE(ImageResourceValidator::source(folder.filePath("link.png"), std::nullopt));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("pipe.png"), std::nullopt));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("pipe.png"), png.size()));
}

TEST(ImageResourceValidatorThumbnail, FeaturePrintThumbnailIsBoundedAndKeepsSmallImages)
{
    const ImageSource large = ImageSource::data(test::encodedImage(QSize(3'000, 1'000), "jpeg"));
    EXPECT_EQ(ImageResourceValidator::featurePrintThumbnail(large).size(), QSize(2'048, 683));
    const ImageSource small = ImageSource::data(test::encodedImage(QSize(300, 200)));
    EXPECT_EQ(ImageResourceValidator::featurePrintThumbnail(small).size(), QSize(300, 200));
    EXPECT_TRUE(ImageResourceValidator::featurePrintThumbnail(ImageSource::data(test::pngDeclaring(4'000, 4'000))).isNull());
}

TEST(ImageResourceValidatorThumbnail, FileSwappedAfterTheGateIsNotDecoded)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("image.png");
    ASSERT_TRUE(test::writeFile(path, test::encodedImage(QSize(20, 10))));
    const std::optional<ImageSource> source = ImageResourceValidator::source(path, 10'000'000);
    ASSERT_TRUE(source);

    // A real image one pixel wider than the limit: it would decode, so only a second look at the
    // header keeps it out.
    const QByteArray tooWide = test::encodedImage(QSize(65'536, 1));
    ASSERT_TRUE(test::writeFile(path, tooWide));
    EXPECT_TRUE(ImageResourceValidator::featurePrintThumbnail(*source).isNull());
    EXPECT_TRUE(ImageResourceValidator::thumbnail(ImageSource::data(tooWide), 64).isNull());
}

} // namespace
