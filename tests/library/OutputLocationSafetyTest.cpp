/*
 * Checks OutputLocationSafety on real folders and links: recognising trash folders by exact path
 * components, deciding whether a URL is an existing local directory fit for output, testing
 * containment by whole components, and judging child paths by where their links really lead. Links
 * are resolved before any judgement, so a link into the trash or out of the root is treated as its
 * destination, and a link loop resolves to nothing.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "library/OutputLocationSafety.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

// Turns a local path into a file URL, the form the URL-taking checks expect.
QUrl local(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

class OutputLocationSafetyTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    // Creates the folder with any missing parents and returns its full path.
    QString makeFolder(const QString &relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }

    QTemporaryDir m_root;
};

TEST(OutputLocationTrash, NamedTrashFoldersByWholeExactComponents)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Only whole components count: ".Trash", ".Trashes", ".Trash-" followed by digits, and the
    // Trash folder under the generic data location. Near misses such as "Trash", ".trash",
    // ".Trash-x", ".Trashcan" and "Trashy" are not trash, and a path that steps back out with ".."
    // is judged after that step.
    const QList<std::pair<QString, bool>> rows{
        {"/Users/u/.Trash/x", true},
        {"/Volumes/V/.Trashes/501/x", true},
        {"/media/disk/.Trash-1000/files/x", true},
        {"/media/disk/.Trash/1000/files/x", true},
        {dataHome + "/Trash/files/x", true},
        {dataHome + "/Trash", true},
        {"/Users/u/Trash/x", false},
        {"/Users/u/.trash/x", false},
        {"/media/disk/.Trash-x/files", false},
        {"/media/disk/.Trashcan/x", false},
        {dataHome + "/Trashy/x", false},
        {"/Users/u/.Trash/../x", false},
    };
    for (const auto &[path, expected] : rows)
        EXPECT_EQ(OutputLocationSafety::isTrashPath(local(path)), expected) << qPrintable(path);
    // A non-local URL is judged by its path components alone.
    EXPECT_TRUE(OutputLocationSafety::isTrashPath(QUrl("https://example.com/.Trash/x")));
    EXPECT_FALSE(OutputLocationSafety::isTrashPath(QUrl("https://example.com/Trash/x")));
}

TEST_F(OutputLocationSafetyTest, TrashReachedThroughALinkIsTrash)
{
    const QString inner = makeFolder(".Trash/inner");
    // "innocent" is a link into a .Trash folder, so it and a child not yet created both count as
    // trash, and it is no safe directory.
    ASSERT_TRUE(QFile::link(inner, path("innocent")));
    EXPECT_TRUE(OutputLocationSafety::isTrashPath(local(path("innocent"))));
    EXPECT_TRUE(OutputLocationSafety::isTrashPath(local(path("innocent/not-yet-made"))));
    EXPECT_FALSE(OutputLocationSafety::isSafeDirectory(local(path("innocent")), false));
}

TEST_F(OutputLocationSafetyTest, SafeDirectoryMustBeAnExistingLocalFolderOutsideTheTrash)
{
    const QString folder = makeFolder("out");
    makeFolder(".Trash-1000/files/old");
    ASSERT_TRUE(test::writeFile(path("file.txt"), "x"));
    ASSERT_TRUE(QFile::link(folder, path("link-to-out")));

    // The second argument demands write access; a link to a valid folder is accepted like the
    // folder itself.
    EXPECT_TRUE(OutputLocationSafety::isSafeDirectory(local(folder), true));
    EXPECT_TRUE(OutputLocationSafety::isSafeDirectory(local(path("link-to-out")), true));
    EXPECT_FALSE(OutputLocationSafety::isSafeDirectory(QUrl("https://example.com/out"), false));
    EXPECT_FALSE(OutputLocationSafety::isSafeDirectory(local(path("missing")), false));
    EXPECT_FALSE(OutputLocationSafety::isSafeDirectory(local(path("file.txt")), false));
    EXPECT_FALSE(OutputLocationSafety::isSafeDirectory(local(path(".Trash-1000/files/old")), false));
}

TEST_F(OutputLocationSafetyTest, ReadOnlyFolderIsSafeOnlyWithoutTheWritableRequirement)
{
    // Permission bits do not stop the super-user, so the read-only case cannot be observed there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    const QString folder = makeFolder("read-only");
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_TRUE(OutputLocationSafety::isSafeDirectory(local(folder), false));
    EXPECT_FALSE(OutputLocationSafety::isSafeDirectory(local(folder), true));
    // Write access is restored so that QTemporaryDir can delete the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(OutputLocationContainment, ByWholeComponentsAfterStandardisation)
{
    // Containment works on standardised paths and whole components: "/a/bc" is not inside "/a/b",
    // "/a/b/../c" leaves it, a trailing slash is ignored and "/" contains every path.
    const QList<std::tuple<const char *, const char *, bool>> rows{
        {"/a/b", "/a/b", true},     {"/a/b/c", "/a/b", true},   {"/a/bc", "/a/b", false},
        {"/a/b/../b/c", "/a/b", true}, {"/a/b/../c", "/a/b", false}, {"/anything", "/", true},
        {"/", "/", true},           {"/a/b/", "/a/b", true},    {"/a", "/a/b", false},
    };
    for (const auto &[child, root, expected] : rows)
        EXPECT_EQ(OutputLocationSafety::isContained(child, root), expected) << child << " in " << root;
}

TEST_F(OutputLocationSafetyTest, ChildPathsAreJudgedWhereTheyReallyLead)
{
    const QString root = makeFolder("root");
    const QString outside = makeFolder("outside");
    makeFolder("root/inside");
    ASSERT_TRUE(QFile::link(outside, path("root/escape")));
    ASSERT_TRUE(QFile::link(path("root/inside"), path("root/shortcut")));
    ASSERT_TRUE(QFile::link(path("outside/not-made"), path("root/dangling")));

    // A missing tail is allowed once the existing part resolves inside the root, so "shortcut/new"
    // stays in through its link, while "escape" and "dangling" lead outside. A ".." step out and a
    // .Trash folder under the root are refused too.
    const QList<std::pair<const char *, bool>> rows{
        {"root/AI_OUTPUT/GENERAL/photo", true},
        {"root/inside", true},
        {"root/shortcut/new", true},
        {"root/escape", false},
        {"root/escape/new/deeper", false},
        {"root/dangling/new", false},
        {"root/../outside/new", false},
        {"root/.Trash/new", false},
    };
    for (const auto &[child, expected] : rows)
        EXPECT_EQ(OutputLocationSafety::isSafeChildPath(local(path(child)), local(root)), expected) << child;
    // A root that does not exist makes every child unsafe.
    EXPECT_FALSE(OutputLocationSafety::isSafeChildPath(local(path("missing/x")), local(path("missing"))));
}

TEST_F(OutputLocationSafetyTest, SafeChildDirectoryIsTheResolvedFolderInsideTheRoot)
{
    const QString root = makeFolder("root");
    makeFolder("root/a/b");
    makeFolder("outside");
    ASSERT_TRUE(QFile::link(path("root/a"), path("root/link")));
    ASSERT_TRUE(QFile::link(path("outside"), path("root/escape")));

    // The result is the canonical path of the real folder, here root/a/b reached through the link.
    EXPECT_EQ(OutputLocationSafety::safeChildDirectory(local(path("root/link/b")), local(root)),
              local(QDir(path("root/a/b")).canonicalPath()));
    EXPECT_EQ(OutputLocationSafety::safeChildDirectory(local(path("root/escape")), local(root)), std::nullopt);
    EXPECT_EQ(OutputLocationSafety::safeChildDirectory(local(path("root/missing")), local(root)), std::nullopt);
}

TEST_F(OutputLocationSafetyTest, LinkLoopsAreRefused)
{
    const QString root = makeFolder("root");
    // a and b point at each other, so resolution cannot finish and yields an empty path.
    ASSERT_TRUE(QFile::link(path("root/b"), path("root/a")));
    ASSERT_TRUE(QFile::link(path("root/a"), path("root/b")));
    EXPECT_TRUE(OutputLocationSafety::resolvedPath(path("root/a/x")).isEmpty());
    EXPECT_FALSE(OutputLocationSafety::isSafeChildPath(local(path("root/a/x")), local(root)));
}

} // namespace
