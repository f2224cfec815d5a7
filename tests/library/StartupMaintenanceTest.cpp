/*
 * Checks StartupMaintenance. migrateSandboxedData merges a legacy data folder into the current one
 * by id and copies documents the current folder lacks. A marker file guards later starts: legacy
 * files older than the marker are skipped. The two cleanup calls remove old temporary files that
 * match the app's own name patterns, but leave links, folders, other users' files and other names
 * alone. performStartupMaintenance runs both jobs off the GUI thread. The helpers backdate files
 * with utimensat so every age is exact to the second.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <QCoroTask>

#include "base/Json.h"
#include "library/Persistence.h"
#include "library/StartupMaintenance.h"
#include "model/HistoryRecord.h"
#include "model/PromptPreset.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

// Sets access and modification times to the same whole second. AT_SYMLINK_NOFOLLOW changes a
// link's own times and leaves its target untouched, so a link can be old while its target stays
// fresh. Returns false when the call fails.
bool setModified(const QString &path, const QDateTime &date)
{
    const qint64 seconds = date.toSecsSinceEpoch();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

PromptPreset preset(const QString &idText, const QString &name)
{
    PromptPreset value;
    value.id = QUuid::fromString(idText);
    value.name = name;
    value.prompt = name;
    return value;
}

HistoryRecord record(const QString &idText, const QDateTime &date)
{
    HistoryRecord value;
    value.id = QUuid::fromString(idText);
    value.date = date;
    return value;
}

// Fixed ids, so entries in the legacy and current lists can be matched by id.
const QString idA = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000000");
const QString idB = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000000");
const QString idC = QStringLiteral("CCCCCCCC-0000-0000-0000-000000000000");

class UnificationTest : public ::testing::Test
{
protected:
    QString legacy(const QString &name = {}) const
    {
        return name.isEmpty() ? m_legacy.path() : m_legacy.filePath(name);
    }
    // The fixture never creates this folder; tests that need it make it themselves.
    QString data(const QString &name = {}) const
    {
        const QString folder = m_root.filePath(QStringLiteral("data"));
        return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
    }
    QString marker() const { return data(StartupMaintenance::markerName); }

    template <typename T>
    void put(const QString &path, const QList<T> &items)
    {
        // The parent is created first because the data folder may not exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(test::writeFile(path, encodeJson(items)));
    }

    template <typename T>
    QList<T> read(const QString &path) const
    {
        // Unreadable or undecodable content gives an empty list, so a size of 0 cannot tell a
        // missing file from a broken one.
        auto decoded = decodeJson<QList<T>>(test::readFile(path));
        return decoded ? decoded.value() : QList<T>{};
    }

    Result<bool, PersistenceError> unify() const { return StartupMaintenance::migrateSandboxedData(legacy(), data()); }

    QTemporaryDir m_root;
    QTemporaryDir m_legacy;
};

TEST_F(UnificationTest, WithoutALegacyFolderTheMarkerIsWrittenEveryStart)
{
    // With no legacy folder the result is ok and false, meaning nothing was merged, yet the marker
    // is still created.
    const auto result = StartupMaintenance::migrateSandboxedData(m_root.filePath(QStringLiteral("absent")), data());
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.value());
    ASSERT_TRUE(QFileInfo::exists(marker()));
    // The marker is backdated three days; the second run must rewrite it, so its time moves back
    // to within the last day.
    ASSERT_TRUE(setModified(marker(), QDateTime::currentDateTimeUtc().addDays(-3)));
    ASSERT_TRUE(StartupMaintenance::migrateSandboxedData(m_root.filePath(QStringLiteral("absent")), data()).ok());
    EXPECT_GT(QFileInfo(marker()).lastModified(), QDateTime::currentDateTimeUtc().addDays(-1));
}

TEST_F(UnificationTest, EqualFoldersAfterStandardizationDoNothing)
{
    const QString folder = data();
    // "/../data/." resolves to the data folder itself, so nothing runs and the folder is not even
    // created.
    ASSERT_TRUE(StartupMaintenance::migrateSandboxedData(folder + QStringLiteral("/../data/."), folder).ok());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(UnificationTest, MergesPresetsAndHistoryByIdAndCopiesMissingDocuments)
{
    // Preset B is in both folders and C and A are each in only one. The merge keeps current B and
    // C first and appends legacy A.
    put(legacy(QStringLiteral("presets.json")), QList<PromptPreset>{preset(idA, "legacy A"), preset(idB, "legacy B")});
    put(data(QStringLiteral("presets.json")), QList<PromptPreset>{preset(idB, "current B"), preset(idC, "current C")});
    const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    // Legacy C is dated a day after noon, while legacy A and current B share noon. Sorted latest
    // first, that gives C, then B ahead of A.
    put(legacy(QStringLiteral("history.json")), QList<HistoryRecord>{record(idA, noon), record(idC, noon.addDays(1))});
    put(data(QStringLiteral("history.json")), QList<HistoryRecord>{record(idB, noon)});
    // A document only the legacy folder has is copied; the draft present in both keeps its current
    // content.
    ASSERT_TRUE(test::writeFile(legacy(QStringLiteral("output-location.json")), "legacy location"));
    ASSERT_TRUE(test::writeFile(legacy(QStringLiteral("draft-faceSwap-v1.json")), "legacy draft"));
    ASSERT_TRUE(test::writeFile(data(QStringLiteral("draft-faceSwap-v1.json")), "current draft"));
    ASSERT_TRUE(test::writeFile(m_root.filePath(QStringLiteral("elsewhere.json")), "not ours"));
    // The legacy active.json is a link to a file outside the folder, and it is not copied.
    ASSERT_TRUE(QFile::link(m_root.filePath(QStringLiteral("elsewhere.json")), legacy(QStringLiteral("active.json"))));

    const auto result = unify();
    ASSERT_TRUE(result.ok()) << result.error().localizedDescription().toStdString();
    EXPECT_TRUE(result.value());

    QStringList names;
    for (const PromptPreset &item : read<PromptPreset>(data(QStringLiteral("presets.json"))))
        names.append(item.name);
    EXPECT_EQ(names, (QStringList{"current B", "current C", "legacy A"}));
    // The rotating save keeps the replaced document as the twin.
    EXPECT_EQ(read<PromptPreset>(data(QStringLiteral("presets.json.backup"))).size(), 2);

    QList<QUuid> ids;
    for (const HistoryRecord &item : read<HistoryRecord>(data(QStringLiteral("history.json"))))
        ids.append(item.id);
    // Latest first; of equal dates the current record comes first.
    EXPECT_EQ(ids, (QList<QUuid>{QUuid::fromString(idC), QUuid::fromString(idB), QUuid::fromString(idA)}));

    EXPECT_EQ(test::readFile(data(QStringLiteral("output-location.json"))), "legacy location");
    EXPECT_EQ(test::readFile(data(QStringLiteral("draft-faceSwap-v1.json"))), "current draft");
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("active.json"))));
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(UnificationTest, NothingNewLeavesTheDocumentsAloneAndTheMarkerGuardsLaterStarts)
{
    put(legacy(QStringLiteral("presets.json")), QList<PromptPreset>{preset(idA, "legacy A")});
    // The same id on both sides means nothing new, so no rotating save happens and no backup twin
    // appears.
    put(data(QStringLiteral("presets.json")), QList<PromptPreset>{preset(idA, "current A")});
    ASSERT_TRUE(unify().ok());
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("presets.json.backup"))));
    ASSERT_TRUE(QFileInfo::exists(marker()));

    // The marker is newer than every legacy file: even a new legacy preset is not looked at.
    const QDateTime markerDate = QDateTime::currentDateTimeUtc().addSecs(-60);
    ASSERT_TRUE(setModified(marker(), markerDate));
    put(legacy(QStringLiteral("presets.json")), QList<PromptPreset>{preset(idB, "legacy B")});
    // A legacy file 10 s older than the marker is not read, and the marker's time is left
    // unchanged. The times are compared in whole seconds because setModified sets whole seconds.
    ASSERT_TRUE(setModified(legacy(QStringLiteral("presets.json")), markerDate.addSecs(-10)));
    ASSERT_TRUE(unify().ok());
    EXPECT_EQ(read<PromptPreset>(data(QStringLiteral("presets.json"))).size(), 1);
    EXPECT_EQ(QFileInfo(marker()).lastModified().toSecsSinceEpoch(), markerDate.toSecsSinceEpoch());

    // A legacy file modified after the marker makes the merge run again.
    ASSERT_TRUE(setModified(legacy(QStringLiteral("presets.json")), markerDate.addSecs(10)));
    const auto again = unify();
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value());
    EXPECT_EQ(read<PromptPreset>(data(QStringLiteral("presets.json"))).size(), 2);
}

TEST_F(UnificationTest, AFailedCopyLeavesNoMarkerSoTheNextStartRepeats)
{
    ASSERT_TRUE(test::writeFile(legacy(QStringLiteral("active.json")), "legacy snapshot"));
    QDir().mkpath(data());
    // Mode 0500 leaves the data folder without write permission, so copying into it fails.
    // Permissions are restored before any check so the temporary folder can still be removed, even
    // when the test is skipped.
    ASSERT_EQ(::chmod(QFile::encodeName(data()).constData(), 0500), 0);
    const auto failed = unify();
    ::chmod(QFile::encodeName(data()).constData(), 0700);
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(QFileInfo::exists(marker()));

    ASSERT_TRUE(unify().ok());
    EXPECT_EQ(test::readFile(data(QStringLiteral("active.json"))), "legacy snapshot");
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(UnificationTest, AnUnreadableCurrentDocumentIsNeitherReplacedNorMarkedDone)
{
    put(legacy(QStringLiteral("history.json")), QList<HistoryRecord>{record(idA, QDateTime::currentDateTimeUtc())});
    QDir().mkpath(data());
    // The current history cannot be decoded and has a backup twin. The merge still returns ok, but
    // it changes neither file and writes no marker, so the next start tries again.
    ASSERT_TRUE(test::writeFile(data(QStringLiteral("history.json")), "[{\"broken\""));
    ASSERT_TRUE(test::writeFile(data(QStringLiteral("history.json.backup")), "good twin"));

    ASSERT_TRUE(unify().ok());
    EXPECT_EQ(test::readFile(data(QStringLiteral("history.json"))), "[{\"broken\"");
    EXPECT_EQ(test::readFile(data(QStringLiteral("history.json.backup"))), "good twin");
    EXPECT_FALSE(QFileInfo::exists(marker()));
}

class OrphanSweepTest : public ::testing::Test
{
protected:
    // Writes the file and sets its time ageSeconds before m_now. It uses EXPECT rather than ASSERT
    // because ASSERT cannot be used in a function that returns a value.
    QString make(const QString &name, qint64 ageSeconds)
    {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(test::writeFile(path, "body"));
        EXPECT_TRUE(setModified(path, m_now.addSecs(-ageSeconds)));
        return path;
    }

    // A link under a temporary file's name in the folder, old enough to go, to a file elsewhere.
    QString plantLink(const QString &name)
    {
        const QString link = m_folder.filePath(name);
        EXPECT_TRUE(test::writeFile(linkTarget(), "keep"));
        EXPECT_TRUE(QFile::link(linkTarget(), link));
        EXPECT_TRUE(setModified(link, m_now.addDays(-2)));
        return link;
    }

    QString linkTarget() const { return m_elsewhere.filePath(QStringLiteral("target")); }

    // The sweep removed exactly `removed`, and neither a planted link nor its target.
    void expectSwept(const QList<QString> &removed, const QList<QString> &kept, const QString &link) const
    {
        for (const QString &path : removed)
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        for (const QString &path : kept)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QFileInfo::exists(linkTarget()));
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_elsewhere;
    // m_now is cut to a whole second in UTC so ages set through setModified are exact. For
    // example, 6·3600 lands precisely on the boundary.
    const QDateTime m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
};

TEST_F(OrphanSweepTest, RemovesOnlyOwnRegularUploadBodiesOlderThanSixHours)
{
    const QString uuid = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    // Only a matching name aged 7 h goes. The 5 h and exactly 6 h files stay, so the age must be
    // strictly greater. The extra .tmp suffix, another prefix and a leading dot all keep their
    // files.
    const QString old = make(QStringLiteral("Lumerant-%1.multipart").arg(uuid), 7 * 3600);
    const QList<QString> kept{
        make(QStringLiteral("Lumerant-fresh.multipart"), 5 * 3600),
        make(QStringLiteral("Lumerant-exact.multipart"), 6 * 3600),
        make(QStringLiteral("Lumerant-old.multipart.tmp"), 7 * 3600),
        make(QStringLiteral("Other-old.multipart"), 7 * 3600),
        make(QStringLiteral(".Lumerant-hidden.multipart"), 7 * 3600),
    };
    // A link with a matching name, pointing at an old file elsewhere: neither is removed.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    ASSERT_TRUE(test::writeFile(target, "keep"));
    ASSERT_TRUE(setModified(target, m_now.addDays(-2)));
    const QString link = m_folder.filePath(QStringLiteral("Lumerant-link.multipart"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(setModified(link, m_now.addDays(-2)));
    // A folder with a matching name and an old time is also left in place.
    const QString folder = m_folder.filePath(QStringLiteral("Lumerant-folder.multipart"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(setModified(folder, m_now.addDays(-2)));

    StartupMaintenance::cleanupOrphanedArtifacts(m_now, m_folder.path());

    EXPECT_FALSE(QFileInfo::exists(old));
    for (const QString &path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Only root can give a file away, so only root can set this up.
TEST_F(OrphanSweepTest, AnotherUsersUploadBodyStays)
{
    const QString theirs = make(QStringLiteral("Lumerant-theirs.multipart"), 7 * 3600);
    // Giving the file to uid + 1 only works as root; otherwise the test is skipped.
    if (::chown(QFile::encodeName(theirs).constData(), ::geteuid() + 1, ::getegid()) != 0)
        GTEST_SKIP() << "cannot give a file to another user";
    StartupMaintenance::cleanupOrphanedArtifacts(m_now, m_folder.path());
    EXPECT_TRUE(QFileInfo::exists(theirs));
}

// A write killed between creating its temporary file and naming it leaves the file behind.
TEST_F(OrphanSweepTest, RemovesOnlyOwnStaleTemporariesOfDocumentWritesFromTheDataFolder)
{
    const QList<QString> removed{
        make(QStringLiteral(".history.json.a1B2c3.tmp"), 25 * 3600),
        make(QStringLiteral(".presets.json.backup.ZZZZZZ.tmp"), 25 * 3600),
    };
    const QList<QString> kept{
        make(QStringLiteral(".history.json.a1B2c3.tmp.x"), 25 * 3600), // not the pattern
        make(QStringLiteral(".presets.json.q9W8e7.tmp"), 23 * 3600), // a write may still own it
        make(QStringLiteral("history.json.a1B2c3.tmp"), 25 * 3600), // not hidden
        make(QStringLiteral(".history.json.a1B2.tmp"), 25 * 3600), // not six characters
        make(QStringLiteral(".kovra-output-3F2504E0.tmp"), 25 * 3600), // someone else's pattern
        make(QStringLiteral("history.json"), 25 * 3600),
        make(QStringLiteral("history.corrupt-1714566896.json"), 25 * 3600),
    };
    const QString link = plantLink(QStringLiteral(".draft.json.Ab12Cd.tmp"));

    StartupMaintenance::cleanupStaleTemporaries(m_now, m_folder.path());

    expectSwept(removed, kept, link);
}

// A kill between writing a staged answer and naming it leaves its temporary file behind. The
// staged answers themselves are paid results that wait for their commit: they stay, however old.
TEST_F(OrphanSweepTest, RemovesOnlyStaleTemporariesOfStagedAnswersFromPendingResults)
{
    const QString staging = Persistence::pendingResultsName() + u'/';
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(Persistence::pendingResultsName()));
    const QString answer = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301.jpg");
    // A staging temporary at limit + 1 seconds goes and one at exactly limit stays, so the age
    // must be strictly greater than limit.
    const qint64 limit = StartupMaintenance::staleStagingTemporaryAgeSeconds;
    const QList<QString> removed{
        make(staging + u'.' + answer + QStringLiteral(".a1B2c3.tmp"), limit + 1),
        make(staging + QStringLiteral(".3F2504E0-4F89-11D3-9A0C-0305E82C3302.png.ZZZZZZ.tmp"), 25 * 3600),
    };
    const QList<QString> kept{
        make(staging + answer, 30 * 24 * 3600),
        make(staging + QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3303.png"), limit + 1),
        make(staging + u'.' + answer + QStringLiteral(".q9W8e7.tmp"), limit), // a write may still own it
        make(staging + QStringLiteral("notes.txt.a1B2c3.tmp"), 25 * 3600), // not hidden
        make(QStringLiteral(".history.json.a1B2c3.tmp"), limit + 1), // the data folder's own rule
    };
    const QString link = plantLink(staging + QStringLiteral(".linked.jpg.Ab12Cd.tmp"));

    StartupMaintenance::cleanupStaleTemporaries(m_now, m_folder.path());

    expectSwept(removed, kept, link);
}

TEST_F(OrphanSweepTest, APendingResultsFolderThatIsALinkIsNotEntered)
{
    const QString stale = m_elsewhere.filePath(QStringLiteral(".3F2504E0-4F89-11D3-9A0C-0305E82C3301.jpg.a1B2c3.tmp"));
    ASSERT_TRUE(test::writeFile(stale, "body"));
    ASSERT_TRUE(setModified(stale, m_now.addDays(-2)));
    // The pending-results folder is a link to another folder, so a stale file behind that link is
    // not touched.
    ASSERT_TRUE(QFile::link(m_elsewhere.path(), m_folder.filePath(Persistence::pendingResultsName())));

    StartupMaintenance::cleanupStaleTemporaries(m_now, m_folder.path());

    EXPECT_TRUE(QFileInfo::exists(stale));
}

TEST_F(OrphanSweepTest, AMissingFolderIsIgnored)
{
    // There are no checks: the test passes if the call returns on a folder that does not exist.
    StartupMaintenance::cleanupOrphanedArtifacts(m_now, m_folder.filePath(QStringLiteral("absent")));
}

TEST(StartupMaintenanceTest, RunsBothJobsOffTheGuiThreadAndReportsLibraryChanges)
{
    QTemporaryDir root;
    const StartupMaintenanceLocations locations{root.filePath(QStringLiteral("legacy")),
                                                root.filePath(QStringLiteral("data")),
                                                root.filePath(QStringLiteral("tmp"))};
    QDir().mkpath(locations.legacyDataFolder);
    QDir().mkpath(locations.temporaryFolder);
    ASSERT_TRUE(test::writeFile(locations.legacyDataFolder + QStringLiteral("/presets.json"),
                                encodeJson(QList<PromptPreset>{preset(idA, "legacy")})));
    const QString orphan = locations.temporaryFolder + QStringLiteral("/Lumerant-x.multipart");
    ASSERT_TRUE(test::writeFile(orphan, "body"));
    ASSERT_TRUE(setModified(orphan, QDateTime::currentDateTimeUtc().addDays(-1)));

    // The returned task is not awaited yet; the jobs must make progress without this thread
    // turning an event loop.
    QCoro::Task<bool> maintenance = StartupMaintenance::performStartupMaintenance(locations);
    // The GUI thread turns no event loop here, so work posted to it could not run: the orphan can
    // only go if the jobs run on another thread.
    const QDeadlineTimer deadline(10'000);
    // Polls for up to 10 s in 1 ms sleeps for the orphan to disappear.
    while (QFileInfo::exists(orphan) && !deadline.hasExpired())
        QThread::msleep(1);
    EXPECT_FALSE(QFileInfo::exists(orphan));
    // True because the legacy preset was merged. The second run gives false because the marker is
    // now newer than every legacy file.
    EXPECT_TRUE(QCoro::waitFor(std::move(maintenance)));
    EXPECT_TRUE(QFileInfo::exists(locations.dataFolder + QLatin1Char('/') + StartupMaintenance::markerName));
    EXPECT_FALSE(QCoro::waitFor(StartupMaintenance::performStartupMaintenance(locations)));
}

} // namespace
