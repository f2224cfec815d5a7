// The avatar's placeholder choice and mark sizes, and where the Google mark comes from.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "views/account/AccountAvatar.h"
#include "views/account/AccountTypes.h"
#include "views/account/GoogleLogo.h"

using namespace lumerant;

namespace {

// One row of the content table. It holds the trace name, whether the picture is already cached,
// the photo address, the account's provider ids, whether the Google logo image is available, and
// the content the avatar must choose.
struct AvatarRow
{
    const char *name;
    bool cached;
    QUrl url;
    QSet<QString> providers;
    bool logo;
    AccountAvatar::Content content;
};

TEST(AccountAvatar, ContentFollowsPhotoProviderAndLogo)
{
    using C = AccountAvatar::Content;
    const QUrl photo(QStringLiteral("https://images.example.com/a.png"));
    const QSet<QString> both{googleProviderID, appleProviderID};
    // The rows trace the order of choice. A cached photo wins. An address that is not cached gives
    // Person, whether it is still loading or is a file address, even with providers linked. With
    // no address, Google outranks Apple, and it drops to GoogleSymbol when the logo is missing.
    // Ids that are not Google or Apple count as none.
    const QList<AvatarRow> rows{
        {"cached photo", true, photo, both, true, C::Photo},
        {"photo still loading", false, photo, both, true, C::Person},
        {"refused photo address", false, QUrl(QStringLiteral("file:///etc/passwd")), both, true, C::Person},
        {"both providers", false, {}, both, true, C::Google},
        {"both, logo missing", false, {}, both, false, C::GoogleSymbol},
        {"Apple only", false, {}, {appleProviderID}, true, C::Apple},
        {"none", false, {}, {}, true, C::Person},
        {"unknown ids only", false, {}, {QStringLiteral("password"), QStringLiteral("phone")}, true, C::Person},
    };
    for (const AvatarRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AccountAvatar::content(row.cached, row.url, row.providers, row.logo), row.content);
    }
    // A provider stands in for the picture only when there is no photo address: with both
    // providers linked it is Google, and with an address it is none.
    EXPECT_EQ(AccountAvatar::placeholderProviderID({}, both), googleProviderID);
    EXPECT_EQ(AccountAvatar::placeholderProviderID(photo, both), std::nullopt);
}

TEST(AccountAvatar, MarkSizesScaleWithTheDiameter)
{
    EXPECT_DOUBLE_EQ(AccountAvatar::logoInset(56), 11.2);
    // The expected values are fixed fractions of the diameter. The logo inset is 0.2 of it (56 ×
    // 0.2 = 11.2 and 30 × 0.2 = 6), the symbol mark 0.54 (56 × 0.54 = 30.24) and the Apple mark
    // 0.45 (30 × 0.45 = 13.5). EXPECT_DOUBLE_EQ allows only a few ulps of difference, so the
    // formulas must land on these doubles.
    EXPECT_DOUBLE_EQ(AccountAvatar::symbolMarkSize(56), 30.24);
    EXPECT_DOUBLE_EQ(AccountAvatar::logoInset(30), 6);
    EXPECT_DOUBLE_EQ(AccountAvatar::appleMarkSize(30), 13.5);
}

TEST(GoogleLogo, ComesOnlyFromTheApplicationsResources)
{
    // With no argument the logo must load; the last check of this test compares against that same
    // default image.
    EXPECT_FALSE(GoogleLogo::image().isNull());

    // A logo planted in the working directory is never read, not even when the resource is gone.
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Resources")));
    QImage planted(8, 8, QImage::Format_ARGB32);
    planted.fill(Qt::red);
    ASSERT_TRUE(planted.save(folder.filePath(QStringLiteral("Resources/GoogleLogo.png"))));
    // The working directory is process-wide, so it is saved here and put back at the end for the
    // tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    EXPECT_TRUE(GoogleLogo::image(QStringLiteral(":/lumerant/views/Missing.png")).isNull());
    // The planted file exists at this relative path, yet the call still gives a null image.
    EXPECT_TRUE(GoogleLogo::image(QStringLiteral("Resources/GoogleLogo.png")).isNull());
    // The default logo's first pixel is not the planted red, so the default is not read from the
    // working directory either.
    EXPECT_NE(GoogleLogo::image().pixelColor(0, 0), QColor(Qt::red));
    QDir::setCurrent(previous);
}

} // namespace
