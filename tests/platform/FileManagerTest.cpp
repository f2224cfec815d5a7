/*
 * Serves a recording file manager on a private D-Bus and drives FileManager through it with a test
 * opener that records URLs and returns a chosen answer. The tests check the order of fallbacks:
 * the file manager's interface first, then the opener once the service is gone, and finally the
 * opener's own false answer.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QCoroTask>
#include <QDBusConnection>
#include <QTest>

#include "PrivateBus.h"
#include "platform/FileManager.h"

namespace lumerant {
namespace {

// The file manager's D-Bus interface, recording what it was asked to show.
class RecordingFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList folders;
    QStringList items;

public Q_SLOTS:
    // The second argument, unnamed here, is ignored.
    void ShowFolders(const QStringList &uris, const QString &) { folders += uris; }
    void ShowItems(const QStringList &uris, const QString &) { items += uris; }
};

struct Opened
{
    QList<QUrl> urls;
    bool answer = true;
};

FileManager::Opener recording(Opened &opened)
{
    // Returns opened.answer at call time, so changing the answer later affects the calls after it.
    return [&opened](const QUrl &url) {
        opened.urls.append(url);
        return opened.answer;
    };
}

bool shown(QCoro::Task<bool> task)
{
    // Blocks until the coroutine finishes and returns its result.
    return QCoro::waitFor(std::move(task));
}

// The file manager's interface goes first; the desktop's opener takes the folder when no file
// manager answers; with neither, the caller learns that nothing showed it.
TEST(FileManager, TheFileManagerFirstThenTheOpenerElseNothing)
{
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    RecordingFileManager manager;
    ASSERT_TRUE(bus.serve(service, QStringLiteral("/org/freedesktop/FileManager1"), &manager));
    Opened opened;
    const FileManager files(bus.connect(QStringLiteral("client")), recording(opened));
    // The space and '#' check that the file manager gets encoded URLs, with %20 and %23, rather
    // than raw paths.
    const QString folder = QStringLiteral("/home/u/My Data #1");
    const QString item = folder + QStringLiteral("/release 2.AppImage");

    EXPECT_TRUE(shown(files.showFolder(folder)));
    EXPECT_EQ(manager.folders, QStringList{QString::fromUtf8(QUrl::fromLocalFile(folder).toEncoded())});
    EXPECT_TRUE(shown(files.showItem(item)));
    EXPECT_EQ(manager.items, QStringList{QString::fromUtf8(QUrl::fromLocalFile(item).toEncoded())});
    EXPECT_TRUE(opened.urls.isEmpty()) << "nothing is opened while the file manager answers";

    // Dropping the name makes later calls find no file manager, so they fall back to the opener.
    ASSERT_TRUE(QDBusConnection(service).unregisterService(service));
    EXPECT_TRUE(shown(files.showFolder(folder)));
    EXPECT_TRUE(shown(files.showItem(item)));
    // Both calls open the folder, because showItem opens the item's folder.
    EXPECT_EQ(opened.urls, (QList<QUrl>{QUrl::fromLocalFile(folder), QUrl::fromLocalFile(folder)}))
        << "an item's folder is opened, never the item";

    opened.answer = false;
    EXPECT_FALSE(shown(files.showFolder(folder)));
    EXPECT_FALSE(shown(files.showItem(item)));
}

TEST(FileManager, WithoutASessionBusTheOpenerDecides)
{
    for (const bool opens : {true, false}) {
        Opened opened;
        opened.answer = opens;
        // No bus is connected, so the opener is called exactly once whether or not it succeeds.
        const FileManager files(QDBusConnection(QStringLiteral("no bus")), recording(opened));
        EXPECT_EQ(shown(files.showFolder(QStringLiteral("/data"))), opens);
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/data"))});
    }
}

} // namespace
} // namespace lumerant

#include "FileManagerTest.moc"
