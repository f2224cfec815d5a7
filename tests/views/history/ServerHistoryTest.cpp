/*
 * Drives ServerHistory against a FakeRemoteHistory whose answers the test queues or holds, and
 * checks the panel's display state, its error texts, its localised names and the files its
 * downloads write. Each test starts with the localizer on English and the time zone fixed to UTC.
 * The recovery folder under the user's Downloads location is removed before each test, and
 * TearDown removes it again, so files from one test never reach another test's listing.
 * refreshWith queues one history answer and turns the event loop until loading ends; awaitDownload
 * starts a download method and waits for one downloadFinished. The fields are declared in the
 * order they must be built: the temporary folder before the preferences kept in it, and the
 * localizer before the ServerHistory that uses it.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "base/Preferences.h"
#include "localisation/LocalizationTable.h"
#include "support/TestImages.h"
#include "support/texts/TextConventions.h"
#include "views/history/RecoveryDownloads.h"
#include "views/history/ServerHistory.h"
#include "views/common/PresetsAndHistoryViewSupport.h"
#include "views/common/ViewTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;
using namespace Qt::StringLiterals;

namespace {

class ServerHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_localizer.setSelected(QStringLiteral("en"));
        m_server.setZoneSource([] { return QTimeZone::utc(); });
        // The folder is removed before each test as well as after, so a folder left by an aborted
        // earlier run adds no names to recovered().
        QDir(recoveryFolder()).removeRecursively();
    }
    void TearDown() override { QDir(recoveryFolder()).removeRecursively(); }

    static QString recoveryFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/')
            + RecoveryDownloads::folderName;
    }
    static QStringList recovered()
    {
        // Hidden files are listed too, so a dot-file written by a download would show up, and
        // sorting by name keeps the compared order stable.
        return QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void refreshWith(FakeRemoteHistory::HistoryAnswer answer)
    {
        // The answer is queued before refresh() so the fake has it ready. An ASSERT inside a void
        // helper only returns from the helper, so a timed-out wait fails the test but the caller
        // keeps running.
        m_service->historyAnswers.push_back(std::move(answer));
        m_server.refresh();
        ASSERT_TRUE(turnUntil([this] { return !m_server.loading(); }));
    }
    void awaitDownload(void (ServerHistory::*start)())
    {
        // The spy is made before the call, so a downloadFinished emitted during start is still
        // counted.
        QSignalSpy finished(&m_server, &ServerHistory::downloadFinished);
        (m_server.*start)();
        // The wait ends only when the spy has counted exactly one finish.
        ASSERT_TRUE(turnUntil([&finished] { return finished.size() == 1; }));
    }

    QTemporaryDir m_folder;
    Preferences m_preferences{QStringLiteral("views-test"), m_folder.path()};
    Localizer m_localizer{m_preferences, LocalizationTable::builtIn()};
    std::shared_ptr<FakeRemoteHistory> m_service = std::make_shared<FakeRemoteHistory>();
    ServerHistory m_server{m_service, m_localizer};
    // An 8x8 PNG that the fake hands out as download bytes, so downloads pass the image check that
    // BytesThatAreNoImageAreRefused exercises.
    const QByteArray m_png = encodedImage(QSize(8, 8), "png");
};

TEST_F(ServerHistoryTest, PanelStatesThroughRefreshesAndFailures)
{
    // This request is held unanswered, so the panel stays Loading until answerHeld.
    m_server.refresh();
    EXPECT_EQ(m_server.display(), ServerHistory::Display::Loading);
    m_server.refresh();
    EXPECT_EQ(m_service->historyRequests, 1) << "one refresh at a time";
    // An empty record list answers the held request, so the panel shows Empty rather than Records.
    m_service->answerHeld(QList<RemoteHistoryRecord>());
    ASSERT_TRUE(turnUntil([this] { return !m_server.loading(); }));
    EXPECT_EQ(m_server.display(), ServerHistory::Display::Empty);
    EXPECT_FALSE(m_server.hasRecords());

    // refreshWith is answered at once. The refresh right after it is held, which is the state in
    // which the existing rows must stay shown.
    refreshWith(QList<RemoteHistoryRecord>{remoteRecord({remoteResult("a.png")})});
    m_server.refresh();
    EXPECT_EQ(m_server.display(), ServerHistory::Display::Records) << "rows stay while a refresh runs";
    EXPECT_EQ(m_server.refreshSymbol(), QStringLiteral("arrow.triangle.2.circlepath"));
    // Failing the held refresh turns the display to Error, while hasRecords stays true.
    m_service->answerHeld(AppError::network(QStringLiteral("offline")));
    ASSERT_TRUE(turnUntil([this] { return !m_server.loading(); }));
    EXPECT_EQ(m_server.display(), ServerHistory::Display::Error);
    EXPECT_EQ(m_server.errorText(), AppError::network(QStringLiteral("offline")).localizedDescription(AppLanguage::en));
    EXPECT_TRUE(m_server.hasRecords()) << "held behind the error";
    // The error text is fixed when the failure arrives: after switching to Japanese, errorText
    // still returns the English description.
    m_localizer.setSelected(QStringLiteral("ja"));
    EXPECT_EQ(m_server.errorText(), AppError::network(QStringLiteral("offline")).localizedDescription(AppLanguage::en));

    // This held refresh is answered before the test ends, so it leaves no held request behind.
    m_server.refresh();
    EXPECT_FALSE(m_server.error().has_value()) << "a refresh clears the error";
    m_service->answerHeld(QList<RemoteHistoryRecord>());
    EXPECT_TRUE(turnUntil([this] { return !m_server.loading(); }));
}

// Signed out, the panel generates nothing: it says that signing in shows the server history, in
// each language, rather than what generating images needs.
TEST_F(ServerHistoryTest, SignedOutTheFailureSaysSigningInShowsTheHistory)
{
    // Each pass queues a fresh sign-in failure through refreshWith, so every supported language
    // gets its own answered refresh.
    for (AppLanguage language : AppLanguages::supported()) {
        SCOPED_TRACE(rawValue(language).toStdString());
        m_localizer.setSelected(rawValue(language));
        refreshWith(AppError::signInRequired());
        EXPECT_EQ(m_server.display(), ServerHistory::Display::Error);
        // Sign-in failures show the table's historyServerSignIn text, and the next check proves
        // that this text differs from AppError's own description in the same language.
        EXPECT_EQ(m_server.errorText(), Localizer::tableText(QStringLiteral("historyServerSignIn"), language));
        EXPECT_NE(m_server.errorText(), AppError::signInRequired().localizedDescription(language));
    }
    refreshWith(AppError::network(QStringLiteral("offline")));
    EXPECT_EQ(m_server.errorText(), AppError::network(QStringLiteral("offline")).localizedDescription(AppLanguage::ja))
        << "other failures keep their own text";
}

TEST_F(ServerHistoryTest, DatesAreLocalisedOnlyForInternetDateTimes)
{
    // With the zone fixed to UTC, a whole-second Z date-time is formatted in English, with a
    // narrow no-break space (U+202F) before AM.
    EXPECT_EQ(m_server.remoteDateLabel(QStringLiteral("2025-03-01T08:15:00Z")), QStringLiteral("Mar 1, 2025, 8:15\u202fAM"));
    // A date-time with fractional seconds is not taken as an internet date-time here, so the raw
    // string comes back unchanged, as any text that cannot be parsed does on the next line.
    EXPECT_EQ(m_server.remoteDateLabel(QStringLiteral("2025-03-01T08:15:00.250Z")), QStringLiteral("2025-03-01T08:15:00.250Z"));
    EXPECT_EQ(m_server.remoteDateLabel(QStringLiteral("yesterday")), QStringLiteral("yesterday"));
}

// A result is called by its file, or, without one, by its place among its record's results where
// there are several; its Download names it and its record's date in the language's order, with
// no space between a Chinese action and a name that starts with CJK text or a CJK bracket. A file
// name that two results of one record share is read with each one's place.
TEST_F(ServerHistoryTest, ResultsAndTheirDownloadsAreNamedApartInEveryLanguage)
{
    const QString date = QStringLiteral("day"); // shown as it stands: no internet date-time
    // Four records give eight results. Record one mixes a CJK-bracketed file name with two
    // nameless results. Record two has a single nameless result, record three a single a.png, and
    // record four has a.png on both sides of c.png.
    refreshWith(QList<RemoteHistoryRecord>{
        remoteRecord({remoteResult(QStringLiteral("【新品】外套.jpg")), remoteResult(QString()), remoteResult(QString())}, date),
        remoteRecord({remoteResult(QString())}, date), remoteRecord({remoteResult(QStringLiteral("a.png"))}, date),
        remoteRecord({remoteResult(QStringLiteral("a.png")), remoteResult(QStringLiteral("c.png")), remoteResult(QStringLiteral("a.png"))},
                     date)});
    struct Row
    {
        const char *language;
        QStringList titles;
        QStringList downloads;
    };
    // Worked from the English row: the nameless results in a record of three are numbered by
    // place, 2 and 3, while the single nameless result is just "Generated image". In the last
    // record the two a.png results keep a.png as their title, but their Download names add their
    // places, (image 1) and (image 3). The a.png in record three is unique within its record and
    // gets no place.
    const Row rows[] = {
        {"en",
         {u"【新品】外套.jpg"_s, u"Generated image 2"_s, u"Generated image 3"_s, u"Generated image"_s, u"a.png"_s, u"a.png"_s,
          u"c.png"_s, u"a.png"_s},
         {u"Download 【新品】外套.jpg, day"_s, u"Download generated image 2, day"_s, u"Download generated image 3, day"_s,
          u"Download generated image, day"_s, u"Download a.png, day"_s, u"Download a.png (image 1), day"_s,
          u"Download c.png, day"_s, u"Download a.png (image 3), day"_s}},
        {"zhHans",
         {u"【新品】外套.jpg"_s, u"生成的图片 2"_s, u"生成的图片 3"_s, u"生成的图片"_s, u"a.png"_s, u"a.png"_s, u"c.png"_s,
          u"a.png"_s},
         {u"下载【新品】外套.jpg（day）"_s, u"下载生成的图片 2（day）"_s, u"下载生成的图片 3（day）"_s, u"下载生成的图片（day）"_s,
          u"下载 a.png（day）"_s, u"下载 a.png 第 1 张（day）"_s, u"下载 c.png（day）"_s, u"下载 a.png 第 3 张（day）"_s}},
        {"ko",
         {u"【新品】外套.jpg"_s, u"생성된 이미지 2"_s, u"생성된 이미지 3"_s, u"생성된 이미지"_s, u"a.png"_s, u"a.png"_s, u"c.png"_s,
          u"a.png"_s},
         {u"【新品】外套.jpg(day) 다운로드"_s, u"생성된 이미지 2(day) 다운로드"_s, u"생성된 이미지 3(day) 다운로드"_s,
          u"생성된 이미지(day) 다운로드"_s, u"a.png(day) 다운로드"_s, u"a.png 이미지 1(day) 다운로드"_s, u"c.png(day) 다운로드"_s,
          u"a.png 이미지 3(day) 다운로드"_s}},
        {"ja",
         {u"【新品】外套.jpg"_s, u"生成画像2"_s, u"生成画像3"_s, u"生成画像"_s, u"a.png"_s, u"a.png"_s, u"c.png"_s, u"a.png"_s},
         {u"【新品】外套.jpg（day）をダウンロード"_s, u"生成画像2（day）をダウンロード"_s, u"生成画像3（day）をダウンロード"_s,
          u"生成画像（day）をダウンロード"_s, u"a.png（day）をダウンロード"_s, u"1枚目のa.png（day）をダウンロード"_s,
          u"c.png（day）をダウンロード"_s, u"3枚目のa.png（day）をダウンロード"_s}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.language);
        // The records come from the single refresh above; only the language changes between rows.
        m_localizer.setSelected(QString::fromLatin1(row.language));
        QStringList titles, downloads;
        // recordsForView returns QVariant maps. Each record's "results" list holds maps with
        // "title" and "downloadName", and this loop flattens them in record order.
        for (const QVariant &record : m_server.recordsForView()) {
            for (const QVariant &result : record.toMap().value(QStringLiteral("results")).toList()) {
                titles.append(result.toMap().value(QStringLiteral("title")).toString());
                downloads.append(result.toMap().value(QStringLiteral("downloadName")).toString());
            }
        }
        EXPECT_EQ(titles, row.titles);
        EXPECT_EQ(downloads, row.downloads);
    }
    // Written in code, each name keeps the conventions of the table's texts in every language.
    for (qsizetype place = 0; place < rows[0].downloads.size(); ++place) {
        // For each place, the expected Download name in every language is gathered and checked;
        // any breach messages are printed one per line.
        const QStringList breaches = test::conventionBreaches(test::shownInEveryLanguage(
            QStringLiteral("download %1").arg(place), [&](AppLanguage language) {
                // The row is found by comparing its language key with the language's raw value, so
                // rows must hold an entry for every language asked for.
                const auto row = std::ranges::find(rows, rawValue(language),
                                                   [](const Row &each) { return QString::fromLatin1(each.language); });
                return row->downloads.value(place);
            }));
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}

TEST_F(ServerHistoryTest, DownloadAllSavesInOrderAndStopsAtTheFirstFailure)
{
    // a1 and a2 share a file name, and c1's name carries parent-directory parts. Record b has no
    // results and is passed over.
    const RemoteHistoryResult a1 = remoteResult("a.png"), a2 = remoteResult("a.png"), c1 = remoteResult("../../etc/hosts");
    const RemoteHistoryRecord a = remoteRecord({a1, a2}), b = remoteRecord({}), c = remoteRecord({c1});
    refreshWith(QList<RemoteHistoryRecord>{a, b, c});
    // Every result gets the PNG bytes. The fake's downloadOrder then records the ids in the order
    // they were fetched.
    for (const RemoteHistoryResult &each : {a1, a2, c1})
        m_service->downloads.emplace(each.id, m_png);

    awaitDownload(&ServerHistory::downloadAll);
    EXPECT_EQ(m_service->downloadOrder, (QList<QUuid>{a1.id, a2.id, c1.id}));
    // Files are saved in record and result order. The second a.png becomes a_2.png, and c1 lands
    // in the recovery folder as hosts.png, without its directory parts.
    EXPECT_EQ(recovered(), (QStringList{"a.png", "a_2.png", "hosts.png"}));
    EXPECT_FALSE(m_server.error().has_value());

    // In the second run the folder and the order are reset and a2 now fails. a1 is saved, a2 is
    // requested but fails, and c1 is never requested.
    QDir(recoveryFolder()).removeRecursively();
    m_service->downloadOrder.clear();
    m_service->downloads.insert_or_assign(a2.id, AppError::invalidResponse());
    awaitDownload(&ServerHistory::downloadAll);
    EXPECT_EQ(m_service->downloadOrder, (QList<QUuid>{a1.id, a2.id}));
    EXPECT_EQ(recovered(), QStringList{"a.png"});
    EXPECT_EQ(m_server.errorText(), AppError::invalidResponse().localizedDescription(AppLanguage::en));

    // A single download that works shows nothing and leaves the earlier error.
    QSignalSpy finished(&m_server, &ServerHistory::downloadFinished);
    // download takes the result's id and the record's id as strings; here c1 is fetched on its own
    // after the failed batch.
    m_server.download(c1.id.toString(), c.id.toString());
    ASSERT_TRUE(turnUntil([&finished] { return finished.size() == 1; }));
    // c1 is saved as hosts.png again, next to the a.png left from the failed batch.
    EXPECT_EQ(recovered(), (QStringList{"a.png", "hosts.png"}));
    EXPECT_TRUE(m_server.error().has_value());
}

TEST_F(ServerHistoryTest, BytesThatAreNoImageAreRefused)
{
    // The name ends in .desktop and the bytes are desktop-entry text rather than an image, so the
    // batch must fail with invalidResponse and write no file.
    const RemoteHistoryResult desktop = remoteResult("x.desktop");
    refreshWith(QList<RemoteHistoryRecord>{remoteRecord({desktop})});
    m_service->downloads.emplace(desktop.id, QByteArray("[Desktop Entry]\nExec=sh -c evil\n"));
    awaitDownload(&ServerHistory::downloadAll);
    EXPECT_EQ(m_server.errorText(), AppError::invalidResponse().localizedDescription(AppLanguage::en));
    EXPECT_TRUE(recovered().isEmpty());
}

} // namespace
