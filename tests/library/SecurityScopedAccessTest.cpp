/*
 * Checks SecurityScopedAccess. retain records local URLs once each as the active set, and
 * releaseAll empties that set. The static bookmarks call makes data only for local files that
 * exist. resolve turns bookmark data back into URLs, counting entries it cannot use as failures
 * and flagging replaced files as stale. The URLs it resolves join the active set.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "library/SecurityScopedAccess.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

QUrl localUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

TEST(SecurityScopedAccess, RetainRecordsEachUrlOnce)
{
    QTemporaryDir folder;
    SecurityScopedAccess access;
    const QUrl out = localUrl(folder.path());
    // The repeated URL and its "/./" spelling both end up as the single entry out, and the
    // non-local URL in the next call is not recorded.
    access.retain({out, localUrl(folder.path() + "/./"), out});
    access.retain({out, QUrl("https://example.com/x")});
    EXPECT_EQ(access.active(), QList<QUrl>{out});

    access.releaseAll();
    EXPECT_TRUE(access.active().isEmpty());
    // After releaseAll the same URL can be retained again.
    access.retain({out});
    EXPECT_EQ(access.active(), QList<QUrl>{out});
}

TEST(SecurityScopedAccess, BookmarksResolveBackToTheirPaths)
{
    QTemporaryDir folder;
    const QString first = folder.filePath("a.png");
    const QString second = folder.filePath("b.png");
    ASSERT_TRUE(test::writeFile(first, "a"));
    ASSERT_TRUE(test::writeFile(second, "b"));

    // Four inputs give two bookmarks: the missing file and the non-local URL give none, and the
    // rest keep their order.
    const QList<QByteArray> bookmarks = SecurityScopedAccess::bookmarks(
        {localUrl(first), localUrl(folder.filePath("missing.png")), QUrl("https://example.com/x"), localUrl(second)});
    ASSERT_EQ(bookmarks.size(), 2);

    SecurityScopedAccess access;
    // The "garbage" entry and the empty entry are the two failures; the valid bookmarks resolve in
    // input order.
    const SecurityScopedResolution resolution = access.resolve(QList<QByteArray>{bookmarks[0], "garbage", bookmarks[1], {}});
    EXPECT_EQ(resolution.urls, (QList<QUrl>{localUrl(first), localUrl(second)}));
    EXPECT_FALSE(resolution.hasStaleBookmark);
    EXPECT_EQ(resolution.failedCount, 2);
    EXPECT_EQ(access.active(), resolution.urls);
}

TEST(SecurityScopedAccess, ReplacedFilesAreStaleAndRemovedFilesFail)
{
    QTemporaryDir folder;
    const QString replaced = folder.filePath("replaced.png");
    const QString removed = folder.filePath("removed.png");
    ASSERT_TRUE(test::writeFile(replaced, "old"));
    ASSERT_TRUE(test::writeFile(removed, "x"));
    const QList<QByteArray> bookmarks = SecurityScopedAccess::bookmarks({localUrl(replaced), localUrl(removed)});
    ASSERT_EQ(bookmarks.size(), 2);

    // Keep the old inode alive so the new file cannot reuse its number.
    ASSERT_TRUE(QFile::rename(replaced, folder.filePath("old.png")));
    // A new file under the old path resolves to that path but marks the result stale, while the
    // removed file counts as one failure.
    ASSERT_TRUE(test::writeFile(replaced, "new"));
    ASSERT_TRUE(QFile::remove(removed));

    SecurityScopedAccess access;
    const SecurityScopedResolution resolution = access.resolve(bookmarks);
    EXPECT_EQ(resolution.urls, QList<QUrl>{localUrl(replaced)});
    EXPECT_TRUE(resolution.hasStaleBookmark);
    EXPECT_EQ(resolution.failedCount, 1);
}

TEST(SecurityScopedAccess, NoBookmarksResolveToNothing)
{
    SecurityScopedAccess access;
    // An absent list and an empty list both give an empty result with no failures.
    for (const auto &input : {std::optional<QList<QByteArray>>{}, std::optional<QList<QByteArray>>{QList<QByteArray>{}}}) {
        const SecurityScopedResolution resolution = access.resolve(input);
        EXPECT_TRUE(resolution.urls.isEmpty());
        EXPECT_FALSE(resolution.hasStaleBookmark);
        EXPECT_EQ(resolution.failedCount, 0);
    }
}

} // namespace
