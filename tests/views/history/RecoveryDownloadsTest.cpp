/*
 * Tests for RecoveryDownloads. They check that server-supplied names are cut down to safe base
 * names, and that an extension is added or kept to match the detected image kind. They check that
 * names are capped by UTF-8 bytes, that saving picks the next free number and never replaces an
 * existing entry, and that non-image bytes are refused. The folder tests work on the real
 * Downloads location under the test's home, so each one removes the recovery folder before it
 * starts and again when it ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/TestImages.h"
#include "views/history/RecoveryDownloads.h"

using namespace lumerant;
using namespace lumerant::test;
namespace Recovery = lumerant::RecoveryDownloads;

namespace {

// Directory parts are dropped down to the last component, and spaces, brackets, percent signs,
// leading dots and the right-to-left override are stripped while non-ASCII letters stay. A name
// with nothing left, such as "///" or "..", becomes fallbackName.
TEST(RecoveryDownloadsTest, ServerNamesBecomeSafeBaseNames)
{
    const struct
    {
        QString given;
        QString safe;
    } rows[] = {
        {QStringLiteral("../../etc/hosts"), QStringLiteral("hosts")},
        {QStringLiteral("photo 1 (final).png"), QStringLiteral("photo1final.png")},
        {QStringLiteral("作品.png"), QStringLiteral("作品.png")},
        {QStringLiteral("a/b/"), QStringLiteral("b")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("\u202Egnp.exe"), QStringLiteral("gnp.exe")},
        {QString(), Recovery::fallbackName},
        {QStringLiteral("///"), Recovery::fallbackName},
        {QStringLiteral("%%"), Recovery::fallbackName},
        {QStringLiteral("."), Recovery::fallbackName},
        {QStringLiteral(".."), Recovery::fallbackName},
    };
    for (const auto &row : rows)
        EXPECT_EQ(Recovery::safeRemoteFilename(row.given), row.safe) << row.given.toStdString();
}

TEST(RecoveryDownloadsTest, NamesSayWhatTheBytesAreAndFitWithAnyNumber)
{
    using Kind = ImageFiles::Kind;
    // One letter carrying 500 combining accents is 1001 UTF-8 bytes that no cut at a letter
    // boundary can shorten, so the expected result is fallbackName with the extension.
    const QString combining = QStringLiteral("e") + QString(500, QChar(0x0301));
    const struct
    {
        QString safe;
        Kind kind;
        QString first;
    } rows[] = {
        {QStringLiteral("x.desktop"), Kind::png, QStringLiteral("x.desktop.png")},
        {QStringLiteral("a.png"), Kind::jpeg, QStringLiteral("a.png.jpg")},
        {QStringLiteral("a.JPEG"), Kind::jpeg, QStringLiteral("a.JPEG")},
        {QStringLiteral("pic.webp"), Kind::webp, QStringLiteral("pic.webp")},
        {QStringLiteral("bashrc"), Kind::png, QStringLiteral("bashrc.png")},
        {QString(200, QLatin1Char('a')), Kind::png, QString(128, QLatin1Char('a')) + QStringLiteral(".png")},
        {QString(130, QLatin1Char('b')) + QStringLiteral(".png"), Kind::png,
         QString(128, QLatin1Char('b')) + QStringLiteral(".png")},
        {combining + QStringLiteral(".png"), Kind::png, Recovery::fallbackName + QStringLiteral(".png")},
    };
    // Candidate 1 is the name without a number. Other rows show that a matching extension is kept
    // in any case ("a.JPEG"), a wrong one is followed by the right one, and the stem is cut to 128
    // characters.
    for (const auto &row : rows)
        EXPECT_EQ(Recovery::FileName(row.safe, row.kind).candidate(1), row.first) << row.safe.left(20).toStdString();

    // 300 CJK letters are 900 bytes: cut at a letter, the extension kept, under 255 bytes with
    // every number.
    const Recovery::FileName cjk(QString(300, QChar(0x4F5C)) + QStringLiteral(".png"), Kind::png);
    // 100'000 adds "_100000", 7 bytes, so the stem must shrink further to stay within the limit.
    for (const int number : {1, 2, 99, 100'000}) {
        const QString name = cjk.candidate(number);
        EXPECT_LE(name.toUtf8().size(), Recovery::maximumNameBytes) << number;
        // Each of these letters is 3 bytes, so a cut at a whole letter leaves fewer than three
        // bytes unused.
        EXPECT_GE(name.toUtf8().size(), Recovery::maximumNameBytes - 3) << number;
        EXPECT_TRUE(name.endsWith(number == 1 ? QStringLiteral(".png") : QStringLiteral("_%1.png").arg(number)));
        EXPECT_TRUE(name.startsWith(QChar(0x4F5C)));
    }
}

class RecoverySaveTest : public ::testing::Test
{
protected:
    // QDir::Hidden and QDir::System make dot-prefixed staging files and dangling links appear, so
    // a leftover would be seen.
    QStringList entries() const
    {
        return QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Name);
    }

    // A fresh temporary folder for each test, removed when the fixture is destroyed.
    QTemporaryDir m_folder;
    // A real PNG, so the content check accepts it and the name gets ".png".
    const QByteArray m_png = encodedImage(QSize(8, 8), "png");
};

TEST_F(RecoverySaveTest, ClashesTakeTheNextNumberAndNothingIsReplaced)
{
    ASSERT_TRUE(writeFile(m_folder.filePath("a.png"), "first"));
    ASSERT_TRUE(writeFile(m_folder.filePath("a_2.png"), m_png));
    // A dangling link counts as taken: publishing through it would write wherever it points.
    ASSERT_TRUE(QFile::link(m_folder.filePath("elsewhere.png"), m_folder.filePath("a_3.png")));

    // a.png and a_2.png are taken, and a_3.png is taken by the link, so the first free number is
    // 4.
    const auto saved = Recovery::save(m_folder.path(), QStringLiteral("a.png"), m_png);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value(), m_folder.filePath("a_4.png"));
    EXPECT_EQ(readFile(m_folder.filePath("a_4.png")), m_png);
    EXPECT_EQ(readFile(m_folder.filePath("a.png")), QByteArray("first"));
    // The link was not followed, so its target was never created.
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath("elsewhere.png")));
    EXPECT_EQ(entries(), (QStringList{"a.png", "a_2.png", "a_3.png", "a_4.png"})) << "no staging file left";
}

TEST_F(RecoverySaveTest, HostileNamesStayInTheFolderAndOtherBytesAreRefused)
{
    // The rows share one folder and run in order: ".." takes fallbackName.png first, so "." falls
    // back to the same name and gets _2.
    const struct
    {
        QString given;
        QString written;
    } rows[] = {
        {QStringLiteral("../../etc/hosts"), QStringLiteral("hosts.png")},
        {QStringLiteral(".."), Recovery::fallbackName + QStringLiteral(".png")},
        {QStringLiteral("."), Recovery::fallbackName + QStringLiteral("_2.png")},
        {QStringLiteral("x.desktop"), QStringLiteral("x.desktop.png")},
    };
    for (const auto &row : rows) {
        const auto saved = Recovery::save(m_folder.path(), row.given, m_png);
        ASSERT_TRUE(saved.ok()) << row.given.toStdString();
        EXPECT_EQ(saved.value(), m_folder.filePath(row.written));
    }
    // Shell script bytes are not a known image kind, whatever the name says.
    const auto script = Recovery::save(m_folder.path(), QStringLiteral("run.sh"), QByteArray("#!/bin/sh\nrm -rf ~\n"));
    ASSERT_FALSE(script.ok());
    EXPECT_EQ(script.error().kind(), AppError::Kind::invalidResponse);
    // Only the four images from the rows are present, so the refused save wrote nothing, not even
    // a staging file.
    EXPECT_EQ(entries().size(), 4);
}

TEST(RecoveryFolderTest, MadeInDownloadsAndRefusedWhenALinkStandsThere)
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // This guards against touching a real user's Downloads folder.
    ASSERT_TRUE(downloads.startsWith(QDir::homePath())) << "the test's private home";
    const QString expected = downloads + QLatin1Char('/') + Recovery::folderName;
    // Both calls are needed: a folder is removed recursively, while a file or link left by an
    // earlier run needs QFile::remove.
    QDir(expected).removeRecursively();
    QFile::remove(expected);

    const auto made = Recovery::recoveryFolder();
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.value(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_TRUE(Recovery::recoveryFolder().ok()) << "an existing folder is fine";

    QTemporaryDir elsewhere;
    // The real folder is swapped for a link to another directory at the same path, and that must
    // be refused.
    ASSERT_TRUE(QDir(expected).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), expected));
    EXPECT_FALSE(Recovery::recoveryFolder().ok());
    QFile::remove(expected);
}

// A crash between staging and publishing leaves a temporary of up to 40 MB behind. Taking the
// folder again sweeps the user's own ones older than a day, as output temporaries are swept, and
// touches nothing else: no fresh one, no other name, no link.
TEST(RecoveryFolderTest, OldTemporariesOfInterruptedDownloadsAreSwept)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/')
        + Recovery::folderName;
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    QTemporaryDir elsewhere;
    const QDateTime twoDaysAgo = QDateTime::currentDateTimeUtc().addDays(-2);
    // The file is flushed before its time is set, so a buffered write on close cannot move the
    // modification time back to now. An invalid time keeps the current one.
    const auto file = [](const QString &path, const QDateTime &modified) {
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("bytes");
        made.flush();
        if (modified.isValid()) {
            ASSERT_TRUE(made.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    };
    // Only this entry should go: it has the staging name pattern, it is a plain file and it is two
    // days old.
    file(folder + QStringLiteral("/.kovra-recovery-a1B2c3.tmp"), twoDaysAgo);
    // Fresh, so kept.
    file(folder + QStringLiteral("/.kovra-recovery-d4E5f6.tmp"), {});
    file(folder + QStringLiteral("/result.png"), twoDaysAgo);
    // The extra ".png" after ".tmp" puts it outside the pattern, so it is kept despite its age.
    file(folder + QStringLiteral("/.kovra-recovery-g7H8i9.tmp.png"), twoDaysAgo);
    file(elsewhere.filePath(QStringLiteral("target")), twoDaysAgo);
    // A link with a staging name whose target is old must be left, and so must the target.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("target")), folder + QStringLiteral("/.kovra-recovery-link00.tmp")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/.kovra-recovery-dir000.tmp")));

    ASSERT_TRUE(Recovery::recoveryFolder().ok());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral(".kovra-recovery-d4E5f6.tmp"), QStringLiteral(".kovra-recovery-dir000.tmp"),
                           QStringLiteral(".kovra-recovery-g7H8i9.tmp.png"), QStringLiteral(".kovra-recovery-link00.tmp"),
                           QStringLiteral("result.png")}));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("target"))));
    QDir(folder).removeRecursively();
}

// Only root can hand a folder to someone else; as any other user the folder is always one's own.
TEST(RecoveryFolderTest, AFolderOfAnotherUserIsRefused)
{
    // Without root, chown to another user fails, so the test cannot set up its case.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/')
        + Recovery::folderName;
    QDir(expected).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(expected));
    ASSERT_EQ(::chown(QFile::encodeName(expected).constData(), 65534, 65534), 0);
    EXPECT_FALSE(Recovery::recoveryFolder().ok());
    QDir(expected).removeRecursively();
}

} // namespace
