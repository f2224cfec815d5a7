/*
 * Renders the test Gallery.qml at 1400 by 1080 once for each language and appearance pair from
 * test::screenshotVariants, and checks that each pass saves a PNG named after its pair.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "DesignTestQml.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

class GalleryScreenshot : public ::testing::TestWithParam<test::ScreenshotVariant>
{
};

TEST_P(GalleryScreenshot, EveryComponentRendersToPng)
{
    const auto [language, appearance] = GetParam();
    test::ViewHarness view(QSize(1400, 1080));
    view.stores().setLanguage(QString::fromLatin1(language));
    view.stores().setAppearance(QString::fromLatin1(appearance));
    // A failed load stops the test here, so no PNG is attempted for a gallery that did not load.
    ASSERT_NE(view.loadSource(test::designTestQml("Gallery.qml")), nullptr);
    const QString stem = QStringLiteral("design-gallery-%1-%2").arg(QString::fromLatin1(language), QString::fromLatin1(appearance));
    EXPECT_TRUE(QFile::exists(view.savePng(stem)));
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, GalleryScreenshot, test::screenshotVariants(),
                         test::screenshotVariantName);

} // namespace
} // namespace lumerant
