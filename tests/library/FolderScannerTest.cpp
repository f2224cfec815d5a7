/*
 * Checks which entries FolderScanner reports for a folder, scanned recursively or not. The fixture
 * writes small encoded images and odd entries under a temporary root, runs a fresh scanner, and
 * turns each absolute result into a path relative to that root. Expectations can then be short
 * names, kept in the order the scanner returned them. The cases cover file kinds and content,
 * skipped AI_OUTPUT and ai_generated subtrees, plain-text order, unreadable folders and files, and
 * the extension check on its own.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "library/FolderScanner.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

class FolderScannerTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return m_root.filePath(relative); }

    void image(const QString &relative, const char *format = "png") const
    {
        // Parent folders are made first so that nested names such as sub/keep/z.png can be
        // written; the ASSERT in this void helper ends only the helper, not the calling test.
        QDir().mkpath(QFileInfo(path(relative)).path());
        ASSERT_TRUE(test::writeFile(path(relative), test::encodedImage(QSize(8, 6), format)));
    }

    QStringList scan(const QString &folder, bool recursive) const
    {
        QStringList relative;
        for (const QString &found : FolderScanner().scan(folder, recursive))
            relative.append(QDir(m_root.path()).relativeFilePath(found));
        return relative;
    }

    QTemporaryDir m_root;
};

// Only four entries pass: an upper-case extension counts, and a PNG named .jpg is kept. Dropped
// are the gif, the dot-name, the symlink, the folder and the pipe with image names, the text, a
// declared width of 70000 or of 0, and a PNG cut to 20 bytes.
TEST_F(FolderScannerTest, KeepsVisibleRegularImageFilesOnly)
{
    image("a.PNG");
    image("b.jpeg", "jpeg");
    image("c.gif", "gif");
    image(".d.png");
    image("w.webp", "webp");
    image("really-png.jpg");
    ASSERT_TRUE(QFile::link(path("a.PNG"), path("e.png")));
    ASSERT_TRUE(QDir().mkdir(path("folder.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(test::writeFile(path("photo.jpg"), "not an image at all"));
    ASSERT_TRUE(test::writeFile(path("wide.png"), test::pngDeclaring(70'000, 10)));
    ASSERT_TRUE(test::writeFile(path("empty.png"), test::pngDeclaring(0, 10)));
    ASSERT_TRUE(test::writeFile(path("cut.png"), test::encodedImage(QSize(8, 6)).left(20)));

    EXPECT_EQ(scan(m_root.path(), false), QStringList({"a.PNG", "b.jpeg", "really-png.jpg", "w.webp"}));
}

// Scanning "sub" drops the AI_OUTPUT and ai_generated subtrees and does not follow the link to
// elsewhere. When AI_OUTPUT itself is the scanned folder, its files are listed, so the skip
// applies only below the start.
TEST_F(FolderScannerTest, SkipsOutputFoldersBelowTheScannedFolder)
{
    image("top.png");
    image("sub/AI_OUTPUT/GENERAL/x.png");
    image("sub/ai_generated/260101/y.png");
    image("sub/keep/z.png");
    image(".hidden/h.png");
    QDir().mkpath(path("elsewhere"));
    image("elsewhere/linked.png");
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("sub/link")));

    EXPECT_EQ(scan(path("sub"), true), QStringList({"sub/keep/z.png"}));
    EXPECT_EQ(scan(m_root.path(), false), QStringList({"top.png"}));
    EXPECT_EQ(scan(path("sub/AI_OUTPUT"), true), QStringList({"sub/AI_OUTPUT/GENERAL/x.png"}));
}

// Order is by raw characters: "Z" sorts before "a", "a.png" before "a/z.png" because '.' is below
// '/', and "img10" before "img2" because '1' is below '2'.
TEST_F(FolderScannerTest, SortsByPlainPathText)
{
    for (const char *name : {"x/img2.png", "x/img10.png", "x/b.png", "x/a/z.png", "x/Z.png", "x/a.png"})
        image(name);
    EXPECT_EQ(scan(path("x"), true),
              QStringList({"x/Z.png", "x/a.png", "x/a/z.png", "x/b.png", "x/img10.png", "x/img2.png"}));
}

TEST_F(FolderScannerTest, UnreadableFolderGivesNothing)
{
    EXPECT_TRUE(FolderScanner().scan(path("missing"), true).isEmpty());
    image("file.png");
    const QString workingFolder = QDir::currentPath();
    // The working folder is the root, so an empty path read as "current folder" would find
    // file.png; the old folder is restored afterwards.
    ASSERT_TRUE(QDir::setCurrent(m_root.path()));
    EXPECT_TRUE(FolderScanner().scan(QString(), true).isEmpty()) << "an empty path is no folder";
    QDir::setCurrent(workingFolder);
    EXPECT_TRUE(FolderScanner().scan(path("file.png"), true).isEmpty());
}

TEST_F(FolderScannerTest, UnreadableFileIsSkipped)
{
    // Root ignores the permission bits, so the file would still be readable and the check would
    // mean nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    image("locked.png");
    // Only the owner-write bit is left, so the image exists but cannot be opened for reading.
    ASSERT_TRUE(QFile::setPermissions(path("locked.png"), QFileDevice::WriteOwner));
    EXPECT_TRUE(scan(m_root.path(), false).isEmpty());
}

TEST(FolderScannerExtensions, CompareTheLowerCasedExtension)
{
    // Only the last extension of the file name counts, in any case: a dot in a folder name, a name
    // that starts with a dot, and ".png.txt" all fail, and gif is not accepted.
    EXPECT_TRUE(FolderScanner::hasImageExtension("/a/b.WebP"));
    EXPECT_TRUE(FolderScanner::hasImageExtension("/a.b/c.JPG"));
    EXPECT_FALSE(FolderScanner::hasImageExtension("/a.png/c"));
    EXPECT_FALSE(FolderScanner::hasImageExtension("/a/.png"));
    EXPECT_FALSE(FolderScanner::hasImageExtension("/a/b.gif"));
    EXPECT_FALSE(FolderScanner::hasImageExtension("/a/b.png.txt"));
}

} // namespace
