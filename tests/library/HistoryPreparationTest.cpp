/*
 * Checks how HistoryPreparation fills in older history records that carry no output paths. It
 * takes image files from each record's output folder by modification time and sets an output
 * format. It also checks the folder listing behind that search and its limits on depth, count and
 * time. The fixture writes one-byte files with a chosen modification time into a temporary folder.
 * legacy() builds a record with a date, a success count and that folder, and leaves outputPaths
 * empty.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include "library/HistoryPreparation.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

const QDate day(2024, 5, 1);

QDateTime at(int hour, int minute, int second)
{
    // Every time here is on 2024-05-01 in UTC, so records and file times compare without zone
    // effects.
    return QDateTime(day, QTime(hour, minute, second), QTimeZone::utc());
}

bool setModifiedTime(const QString &path, const QDateTime &date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    // Milliseconds are split into seconds and nanoseconds, for example 1500 ms gives 1 s and
    // 500000000 ns. The same value is used for the access time and the modification time.
    const timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000}, {ms / 1000, (ms % 1000) * 1'000'000}};
    // AT_SYMLINK_NOFOLLOW sets the time on a link itself rather than on its target.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

class HistoryPreparationTest : public ::testing::Test
{
protected:
    QString folder() const { return m_dir.path(); }

    // An image file (content does not matter) modified at the given time.
    QString image(const QString &relativePath, const QDateTime &modified)
    {
        const QString path = m_dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(test::writeFile(path, "x"));
        EXPECT_TRUE(setModifiedTime(path, modified));
        // The path is cleaned so that it compares equal with the paths the preparation reports.
        return QDir::cleanPath(path);
    }

    HistoryRecord legacy(const QDateTime &date, qint64 successes, const QString &outputFolder = {}) const
    {
        HistoryRecord record;
        record.date = date;
        record.successes = successes;
        // An empty folder argument means the fixture's temporary folder.
        record.outputFolder = outputFolder.isEmpty() ? folder() : outputFolder;
        return record;
    }

    QTemporaryDir m_dir;
};

TEST_F(HistoryPreparationTest, LegacyRecordsOfOneFolderTakeTheNewestFilesOfTheirWindow)
{
    const QString f0958 = image(QStringLiteral("a.png"), at(9, 59, 58));
    const QString f0959 = image(QStringLiteral("b.png"), at(9, 59, 59));
    const QString f1000 = image(QStringLiteral("c.jpg"), at(10, 0, 3));
    const QString f1004 = image(QStringLiteral("d.jpg"), at(10, 4, 59));
    const QString f1005 = image(QStringLiteral("e.jpg"), at(10, 5, 4));
    Q_UNUSED(f0958);

    // Given out of order: the later run first.
    const QList<HistoryRecord> prepared =
        HistoryPreparation::prepareHistory({legacy(at(10, 5, 0), 2), legacy(at(10, 0, 0), 2)});
    ASSERT_EQ(prepared.size(), 2);
    EXPECT_EQ(prepared[1].outputPaths, (QStringList{f0959, f1000}));
    EXPECT_EQ(prepared[0].outputPaths, (QStringList{f1004, f1005}));
    // The format follows the extension of the files found: png for .png, jpeg for .jpg.
    EXPECT_EQ(prepared[1].outputFormat, ImageOutputFormat::png);
    EXPECT_EQ(prepared[0].outputFormat, ImageOutputFormat::jpeg);
}

TEST_F(HistoryPreparationTest, FilesAtAPreviousRunsEndOrAlreadyClaimedAreNotGivenAgain)
{
    const QString atFirstEnd = image(QStringLiteral("a.png"), at(10, 0, 0));
    const QString claimed = image(QStringLiteral("b.png"), at(10, 4, 0));
    const QString free = image(QStringLiteral("c.png"), at(10, 4, 30));

    HistoryRecord modern = legacy(at(11, 0, 0), 1);
    modern.outputPaths = QStringList{claimed};
    // The record that already has a path keeps it. The run with 0 successes and the one with −2
    // get nothing. The 10:05 run asks for five but gets only 10:04:30. The file at 10:00:00 sits
    // exactly at the earlier run's date, and the 10:04:00 file is already claimed.
    const QList<HistoryRecord> prepared = HistoryPreparation::prepareHistory(
        {modern, legacy(at(10, 0, 0), 0), legacy(at(10, 5, 0), 5), legacy(at(9, 0, 0), -2)});
    EXPECT_EQ(prepared[0].outputPaths, QStringList{claimed});
    EXPECT_EQ(prepared[1].outputPaths, QStringList{}); // successes 0
    EXPECT_EQ(prepared[2].outputPaths, QStringList{free});
    EXPECT_EQ(prepared[3].outputPaths, QStringList{}); // negative successes
    Q_UNUSED(atFirstEnd);
}

TEST_F(HistoryPreparationTest, OnlyVisibleRegularImageFilesCountAndSubfoldersAreSearched)
{
    const QDateTime end = at(10, 0, 0);
    // A file inside an AI_GENERATED subfolder is found here.
    const QString nested = image(QStringLiteral("AI_GENERATED/240501/one.webp"), end.addSecs(-1));
    image(QStringLiteral(".hidden.png"), end);
    image(QStringLiteral(".cache/inside.png"), end);
    image(QStringLiteral("notes.txt"), end);
    const QString target = image(QStringLiteral("target.png"), end);
    ASSERT_TRUE(QFile::link(target, m_dir.filePath(QStringLiteral("link.png"))));
    QDir().mkpath(m_dir.filePath(QStringLiteral("folder.png")));

    // Dot-files, files inside dot-folders, non-image extensions, the symlink and the folder named
    // folder.png are all left out. The result is sorted before comparing because the test does not
    // fix the listing order.
    const QList<HistoryPreparation::ImageFile> files = HistoryPreparation::historyImageFiles(folder());
    QStringList paths;
    for (const auto &file : files)
        paths.append(file.path);
    paths.sort();
    EXPECT_EQ(paths, (QStringList{nested, target}));
}

// The output folder comes from the file: a folder such as "/" must not walk the whole disk.
TEST_F(HistoryPreparationTest, ScansStopQuietlyAtTheirBounds)
{
    const QDateTime end = at(10, 0, 0);
    const QString top = image(QStringLiteral("a.png"), end);
    const QString one = image(QStringLiteral("1/b.png"), end);
    image(QStringLiteral("1/2/c.png"), end);
    const auto paths = [](const QList<HistoryPreparation::ImageFile> &files) {
        QStringList found;
        for (const auto &file : files)
            found.append(file.path);
        found.sort();
        return found;
    };
    using Limits = HistoryPreparation::ScanLimits;
    // Judging by the results, the first limit bounds depth: with 1, a.png and 1/b.png are found
    // but 1/2/c.png is not. A second limit of 2 caps the count, and a zero duration yields
    // nothing.
    EXPECT_EQ(paths(HistoryPreparation::historyImageFiles(folder(), Limits{1, 100, std::chrono::seconds(60)})),
              (QStringList{one, top}));
    EXPECT_LE(HistoryPreparation::historyImageFiles(folder(), Limits{8, 2, std::chrono::seconds(60)}).size(), 2);
    EXPECT_TRUE(HistoryPreparation::historyImageFiles(folder(), Limits{8, 100, std::chrono::milliseconds(0)}).isEmpty());
    EXPECT_EQ(HistoryPreparation::historyImageFiles(folder()).size(), 3);

    // The budget of time is shared by every folder of one preparation.
    const QList<HistoryRecord> prepared =
        HistoryPreparation::prepareHistory({legacy(end, 5)}, Limits{8, 100, std::chrono::milliseconds(0)});
    // A zero time budget leaves even a five-image legacy record with no paths.
    EXPECT_EQ(prepared[0].outputPaths, QStringList{});
}

TEST_F(HistoryPreparationTest, UnsafeOutputFoldersAreNotScanned)
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    ASSERT_TRUE(QDir().mkpath(trash));
    ASSERT_TRUE(test::writeFile(trash + QStringLiteral("/deleted.png"), "x"));
    // The trash folder under the generic data location is refused even though it holds an image.
    EXPECT_TRUE(HistoryPreparation::historyImageFiles(trash).isEmpty());
}

TEST_F(HistoryPreparationTest, MissingOrNonFolderOutputFoldersGiveEmptyLists)
{
    const QString file = image(QStringLiteral("file.png"), at(10, 0, 0));
    const QList<HistoryRecord> prepared = HistoryPreparation::prepareHistory(
        {legacy(at(10, 0, 0), 2, m_dir.filePath(QStringLiteral("absent"))), legacy(at(10, 0, 0), 2, file)});
    EXPECT_EQ(prepared[0].outputPaths, QStringList{});
    EXPECT_EQ(prepared[1].outputPaths, QStringList{});
    EXPECT_FALSE(prepared[0].outputFormat.has_value());
}

TEST_F(HistoryPreparationTest, ListsWithoutLegacyRecordsOnlyGainFormats)
{
    // The folder would match, but no record lacks output paths, so it is never looked at.
    image(QStringLiteral("a.png"), at(10, 0, 0));
    struct Row
    {
        QStringList paths;
        std::optional<ImageOutputFormat> format;
        std::optional<ImageOutputFormat> expected;
    };
    // Traced rows: ".PNG" maps to png regardless of case, while ".webp" and a name without an
    // extension both map to jpeg. A format already set is kept even when the extension says png.
    const QList<Row> rows{
        {{QStringLiteral("/x/one.PNG")}, std::nullopt, ImageOutputFormat::png},
        {{QStringLiteral("/x/one.webp")}, std::nullopt, ImageOutputFormat::jpeg},
        {{QStringLiteral("/x/no-extension")}, std::nullopt, ImageOutputFormat::jpeg},
        {{QStringLiteral("/x/one.png")}, ImageOutputFormat::jpeg, ImageOutputFormat::jpeg},
        {{}, std::nullopt, std::nullopt},
    };
    QList<HistoryRecord> records;
    for (const Row &row : rows) {
        HistoryRecord record = legacy(at(10, 0, 0), 3);
        record.outputPaths = row.paths;
        record.outputFormat = row.format;
        records.append(record);
    }
    const QList<HistoryRecord> prepared = HistoryPreparation::prepareHistory(records);
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // The row index is printed on failure so the failing row can be found.
        EXPECT_EQ(prepared[index].outputFormat, rows[index].expected) << index;
        EXPECT_EQ(prepared[index].outputPaths, rows[index].paths) << index;
    }
}

} // namespace
