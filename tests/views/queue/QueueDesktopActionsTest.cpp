/*
 * Checks QueueDesktopActions against a FakeDesktopActions that logs each open and reveal, with the
 * result guard given as a lambda. A result is opened or revealed only when the guard accepts its
 * path. A source is revealed only when its cleaned path is one of the given images. A folder opens
 * only when it is one of the listed roots and an existing directory, and not a link or a file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "views/common/FakeDesktopActions.h"
#include "views/queue/QueueDesktopActions.h"

using namespace lumerant;

TEST(QueueDesktopActions, ResultsReachTheDesktopOnlyThroughTheGuard)
{
    test::FakeDesktopActions desktop;
    QStringList checked;
    // Records every path it is asked about and accepts only /old-output/result.png.
    const QueueDesktopActions actions(desktop, [&](const QString &path) {
        checked.append(path);
        return path == "/old-output/result.png";
    });
    // An output folder chosen later does not matter: the result's own file is checked.
    EXPECT_TRUE(actions.openResult("/old-output/result.png"));
    EXPECT_TRUE(actions.revealResult("/old-output/result.png"));
    EXPECT_FALSE(actions.openResult("/out/run.desktop"));
    EXPECT_FALSE(actions.revealResult("/out/link.png"));
    // The guard saw four paths (two for result.png, run.desktop, link.png), so an empty path is
    // refused before it reaches the guard.
    EXPECT_FALSE(actions.openResult({}));
    EXPECT_EQ(desktop.calls, QStringList({"open /old-output/result.png", "reveal /old-output/result.png"}));
    EXPECT_EQ(checked.size(), 4);
}

TEST(QueueDesktopActions, SourcesAreRevealedOnlyWhenTheyAreTheEnginesImages)
{
    test::FakeDesktopActions desktop;
    const QueueDesktopActions actions(desktop, [](const QString &) { return false; });
    const QStringList images{"/in/a/x.png"};
    // "/in/a/./x.png" matches /in/a/x.png once cleaned, and the cleaned path is the one revealed.
    EXPECT_TRUE(actions.revealSource("/in/a/./x.png", images));
    EXPECT_FALSE(actions.revealSource("/etc/passwd", images));
    // The prompt-only marker is not among the images, so it is refused.
    EXPECT_FALSE(actions.revealSource(QStringLiteral("__PROMPT_ONLY__"), images));
    EXPECT_EQ(desktop.calls, QStringList{"reveal /in/a/x.png"});
}

TEST(QueueDesktopActions, FoldersOpenOnlyWhenTheyAreExistingInputRoots)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath("root");
    QDir().mkpath(root);
    QDir().mkpath(dir.filePath("other"));
    // "link" is a symbolic link to root and "file" is an empty regular file; both are listed as
    // roots, yet neither may open.
    QFile::link(root, dir.filePath("link"));
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);

    test::FakeDesktopActions desktop;
    const QueueDesktopActions actions(desktop, [](const QString &) { return true; });
    const QStringList roots{root, dir.filePath("link"), dir.filePath("file"), dir.filePath("gone")};
    // root + "/." is cleaned to root and opens under that path.
    EXPECT_TRUE(actions.openRootFolder(root + "/.", roots));
    for (const char *name : {"other", "link", "file", "gone"})
        EXPECT_FALSE(actions.openRootFolder(dir.filePath(name), roots)) << name;
    EXPECT_EQ(desktop.calls, QStringList{"open " + root});
}
