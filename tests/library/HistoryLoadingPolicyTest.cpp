/*
 * Checks how HistoryLoadingPolicy splits history records into calendar days of a given time zone,
 * and how many whole days it shows, latest first. At least ten records show, plus a requested
 * number of extra days. The tests also cover whether older days remain and how the counters are
 * summed with saturation. Helpers build records at noon UTC on days counted back from 2024-06-20,
 * each with counters 3, 2 and 1, so counts and totals can be worked out by hand.
 */
#include <limits>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include "library/HistoryLoadingPolicy.h"

using namespace lumerant;

namespace {

const QTimeZone utc = QTimeZone::utc();

HistoryRecord recordAt(const QDateTime &date, const QString &prompt = {})
{
    HistoryRecord record;
    record.date = date;
    record.prompt = prompt;
    // Fixed counters make totals predictable: two records give 6 requested, 4 successes, 2
    // failures.
    record.requestedCount = 3;
    record.successes = 2;
    record.failures = 1;
    return record;
}

// `counts[d]` records on the day d days before 2024-06-20 (UTC), at noon.
QList<HistoryRecord> recordsPerDay(const QList<int> &counts)
{
    QList<HistoryRecord> records;
    for (qsizetype day = 0; day < counts.size(); ++day) {
        // Day 0 is 2024-06-20, day 1 is 2024-06-19, and so on, all at 12:00 UTC.
        const QDateTime noon(QDate(2024, 6, 20).addDays(-day), QTime(12, 0), utc);
        // Records of one day step back one second from noon, so their times differ and fall in
        // descending order within that same day.
        for (int index = 0; index < counts[day]; ++index)
            records.append(recordAt(noon.addSecs(-index)));
    }
    return records;
}

QList<HistoryRecord> visible(const QList<HistoryRecord> &records, qint64 additionalDays, const QTimeZone &zone = utc)
{
    // The current time is always after the 2024 records, and progressive loading is on; the braces
    // build the extra-days argument from the plain count.
    return HistoryLoadingPolicy::visibleRecords(records, {additionalDays}, true, QDateTime::currentDateTimeUtc(), zone);
}

struct WindowCase
{
    const char *name;
    // Records on each day, index 0 being 2024-06-20.
    QList<int> countsPerDay; // latest day first
    // Days shown beyond those needed to reach ten records.
    qint64 additionalDays;
    // Records expected to be shown.
    qsizetype visibleCount;
    // Whether any day is left unshown.
    bool olderDays;
};

class HistoryWindowTest : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(HistoryWindowTest, ShowsWholeDaysLatestFirst)
{
    const WindowCase &row = GetParam();
    const QList<HistoryRecord> records = recordsPerDay(row.countsPerDay);
    const QList<HistoryRecord> shown = visible(records, row.additionalDays);
    EXPECT_EQ(shown.size(), row.visibleCount);
    EXPECT_EQ(HistoryLoadingPolicy::hasOlderDays(records, {row.additionalDays}, utc), row.olderDays);
    // Besides the count, the shown records must run from latest to earliest date.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const HistoryRecord &a, const HistoryRecord &b) { return a.date > b.date; }));
}

INSTANTIATE_TEST_SUITE_P(
    Days, HistoryWindowTest,
    ::testing::Values(WindowCase{"empty", {}, 0, 0, false},
                      WindowCase{"oneFullDayIsNeverCut", {25}, 0, 25, false},
                      WindowCase{"firstDayAloneReachesTen", {10, 4}, 0, 10, true},
                      WindowCase{"fourDaysToReachTen", {3, 4, 2, 5, 8}, 0, 14, true},
                      WindowCase{"oneMoreDay", {3, 4, 2, 5, 8}, 1, 22, false},
                      WindowCase{"moreDaysThanExistAreCapped", {3, 4, 2, 5, 8}, 5, 22, false},
                      WindowCase{"negativeCountActsAsZero", {3, 4, 2, 5, 8}, -3, 14, true},
                      WindowCase{"sumReachingExactlyTen", {3, 4, 3, 1}, 0, 10, true},
                      WindowCase{"fewerThanTenOverManyDays", {1, 1, 1, 1, 1, 1, 1}, 0, 7, false},
                      WindowCase{"hugeCountDoesNotOverflow", {3, 4, 2, 5, 8}, std::numeric_limits<qint64>::max(), 22,
                                 false}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(HistoryLoadingPolicyTest, WithoutProgressiveLoadingEveryRecordIsShownLatestFirstAndStable)
{
    const QDateTime noon(QDate(2024, 6, 20), QTime(12, 0), utc);
    QList<HistoryRecord> records = recordsPerDay({3, 4, 2, 5, 8});
    // These two share the date of the generated noon record, which sits earlier in the list, so it
    // keeps shown[0].
    records.append(recordAt(noon, QStringLiteral("first of equal")));
    records.append(recordAt(noon, QStringLiteral("second of equal")));

    // With progressive loading off, the extra-day count has no effect and every record is
    // returned.
    const QList<HistoryRecord> shown = HistoryLoadingPolicy::visibleRecords(records, {0}, false, noon, utc);
    ASSERT_EQ(shown.size(), records.size());
    // Three records share the latest date; their input order is kept.
    EXPECT_EQ(shown[1].prompt, QStringLiteral("first of equal"));
    EXPECT_EQ(shown[2].prompt, QStringLiteral("second of equal"));
}

TEST(HistoryLoadingPolicyTest, FutureRecordsAreInTheFirstDay)
{
    const QDateTime now(QDate(2024, 6, 20), QTime(12, 0), utc);
    QList<HistoryRecord> records = recordsPerDay({12});
    // One record lies a week after "now", while twelve lie on the day of "now" itself.
    records.append(recordAt(now.addDays(7), QStringLiteral("next week")));
    const QList<HistoryRecord> shown = HistoryLoadingPolicy::visibleRecords(records, {0}, true, now, utc);
    ASSERT_EQ(shown.size(), 13);
    // The future record sorts first, and all 13 show with nothing counted as older.
    EXPECT_EQ(shown.first().prompt, QStringLiteral("next week"));
    EXPECT_FALSE(HistoryLoadingPolicy::hasOlderDays(records, {0}, utc));
}

TEST(HistoryLoadingPolicyTest, TotalsAddUpEveryRecord)
{
    EXPECT_EQ(HistoryLoadingPolicy::totals({}), (HistoryTotals{0, 0, 0}));
    // {3, 4} is seven records: 7 × 3 = 21 requested, 7 × 2 = 14 successes, 7 × 1 = 7 failures.
    EXPECT_EQ(HistoryLoadingPolicy::totals(recordsPerDay({3, 4})), (HistoryTotals{21, 14, 7}));
}

// The counters come from the file; a tampered or damaged history must not wrap the sums around.
TEST(HistoryLoadingPolicyTest, TotalsSaturateInsteadOfOverflowing)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // With three records, requested is max + 3 + 3 and successes is 2 + max + 2, each held at max.
    // Failures are 1 − 5 + min, held at min rather than wrapping to a large positive value.
    QList<HistoryRecord> records = recordsPerDay({3});
    records[0].requestedCount = max;
    records[1].successes = max;
    records[2].failures = min;
    records[1].failures = -5;
    EXPECT_EQ(HistoryLoadingPolicy::totals(records), (HistoryTotals{max, max, min}));
}

TEST(HistoryLoadingPolicyTest, MidnightSplitsDaysOfTheGivenTimeZone)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone tokyo("Asia/Tokyo");
    ASSERT_TRUE(berlin.isValid() && tokyo.isValid());
    // 23:59:30 and 00:00:30 in Berlin are 06:59:30 and 07:00:30 on one day in Tokyo.
    const QDateTime beforeMidnight(QDate(2024, 6, 19), QTime(23, 59, 30), berlin);
    // The two records are 60 seconds apart, on either side of Berlin midnight.
    const QList<HistoryRecord> records{recordAt(beforeMidnight), recordAt(beforeMidnight.addSecs(60))};
    EXPECT_EQ(HistoryLoadingPolicy::dayGroups(records, berlin).size(), 2);
    EXPECT_EQ(HistoryLoadingPolicy::dayGroups(records, tokyo).size(), 1);
}

struct DaylightSavingCase
{
    const char *name;
    const char *zone;
    QDate changeDay;
};

class DaylightSavingDayTest : public ::testing::TestWithParam<DaylightSavingCase>
{
};

// Days of 23 and 25 hours: the first and last minute of the day of a change belong to that day, and
// the minutes around it to the neighbouring days.
TEST_P(DaylightSavingDayTest, DayOfAChangeIsOneWholeDay)
{
    const DaylightSavingCase &row = GetParam();
    const QTimeZone zone(row.zone);
    ASSERT_TRUE(zone.isValid());
    // startOfDay gives the first real moment of the date in that zone.
    const QDateTime dayStart = row.changeDay.startOfDay(zone);
    const QDateTime nextDayStart = row.changeDay.addDays(1).startOfDay(zone);
    // The day must not last 24 hours; otherwise the row does not exercise a clock change.
    ASSERT_NE(dayStart.secsTo(nextDayStart), 24 * 3600) << "not a day of a change";

    QList<HistoryRecord> records;
    // Six records at 30 to 35 seconds after the day starts.
    for (int index = 0; index < 6; ++index)
        records.append(recordAt(dayStart.addSecs(30 + index)));                   // first minute of the day
    // Six records from 60 to 55 seconds before the next day starts.
    for (int index = 0; index < 6; ++index)
        records.append(recordAt(nextDayStart.addSecs(-60 + index)));              // last minute of the day
    records.append(recordAt(nextDayStart.addSecs(30), QStringLiteral("next"))); // the day after
    records.append(recordAt(dayStart.addSecs(-30), QStringLiteral("previous"))); // the day before

    // Groups run latest first, each holding the start of its day and its record count.
    const QList<HistoryDayGroup> groups = HistoryLoadingPolicy::dayGroups(records, zone);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0], (HistoryDayGroup{nextDayStart, 1}));
    EXPECT_EQ(groups[1], (HistoryDayGroup{dayStart, 12}));
    EXPECT_EQ(groups[2].count, 1);

    // The next day (1) and the day of the change (12) reach ten; the day before is older history.
    const QList<HistoryRecord> shown = visible(records, 0, zone);
    EXPECT_EQ(shown.size(), 13);
    EXPECT_EQ(shown.first().prompt, QStringLiteral("next"));
    EXPECT_TRUE(HistoryLoadingPolicy::hasOlderDays(records, {0}, zone));
    // One extra day brings in the day before, whose single record is the oldest and so comes last.
    EXPECT_EQ(visible(records, 1, zone).last().prompt, QStringLiteral("previous"));
}

INSTANTIATE_TEST_SUITE_P(Zones, DaylightSavingDayTest,
                         ::testing::Values(DaylightSavingCase{"BerlinSpring", "Europe/Berlin", QDate(2024, 3, 31)},
                                           DaylightSavingCase{"BerlinAutumn", "Europe/Berlin", QDate(2024, 10, 27)},
                                           DaylightSavingCase{"NewYorkSpring", "America/New_York", QDate(2024, 3, 10)},
                                           DaylightSavingCase{"NewYorkAutumn", "America/New_York", QDate(2024, 11, 3)}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
