#include <gtest/gtest.h>

#include <QFile>

#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

QByteArray testQml(const char *name)
{
    QFile file(QStringLiteral(LUMERANT_DESIGN_TEST_QML "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

class GalleryScreenshot : public ::testing::TestWithParam<test::ScreenshotVariant>
{
};

TEST_P(GalleryScreenshot, EveryComponentRendersToPng)
{
    const auto [language, appearance] = GetParam();
    test::ViewHarness view(QSize(1400, 1080));
    view.stores().setLanguage(QString::fromLatin1(language));
    view.stores().setAppearance(QString::fromLatin1(appearance));
    ASSERT_NE(view.loadSource(testQml("Gallery.qml")), nullptr);
    const QString stem = QStringLiteral("design-gallery-%1-%2").arg(QString::fromLatin1(language), QString::fromLatin1(appearance));
    EXPECT_TRUE(QFile::exists(view.savePng(stem)));
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, GalleryScreenshot, test::screenshotVariants(),
                         test::screenshotVariantName);

} // namespace
} // namespace lumerant
