/*
 * Exercises OutputFileCoordinator against real temporary folders: picking the next numbered output
 * name, holding that name through a hidden reservation file for one owner, publishing a staged
 * file onto it with commit, and sweeping old leftovers. claimNextAvailable scans the folder,
 * continues above the highest number it finds and writes a reservation for the owner, while claim
 * and release act on one given name. The order the tests follow is claim, then commit of the
 * staged file, then release by the same owner. Several tests run claims and commits from parallel
 * threads to show that no two callers end up with one name.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include "library/OutputFileCoordinator.h"
#include "support/TestImages.h"

using namespace lumerant;
using test::writeFile;

namespace {

class OutputFileCoordinatorTest : public ::testing::Test
{
protected:
    // Every helper resolves names inside m_folder, a fresh temporary directory deleted with the
    // fixture, so tests never see each other's files.
    QString path(const QString &name) const { return m_folder.filePath(name); }

    QByteArray read(const QString &name) const { return test::readFile(path(name)); }

    QStringList entries() const
    {
        // Lists hidden and system entries too, sorted by name, so leftover reservation and
        // temporary files show up in comparisons.
        return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Name);
    }

    // Returns only the file name of the claimed path, or an empty string when the claim fails, so
    // a failure shows up as a mismatched expectation rather than a crash.
    QString next(const QUuid &owner, const QString &prefix = QStringLiteral("img-")) const
    {
        const Result<QString, AppError> claimed =
            OutputFileCoordinator::claimNextAvailable(m_folder.path(), prefix, QStringLiteral("png"), owner);
        return claimed ? QFileInfo(claimed.value()).fileName() : QString();
    }

    QTemporaryDir m_folder;
    // Two distinct owners are made for each test, so a reservation by m_other always counts as
    // someone else's.
    const QUuid m_owner = QUuid::createUuid();
    const QUuid m_other = QUuid::createUuid();
};

// One numbering row: present lists files written before the claim, expected is the name the next
// claim must yield, and name becomes the test's suffix.
struct NumberingCase
{
    const char *name;
    QStringList present;
    const char *expected;
};

class NumberingTest : public OutputFileCoordinatorTest, public ::testing::WithParamInterface<NumberingCase>
{
};

TEST_P(NumberingTest, ContinuesAboveTheHighestNumberPresent)
{
    // Each listed file gets one byte of content; m_owner then claims exactly once.
    for (const QString &name : GetParam().present)
        ASSERT_TRUE(writeFile(path(name), "x"));
    EXPECT_EQ(next(m_owner), QLatin1String(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, NumberingTest,
    ::testing::Values(
        NumberingCase{"Empty", {}, "img-01.png"},
        NumberingCase{"NoGapsFilled", {"img-01.png", "img-02.jpg", "img-10.png"}, "img-11.png"},
        NumberingCase{"ExtensionPlaysNoPart", {"img-07.txt"}, "img-08.png"},
        NumberingCase{"UnpaddedAndSignedAndPadded", {"img-7.png", "img-+5.png", "img-007.jpg"}, "img-08.png"},
        NumberingCase{"NoNumbersIgnored", {"img-.png", "img-x1.png", "img-1a.png", "img- 3.png", "other-40.png"}, "img-01.png"},
        NumberingCase{"ThreeDigits", {"img-99.png"}, "img-100.png"},
        NumberingCase{"NegativeNumbersStartAtOne", {"img--4.png", "img-0.png"}, "img-01.png"},
        NumberingCase{"HiddenFilesNotCounted", {".img-30.png"}, "img-01.png"},
        NumberingCase{"PrefixIsCaseSensitive", {"IMG-30.png"}, "img-01.png"},
        NumberingCase{"LargestUsableNumber", {"img-9223372036854775805.png"}, "img-9223372036854775806.png"},
        NumberingCase{"NumbersTooLargeToCountOnAreIgnored",
                      {"img-03.png", "img-9223372036854775806.png", "img-9223372036854775807.png",
                       "img-99999999999999999999.png"},
                      "img-04.png"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(OutputFileCoordinatorTest, ReservationIsAPrivateHiddenFileHoldingTheOwner)
{
    // The reservation name is the output name with a leading dot and the ".kovra-reservation"
    // suffix; it holds the owner's UUID in upper case without braces, and its permission bits must
    // be exactly owner read and write.
    ASSERT_EQ(next(m_owner), "img-01.png");
    const QString reservation = OutputFileCoordinator::reservationPath(path("img-01.png"));
    EXPECT_EQ(QFileInfo(reservation).fileName(), ".img-01.png.kovra-reservation");
    EXPECT_EQ(read(".img-01.png.kovra-reservation"), m_owner.toString(QUuid::WithoutBraces).toUpper().toUtf8());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(reservation).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(OutputFileCoordinatorTest, ReservationsOfOthersAreSkippedAndOwnOnesReturnedAgain)
{
    ASSERT_TRUE(writeFile(path("img-11.png"), "x"));
    ASSERT_TRUE(OutputFileCoordinator::claim(path("img-12.png"), m_other));

    // img-11 exists, so the search starts at 12; m_other holds 12, so m_owner gets 13. Asking
    // again as m_owner returns 13 because its own reservation is reused, while a fresh owner has
    // to move on to 14.
    EXPECT_EQ(next(m_owner), "img-13.png");
    EXPECT_EQ(next(m_owner), "img-13.png");
    EXPECT_EQ(next(QUuid::createUuid()), "img-14.png");
}

TEST_F(OutputFileCoordinatorTest, ClaimAndReleaseRespectTheHolder)
{
    const QString target = path("img-05.png");
    // Claiming twice as the same holder succeeds both times; only a different owner is turned
    // away.
    EXPECT_TRUE(OutputFileCoordinator::claim(target, m_owner));
    EXPECT_TRUE(OutputFileCoordinator::claim(target, m_owner));
    EXPECT_FALSE(OutputFileCoordinator::claim(target, m_other));

    // A release by an owner who does not hold the name leaves the reservation in place.
    OutputFileCoordinator::release(target, m_other);
    EXPECT_TRUE(QFile::exists(OutputFileCoordinator::reservationPath(target)));

    ASSERT_TRUE(writeFile(target, "final"));
    // Once the output itself exists, not even the holder can claim the name again.
    EXPECT_FALSE(OutputFileCoordinator::claim(target, m_owner)) << "a name with a file is never claimed";

    // Releasing as the holder removes only the reservation; the output written meanwhile keeps its
    // content.
    OutputFileCoordinator::release(target, m_owner);
    EXPECT_FALSE(QFile::exists(OutputFileCoordinator::reservationPath(target)));
    EXPECT_EQ(read("img-05.png"), "final");
}

TEST_F(OutputFileCoordinatorTest, ParallelClaimsNeverShareAName)
{
    // 8 workers each claim 25 names with a fresh owner per claim, so reusing one's own reservation
    // cannot hide a collision.
    constexpr int workers = 8;
    constexpr int claimsEach = 25;
    std::vector<QStringList> names(workers);
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            for (int i = 0; i < claimsEach; ++i) {
                const auto claimed = OutputFileCoordinator::claimNextAvailable(
                    m_folder.path(), QStringLiteral("img-"), QStringLiteral("png"), QUuid::createUuid());
                // A failed claim is stored as an empty string, which the loop below reports and
                // which also shrinks the distinct count.
                names[worker].append(claimed ? claimed.value() : QString());
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    QSet<QString> distinct;
    for (const QStringList &list : names) {
        for (const QString &name : list) {
            EXPECT_FALSE(name.isEmpty());
            distinct.insert(name);
        }
    }
    // 8 × 25 = 200 distinct names means no two claims in any thread got the same name.
    EXPECT_EQ(distinct.size(), workers * claimsEach);
}

TEST_F(OutputFileCoordinatorTest, ExhaustedNumbersEndWithUnavailable)
{
    struct Row
    {
        QStringList present;
        QStringList reservedByOthers;
    };
    // With ...805 present the search starts at ...806, which m_other holds, and no higher number
    // is usable, so the claim must end with outputUnavailable instead of wrapping round or reusing
    // a name.
    const QList<Row> rows{
        {{"img-9223372036854775805.png"}, {"img-9223372036854775806.png"}},
    };
    for (const Row &row : rows) {
        QTemporaryDir folder;
        for (const QString &name : row.present)
            ASSERT_TRUE(writeFile(folder.filePath(name), "x"));
        for (const QString &name : row.reservedByOthers)
            ASSERT_TRUE(OutputFileCoordinator::claim(folder.filePath(name), m_other));
        const auto claimed = OutputFileCoordinator::claimNextAvailable(folder.path(), QStringLiteral("img-"),
                                                                       QStringLiteral("png"), m_owner);
        ASSERT_FALSE(claimed) << qPrintable(row.present.join(' '));
        EXPECT_EQ(claimed.error().kind(), AppError::Kind::outputUnavailable);
    }
}

TEST_F(OutputFileCoordinatorTest, FolderThatRefusesReservationsStopsTheSearch)
{
    ASSERT_TRUE(writeFile(path("plain-file"), "x"));
    // A folder that does not exist and a path that is a regular file both make the first
    // reservation fail, and that failure ends the search with outputUnavailable instead of trying
    // further numbers.
    for (const QString &folder : {path("missing"), path("plain-file")}) {
        const auto claimed = OutputFileCoordinator::claimNextAvailable(folder, QStringLiteral("img-"),
                                                                       QStringLiteral("png"), m_owner);
        ASSERT_FALSE(claimed);
        EXPECT_EQ(claimed.error().kind(), AppError::Kind::outputUnavailable);
    }
}

TEST_F(OutputFileCoordinatorTest, NamesThatWouldLeaveTheFolderOrCannotExistAreRefused)
{
    // Claims go into the subfolder "out", so an escape into the parent would show up as a stray
    // entry in m_folder.
    const QString folder = QDir(m_folder.path()).absoluteFilePath("out");
    ASSERT_TRUE(QDir().mkdir(folder));
    // Each row puts a path separator, an absolute path, an embedded NUL, a parent step or a
    // 300-character run into the prefix or the extension; every one must be refused before
    // anything is created.
    const QList<std::pair<QString, QString>> rows{
        {"../escaped-", "png"},
        {"sub/img-", "png"},
        {"/tmp/img-", "png"},
        {QStringLiteral("img-") + QChar(u'\0') + "/../x-", "png"},
        {"img-", "png/../../x"},
        {QString(300, 'a'), "png"},
        {"img-", QString(300, 'p')},
    };
    for (const auto &[prefix, extension] : rows) {
        const auto claimed = OutputFileCoordinator::claimNextAvailable(folder, prefix, extension, m_owner);
        ASSERT_FALSE(claimed) << qPrintable(prefix.left(20)) << " / " << qPrintable(extension.left(20));
        EXPECT_EQ(claimed.error().kind(), AppError::Kind::outputUnavailable);
    }
    // Neither the target folder nor its parent may hold a reservation or output afterwards.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_EQ(entries(), QStringList{"out"});

    // Dots alone stay inside one name.
    const auto dotted = OutputFileCoordinator::claimNextAvailable(folder, "..", "png", m_owner);
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted.value(), folder + "/..01.png");
}

TEST_F(OutputFileCoordinatorTest, PlantedLinksAreNeitherFollowedNorReplaced)
{
    // victim.txt stands for a file outside the coordinator's names whose content must survive
    // every step below.
    const QString victim = path("victim.txt");
    ASSERT_TRUE(writeFile(victim, "precious"));
    // A link in place of a reservation and another in place of an output name.
    ASSERT_TRUE(QFile::link(victim, path(".img-01.png.kovra-reservation")));
    ASSERT_TRUE(QFile::link(victim, path("img-02.png")));
    ASSERT_TRUE(QFile::link(path("nowhere.png"), path("img-03.png")));

    // A symbolic link where the reservation would go makes the claim fail instead of writing
    // through the link.
    EXPECT_FALSE(OutputFileCoordinator::claim(path("img-01.png"), m_owner));
    // img-01 is blocked by the linked reservation, img-02 by a link to a real file and img-03 by a
    // dangling link, so links count as taken names and the next free one is img-04.
    EXPECT_EQ(next(m_owner), "img-04.png");

    const QString staged = path("staged.bin");
    ASSERT_TRUE(writeFile(staged, "precious"));
    // Committing onto a live or a dangling link reports destinationTaken; the dangling one must
    // not create its target.
    for (const char *name : {"img-02.png", "img-03.png"}) {
        const auto result = OutputFileCoordinator::commit(staged, path(name));
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result.value(), OutputCommitResult::destinationTaken) << name;
    }
    // The link is not m_owner's reservation, so release leaves it in place.
    OutputFileCoordinator::release(path("img-01.png"), m_owner);
    EXPECT_EQ(read("victim.txt"), "precious");
    EXPECT_TRUE(QFileInfo(path(".img-01.png.kovra-reservation")).isSymLink());
    EXPECT_FALSE(QFile::exists(path("nowhere.png")));
}

TEST_F(OutputFileCoordinatorTest, CommitPublishesACopyAndLeavesNoTemporaryFile)
{
    const QString staged = path("staged.bin");
    ASSERT_TRUE(writeFile(staged, "result bytes"));
    ASSERT_EQ(next(m_owner), "img-01.png");

    const auto result = OutputFileCoordinator::commit(staged, path("img-01.png"));
    ASSERT_TRUE(result) << qPrintable(result.error().description());
    EXPECT_EQ(result.value(), OutputCommitResult::committed);
    OutputFileCoordinator::release(path("img-01.png"), m_owner);

    // commit copies rather than moves: the staged file keeps its bytes, and the listing shows no
    // temporary file beside the two.
    EXPECT_EQ(read("img-01.png"), "result bytes");
    EXPECT_EQ(read("staged.bin"), "result bytes");
    EXPECT_EQ(entries(), QStringList({"img-01.png", "staged.bin"}));
}

TEST_F(OutputFileCoordinatorTest, CommitOntoExistingFilesComparesContent)
{
    const QString staged = path("staged.bin");
    ASSERT_TRUE(writeFile(staged, "same"));
    ASSERT_TRUE(writeFile(path("equal.png"), "same"));
    ASSERT_TRUE(writeFile(path("other.png"), "diff"));
    ASSERT_TRUE(writeFile(path("longer.png"), "same plus"));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("folder.png"));
    // The staged file itself under another name: counted done, its caller would remove the only copy.
    ASSERT_EQ(::link(QFile::encodeName(staged).constData(), QFile::encodeName(path("itself.png")).constData()), 0);
    const QStringList before = entries();

    // Only a destination with byte-for-byte equal content counts as alreadyCommitted; different
    // bytes, a longer file that starts with the same bytes, a folder, a hard link to the staged
    // file and the staged file itself are all destinationTaken, and none is overwritten.
    const QList<std::pair<const char *, OutputCommitResult>> rows{
        {"equal.png", OutputCommitResult::alreadyCommitted},
        {"other.png", OutputCommitResult::destinationTaken},
        {"longer.png", OutputCommitResult::destinationTaken},
        {"folder.png", OutputCommitResult::destinationTaken},
        {"itself.png", OutputCommitResult::destinationTaken},
        {"staged.bin", OutputCommitResult::destinationTaken},
    };
    for (const auto &[name, expected] : rows) {
        const auto result = OutputFileCoordinator::commit(staged, path(name));
        ASSERT_TRUE(result) << name;
        EXPECT_EQ(result.value(), expected) << name;
    }
    EXPECT_EQ(entries(), before) << "no temporary file, nothing replaced";
    EXPECT_EQ(read("other.png"), "diff");
}

TEST_F(OutputFileCoordinatorTest, UnusableStagedFilesAreRefused)
{
    ASSERT_TRUE(writeFile(path("empty.bin"), ""));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.bin")).constData(), 0600), 0);

    // A zero-length staged file and a named pipe are both refused with invalidResponse carried as
    // an AppError.
    for (const char *name : {"empty.bin", "fifo.bin"}) {
        const auto result = OutputFileCoordinator::commit(path(name), path("img-01.png"));
        ASSERT_FALSE(result) << name;
        ASSERT_TRUE(result.error().appError) << name;
        EXPECT_EQ(result.error().appError->kind(), AppError::Kind::invalidResponse);
    }
    // A missing staged file comes back as a system error holding ENOENT with a readable
    // description, and no destination is created.
    const auto missing = OutputFileCoordinator::commit(path("missing.bin"), path("img-01.png"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().systemError, ENOENT);
    EXPECT_FALSE(missing.error().description().isEmpty());
    EXPECT_FALSE(QFile::exists(path("img-01.png")));
}

TEST_F(OutputFileCoordinatorTest, FileAppearingAfterTheReservationIsKept)
{
    ASSERT_EQ(next(m_owner), "img-01.png");
    // A reservation only coordinates claimants; a file written straight to the name after the
    // claim is still seen by commit, which keeps it and reports destinationTaken.
    ASSERT_TRUE(writeFile(path("img-01.png"), "someone else's"));
    ASSERT_TRUE(writeFile(path("staged.bin"), "ours"));

    const auto result = OutputFileCoordinator::commit(path("staged.bin"), path("img-01.png"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), OutputCommitResult::destinationTaken);
    EXPECT_EQ(read("img-01.png"), "someone else's");
}

TEST_F(OutputFileCoordinatorTest, RacingCommitsPublishExactlyOnce)
{
    // 40 rounds, each with its own destination, give the two commits many chances to interleave.
    constexpr int rounds = 40;
    // 64 KiB of distinct bytes per source let the final check tell whose copy landed and whether
    // it is whole.
    ASSERT_TRUE(writeFile(path("first.bin"), QByteArray(64 * 1024, 'a')));
    ASSERT_TRUE(writeFile(path("second.bin"), QByteArray(64 * 1024, 'b')));
    for (int round = 0; round < rounds; ++round) {
        const QString destination = path(QStringLiteral("race-%1.png").arg(round));
        std::atomic<bool> go{false};
        std::optional<OutputCommitResult> outcomes[2];
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&, i] {
                // Both threads spin until go is set, so their commits start as close together as
                // possible.
                while (!go.load())
                    std::this_thread::yield();
                const auto result = OutputFileCoordinator::commit(path(i == 0 ? "first.bin" : "second.bin"), destination);
                if (result)
                    outcomes[i] = result.value();
            });
        }
        go = true;
        for (auto &thread : threads)
            thread.join();
        ASSERT_TRUE(outcomes[0] && outcomes[1]);
        // The winner is whichever outcome is committed; if neither is, the next check fails for
        // index 1.
        const int winner = *outcomes[0] == OutputCommitResult::committed ? 0 : 1;
        EXPECT_EQ(*outcomes[winner], OutputCommitResult::committed);
        EXPECT_EQ(*outcomes[1 - winner], OutputCommitResult::destinationTaken);
        EXPECT_EQ(read(QFileInfo(destination).fileName()), QByteArray(64 * 1024, winner == 0 ? 'a' : 'b'));
    }
    // No ".kovra-output-" temporary file may survive either side of any race.
    for (const QString &name : entries())
        EXPECT_FALSE(name.startsWith(".kovra-output-")) << qPrintable(name);
}

TEST_F(OutputFileCoordinatorTest, CleanupRemovesOnlyStaleArtefacts)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Row
    {
        const char *name;
        int hoursOld;
        bool removed;
    };
    // The cutoff passed below is 86,400 seconds, one day, before now, so 25-hour-old reservations
    // and temporary files go while 23-hour-old ones stay. Matching is exact: an upper-case ".TMP"
    // suffix, a name without the leading dot and an ordinary output are kept whatever their age.
    const QList<Row> rows{
        {".img-01.png.kovra-reservation", 25, true},
        {".img-02.png.kovra-reservation", 23, false},
        {".kovra-output-1B4E28BA-2FA1-11D2-883F-0016D3CCA427.tmp", 25, true},
        {".kovra-output-2B4E28BA-2FA1-11D2-883F-0016D3CCA427.tmp", 23, false},
        {".kovra-output-3B4E28BA-2FA1-11D2-883F-0016D3CCA427.TMP", 25, false},
        {"img-03.png", 1000, false},
        {"kovra-output-x.tmp", 1000, false},
    };
    for (const Row &row : rows) {
        // Opening for writing creates an empty file, whose modification time is then set back by
        // the row's hours.
        QFile file(path(row.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-3600LL * row.hoursOld), QFileDevice::FileModificationTime));
    }
    OutputFileCoordinator::cleanupStaleArtifacts(m_folder.path(), now.addSecs(-86'400));
    for (const Row &row : rows)
        EXPECT_EQ(QFile::exists(path(row.name)), !row.removed) << row.name;
}

TEST(OutputNumberParsing, AcceptsOnlyASignAndAsciiDigits)
{
    // parseNumber accepts an optional sign followed by ASCII digits over the full qint64 range.
    // Going past the maximum returns nullopt and sets overflowed, while going below the minimum
    // returns nullopt with the flag left false. Empty text, a lone sign, surrounding spaces,
    // trailing letters and non-ASCII digits all give nullopt.
    bool overflowed = false;
    EXPECT_EQ(OutputFileCoordinator::parseNumber(u"+5"), 5);
    EXPECT_EQ(OutputFileCoordinator::parseNumber(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(OutputFileCoordinator::parseNumber(u"9223372036854775807", &overflowed), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(overflowed);
    EXPECT_EQ(OutputFileCoordinator::parseNumber(u"9223372036854775808", &overflowed), std::nullopt);
    EXPECT_TRUE(overflowed);
    EXPECT_EQ(OutputFileCoordinator::parseNumber(u"-9223372036854775809", &overflowed), std::nullopt);
    EXPECT_FALSE(overflowed);
    for (const char16_t *text : {u"", u"+", u"-", u" 1", u"1 ", u"1a", u"١٢"})
        EXPECT_EQ(OutputFileCoordinator::parseNumber(text), std::nullopt);
}

} // namespace
