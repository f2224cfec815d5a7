/*
 * Exercises the history page through the fixture. Each test opens a HistoryPage over a held
 * library, a scripted backend and a virtual clock fixed at noon UTC on 10 April 2026, then drives
 * it through its public calls: query, result filter, sort order, calendar, deletion, scroll
 * gestures and geometry reports. It reads back the shown rows of HistoryListModel, model signals,
 * calendar cells and announced notify signals. Records are built at wall times in the page's zone,
 * so useZone must come before the records are built and before open. Writes stay held by
 * HeldLibraryDocuments, so a deletion can be checked as one pending write that never completes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "library/HistoryLoadingPolicy.h"
#include "library/HistoryPreparation.h"
#include "views/history/HistoryCalendar.h"
#include "views/history/ScrollGestureTracker.h"
#include "views/history/HistoryPageFixture.h"
#include "views/common/PresetsAndHistoryViewSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// Gives a wall time in 2026 with no zone attached; recordAt keeps only its date and clock time and
// reads them in a zone, so the same call lands on different UTC instants in different zones.
QDateTime local(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

// A mistyped TZ (or a system without zone data) leaves no valid system zone: the page then keeps
// the days of UTC, as the C library does, instead of filing every record under one day.
TEST_F(HistoryPageTest, AnInvalidSystemZoneFallsBackToUtcDays)
{
    // The guard restores or unsets TZ when the test ends, so later tests see the desktop's real
    // zone again.
    const ScopedEnvironment zone("TZ", "Nowhere/Atlantis");
    // If the platform still resolves this name to some zone, nothing below would test the
    // fallback, so the test stops here.
    ASSERT_FALSE(QTimeZone::systemTimeZone().isValid());
    const QTimeZone utc = QTimeZone::utc();
    // openInTheSystemZone installs no zone source, so the page must find its zone itself. The two
    // records sit at 10:00 on the 7th and 23:30 on the 6th in UTC, half an hour from a day
    // boundary, so filing them in any other way would put them under the wrong day or under one
    // day.
    openInTheSystemZone({test::recordAt(local(4, 7, 10), utc, QStringLiteral("seventh")),
                         test::recordAt(local(4, 6, 23, 30), utc, QStringLiteral("sixth"))});
    // The fallback is checked through timeZone() itself, not only through how the records are
    // filed.
    EXPECT_EQ(m_page->timeZone(), utc);
    m_page->calendar().chooseDay(QDate(2026, 4, 6));
    EXPECT_EQ(shownPrompts(), QStringList{QStringLiteral("sixth")});
    // The 6th at 23:30 UTC shows as 11:30 PM, so the date text is formatted in UTC as well. The
    // expected text carries U+202F before PM, so a plain space there would fail the comparison.
    EXPECT_EQ(shownDateTexts(), QStringList{QStringLiteral("Apr 6, 2026, 11:30\u202fPM")});
    m_page->calendar().chooseDay(QDate(2026, 4, 7));
    EXPECT_EQ(shownPrompts(), QStringList{QStringLiteral("seventh")});
}

// A POSIX rule as the zone (TZ="EST5EDT,M3.2.0,M11.1.0") is unknown to ICU: the cards still show
// each moment at its own offset, summer or winter, on the day it is filed under.
TEST_F(HistoryPageTest, APosixRuleZoneShowsSummerAndWinterTimesOnTheirOwnDays)
{
    // The zone is a POSIX rule string, not a zone name; the ASSERT checks that QTimeZone accepts
    // it before any record is built in it.
    useZone("EST5EDT,M3.2.0,M11.1.0");
    ASSERT_TRUE(m_zone.isValid());
    // Both records sit half an hour from midnight: 00:30 on 7 April under daylight time and 23:30
    // on 15 January under standard time. An offset one hour off would move either record to a
    // neighbouring day.
    open({recordAt(local(4, 7, 0, 30), QStringLiteral("summer")), recordAt(local(1, 15, 23, 30), QStringLiteral("winter"))});
    // Each row pairs a day to choose with the single record and date text expected under it. The
    // summer day is chosen again last, so switching back after the winter day is checked too.
    const struct
    {
        QDate day;
        const char *prompt;
        QString dateText;
    } rows[] = {
        {QDate(2026, 4, 7), "summer", QStringLiteral("Apr 7, 2026, 12:30\u202fAM")},
        {QDate(2026, 1, 15), "winter", QStringLiteral("Jan 15, 2026, 11:30\u202fPM")},
        {QDate(2026, 4, 7), "summer", QStringLiteral("Apr 7, 2026, 12:30\u202fAM")},
    };
    for (const auto &row : rows) {
        m_page->calendar().chooseDay(row.day);
        EXPECT_EQ(shownPrompts(), QStringList{QString::fromLatin1(row.prompt)});
        EXPECT_EQ(shownDateTexts(), QStringList{row.dateText});
    }
}

// Matching ignores case and looks for the query as a piece of the prompt, the output folder and
// the output paths joined by single spaces; the source folder is not searched.
TEST_F(HistoryPageTest, SearchesPromptFolderAndOutputPathsJoinedBySingleSpaces)
{
    // sunset gets its own folder, an output file name and a source folder, so a query can reach
    // each field on its own.
    HistoryRecord sunset = recordAt(local(4, 9, 10), QStringLiteral("A sunset beach"));
    sunset.outputFolder = QStringLiteral("/out/Summer");
    sunset.outputPaths = QStringList{QStringLiteral("/out/Summer/IMG-01.png")};
    sunset.sourceFolder = QStringLiteral("/src/only-in-source");
    HistoryRecord other = recordAt(local(4, 9, 11), QStringLiteral("studio shot"));
    // other is listed first and is an hour newer, so the newest-first list shows it first in the
    // expected rows.
    open({other, sunset});

    // Whitespace alone counts as no query and shows both records. "beach /out/sum" only matches
    // across the end of the prompt and the start of the folder, and "shot  /out" with two spaces
    // matches nothing although "studio shot /out/folder" holds it with one. The query is therefore
    // matched as one piece against the joined text, not word by word. The 10,000-character query
    // must simply match nothing.
    const struct
    {
        QString query;
        QStringList shown;
    } rows[] = {
        {QStringLiteral(" \n\t "), {"studio shot", "A sunset beach"}},
        {QStringLiteral("SUNSET"), {"A sunset beach"}},
        {QStringLiteral("beach /out/sum"), {"A sunset beach"}},
        {QStringLiteral("img-01"), {"A sunset beach"}},
        {QStringLiteral("only-in-source"), {}},
        {QStringLiteral("shot  /out"), {}},
        {QString(10'000, QLatin1Char('x')), {}},
    };
    for (const auto &row : rows) {
        m_page->setQuery(row.query);
        // The message keeps only the first 20 characters, so the long query does not flood the
        // failure output.
        EXPECT_EQ(shownPrompts(), row.shown) << row.query.left(20).toStdString();
        // Loading of older days is on only while the trimmed query is empty.
        EXPECT_EQ(m_page->progressiveLoadingEnabled(), row.query.trimmed().isEmpty());
    }
    // The last row, the long query, leaves the list in NoResults, not Empty, since records exist.
    EXPECT_EQ(m_page->listState(), HistoryPage::ListState::NoResults);
}

// Sorts three records by their counts: nothing has no success and no failure, so it only shows
// with no filter.
TEST_F(HistoryPageTest, ResultFilterMatchesByOutcome)
{
    // mixed holds two successes and one failure.
    HistoryRecord mixed = recordAt(local(4, 9, 10), QStringLiteral("mixed"));
    mixed.successes = 2;
    mixed.failures = 1;
    // recordAt sets one success; resetting it leaves nothing with zero successes and zero
    // failures.
    HistoryRecord nothing = recordAt(local(4, 9, 9), QStringLiteral("nothing"));
    nothing.successes = 0;
    // clean keeps recordAt's single success and no failures.
    HistoryRecord clean = recordAt(local(4, 9, 8), QStringLiteral("clean"));
    open({mixed, nothing, clean});
    // successful shows clean only, so one failure is enough to drop mixed from it and a record
    // with no success is left out. failures shows mixed although it also has successes.
    const struct
    {
        HistoryResultFilter filter;
        QStringList shown;
    } rows[] = {
        {HistoryResultFilter::all, {"mixed", "nothing", "clean"}},
        {HistoryResultFilter::successful, {"clean"}},
        {HistoryResultFilter::failures, {"mixed"}},
    };
    for (const auto &row : rows) {
        m_page->setResultFilter(row.filter);
        // The raw name of the filter labels the message of a failing row.
        EXPECT_EQ(shownPrompts(), row.shown) << rawValue(row.filter).toStdString();
    }
    // A capitalised spelling does not parse to any filter.
    EXPECT_EQ(fromRawValue<HistoryResultFilter>(u"Failures"), std::nullopt);
}

// One parameter row. name becomes the instance's suffix, perDay lays out the records and
// loadedDays is how many times loadNextHistoryPage is called.
struct WindowCase
{
    const char *name;
    // Records per day, newest day first; the days are consecutive calendar days up to 4 April
    // 2026 in Santiago, whose 25 hours hold records in both of its 23:xx hours.
    QList<int> perDay;
    int loadedDays;
};

// Combines the history fixture with a WindowCase parameter; it adds nothing of its own.
class HistoryWindowTest : public HistoryPageTest, public ::testing::WithParamInterface<WindowCase>
{
};

// The page's window, order and older-days answer are those of the landed policy, in both orders.
TEST_P(HistoryWindowTest, FollowsTheLoadingPolicyInBothOrders)
{
    // The zone must be set before any record is built, since recordAt reads m_zone.
    useZone("America/Santiago");
    QList<HistoryRecord> records;
    // Starts a day after the newest day; the loop steps back before filling each day, so the first
    // day filled is 4 April.
    QDate day(2026, 4, 5);
    int serial = 0;
    // Each count fills one day, newest first.
    for (const int count : GetParam().perDay) {
        day = day.addDays(-1);
        for (int index = 0; index < count; ++index) {
            // Two records share each moment, so ties must keep the store's order.
            const QDateTime moment(day, QTime(23, 50).addSecs(-(index / 2) * 600), m_zone);
            // index / 2 pairs the records, and each pair is 600 seconds earlier: 23:50, 23:50,
            // 23:40, 23:40, and so on. With twelve records the last pair is at 22:50. The serial
            // numbers make every prompt unique, so row comparisons can tell the records apart.
            HistoryRecord record = recordAt(moment, QStringLiteral("r%1").arg(serial++));
            records.append(record);
        }
    }
    // The store keeps a shuffled list as it loaded it; the page must not rely on an order.
    std::reverse(records.begin(), records.end());
    open(records);
    for (int loads = 0; loads < GetParam().loadedDays; ++loads)
        m_page->loadNextHistoryPage();

    // The expected rows and the older-days answer come from HistoryLoadingPolicy on the list as
    // the store holds it, the same input the page has. The test therefore checks that the page
    // follows the policy, not fixed counts per case.
    const HistoryLoadingState state{GetParam().loadedDays};
    // Read from the store, not from the list built above, since the store holds the records in the
    // order it loaded them.
    const QList<HistoryRecord> stored = m_library->store->history();
    const QList<HistoryRecord> expected =
        HistoryLoadingPolicy::visibleRecords(stored, state, true, m_clock.wallNow(), m_zone);
    EXPECT_EQ(m_page->records().rows(), expected);
    EXPECT_EQ(m_page->hasOlderHistory(), HistoryLoadingPolicy::hasOlderDays(stored, state, m_zone));

    // Oldest first must show the same rows in ascending date. stable_sort keeps records with the
    // same moment in their newest-first order, so the page must keep ties in that order too.
    m_page->setSortOrder(HistorySortOrder::oldest);
    QList<HistoryRecord> ascending = expected;
    std::stable_sort(ascending.begin(), ascending.end(),
                     [](const HistoryRecord &a, const HistoryRecord &b) { return a.date < b.date; });
    EXPECT_EQ(m_page->records().rows(), ascending);
    // Loading stops at the oldest day.
    const QList<HistoryDayGroup> groups = HistoryLoadingPolicy::dayGroups(stored, m_zone);
    // The days the page can add are all day groups minus those shown at first.
    // LoadsBeyondTheOldest asks for five loads over three days, so there the count stops at
    // loadable.
    const qint64 loadable = groups.size() - HistoryLoadingPolicy::initialVisibleDayCount(groups);
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), std::min<qint64>(GetParam().loadedDays, loadable));
}

// The last argument names each instance after its row, so a failure reads as
// Days/HistoryWindowTest.FollowsTheLoadingPolicyInBothOrders/NineInAll. The Empty row checks that
// no records give no rows and no older days.
INSTANTIATE_TEST_SUITE_P(Days, HistoryWindowTest,
                         ::testing::Values(WindowCase{"TwelveThenFive", {12, 5}, 0},
                                           WindowCase{"TwelveThenFiveLoaded", {12, 5}, 1},
                                           WindowCase{"FourFourFourFour", {4, 4, 4, 4}, 0},
                                           WindowCase{"NineInAll", {3, 3, 3}, 0},
                                           WindowCase{"LoadsBeyondTheOldest", {10, 1, 1}, 5},
                                           WindowCase{"Empty", {}, 0}),
                         [](const auto &row) { return std::string(row.param.name); });

// A history page over fifty records on five consecutive days.
class HistoryDaysTest : public HistoryPageTest
{
protected:
    // Ten records on each of five days, the newest on 9 April.
    void openFiveDays()
    {
        QList<HistoryRecord> records;
        // Day 9 is built first, so the list starts with the newest day. Within a day the hours run
        // from 20:00 down to 11:00, and each prompt names its day and index, from d9-0 to d5-9.
        for (int day = 9; day >= 5; --day) {
            for (int index = 0; index < 10; ++index)
                records.append(recordAt(local(4, day, 20 - index), QStringLiteral("d%1-%2").arg(day).arg(index)));
        }
        open(records);
        // Only the newest day's ten records show at first; the tests built on this fixture count
        // from that window of one day.
        ASSERT_EQ(m_page->records().rowCount(), 10);
    }
};

// A loaded day arrives as inserted rows (at the end when newest first, at the top when oldest
// first); the model is never reset.
TEST_F(HistoryDaysTest, ALoadedDayInsertsRows)
{
    openFiveDays();
    // Both spies are made after the page opens, so they see only the loads below.
    QSignalSpy resets(&m_page->records(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m_page->records(), &QAbstractItemModel::rowsInserted);
    // A rowsInserted argument list holds the parent, the first row and the last row. With ten rows
    // shown newest first, the next day arrives as rows 10 to 19.
    m_page->loadNextHistoryPage();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 10);
    EXPECT_EQ(inserted[0][2].toInt(), 19);

    // The sort change keeps both loaded days. The next load adds day 7, now the oldest shown, so
    // its ten rows arrive at rows 0 to 9.
    m_page->setSortOrder(HistorySortOrder::oldest);
    inserted.clear();
    m_page->loadNextHistoryPage();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 9);
    EXPECT_TRUE(shownPrompts().first().startsWith(QLatin1String("d7-")));
    // The reset spy also covers the sort change, so reordering must not reset the model either.
    EXPECT_EQ(resets.size(), 0);
}

// One scripted input to the tracker. start and move carry a list position, wheel a downward
// distance, and pause a number of milliseconds added to the virtual clock.
struct GestureStep
{
    enum Kind { start, move, end, wheel, pause } kind;
    double value = 0;
};

// Pixel deltas win when they are non-zero; otherwise an angle of -120 becomes 15 down and 120
// becomes 15 up, so the angle is divided by 8 with its sign turned. Pixels turn sign too: -42
// gives 42 down.
TEST(ScrollGestureTracker, AWheelEventScrollsByItsPixelsElseByItsAngle)
{
    const struct
    {
        QPointF pixels, angle;
        double downward;
    } rows[] = {
        {{0, 0}, {0, -120}, 15},  // one notch of a mouse wheel towards the user
        {{0, 0}, {0, 120}, -15},
        {{0, -42}, {0, -120}, 42}, // a trackpad reports both; its pixels win
        {{0, 0}, {0, 0}, 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ScrollGestureTracker::downwardDistance(row.pixels, row.angle), row.downward);
}

// However far a gesture goes, it loads one day at most.
TEST_F(HistoryDaysTest, OneDayPerDownwardGesture)
{
    using S = GestureStep;
    // Moves of one point each add nothing, while a single step of 1.5 loads a day. A second
    // gesture loads a second day, upward moves load nothing, and a downward move after going up
    // counts. Moves without a start are ignored, and a gesture of three points past the list's end
    // still loads. Wheel events 50 ms apart form one burst, 300 ms apart two bursts; upward wheels
    // and a single point of wheel load nothing.
    const struct
    {
        const char *name;
        QList<GestureStep> steps;
        qint64 loaded;
    } rows[] = {
        {"steps of one point", {{S::start, 0}, {S::move, 1}, {S::move, 2}, {S::move, 3}, {S::end}}, 0},
        {"a step of one and a half", {{S::start, 0}, {S::move, 1.5}, {S::end}}, 1},
        {"one long gesture", {{S::start, 0}, {S::move, 50}, {S::move, 400}, {S::move, 900}, {S::end}}, 1},
        {"two gestures", {{S::start, 0}, {S::move, 50}, {S::end}, {S::start, 50}, {S::move, 90}, {S::end}}, 2},
        {"up only", {{S::start, 100}, {S::move, 40}, {S::move, 0}, {S::end}}, 0},
        {"up then down", {{S::start, 100}, {S::move, 40}, {S::move, 45}, {S::move, 90}, {S::end}}, 1},
        {"moves outside a gesture", {{S::move, 10}, {S::move, 90}}, 0},
        {"an overshoot past the end", {{S::start, 800}, {S::move, 803}, {S::end}}, 1},
        {"one wheel burst", {{S::wheel, 40}, {S::pause, 50}, {S::wheel, 40}, {S::pause, 50}, {S::wheel, 40}}, 1},
        {"two wheel bursts", {{S::wheel, 40}, {S::pause, 300}, {S::wheel, 40}}, 2},
        {"wheel up", {{S::wheel, -40}, {S::pause, 400}, {S::wheel, -40}}, 0},
        {"a one-point wheel", {{S::wheel, 1}}, 0},
    };
    for (const auto &row : rows) {
        // openFiveDays makes a new library and page for each row, so every row's count starts at
        // zero; the clock is still the fixture's one.
        openFiveDays();
        for (const GestureStep &step : row.steps) {
            ScrollGestureTracker &gestures = m_page->gestures();
            switch (step.kind) {
            case S::start:
                gestures.movementStarted(step.value);
                break;
            case S::move:
                gestures.moved(step.value);
                break;
            case S::end:
                gestures.movementEnded();
                break;
            case S::wheel:
                gestures.wheel(step.value);
                break;
            case S::pause:
                m_clock.advance(std::chrono::milliseconds(qint64(step.value)));
                break;
            }
        }
        EXPECT_EQ(m_page->loadedAdditionalDayCount(), row.loaded) << row.name;
        // Moves the shared clock a second on between rows, well past the 300 ms that separate two
        // wheel bursts.
        m_clock.advance(std::chrono::seconds(1));
    }
}

// A list that fits its view cannot be scrolled: it keeps loading older days until it fills the
// view or none is left; a list that fills it loads nothing by itself.
TEST_F(HistoryDaysTest, AListThatFitsItsViewLoadsTheNextDay)
{
    // With 2000 against 600 the list is taken to fill its view and nothing loads.
    openFiveDays();
    m_page->reportListGeometry(2000, 600);
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 0);
    // The same report of 300 against 600 loads one more day each time while an older day is left,
    // so ten reports end at four added days and all 50 rows.
    for (int report = 0; report < 10; ++report)
        m_page->reportListGeometry(300, 600);
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 4);
    EXPECT_FALSE(m_page->hasOlderHistory());
    EXPECT_EQ(m_page->records().rowCount(), 50);
}

TEST_F(HistoryDaysTest, WhenTheWindowStartsAgain)
{
    openFiveDays();
    // showAllDates first, so a day chosen earlier does not hold the window. The ASSERT inside the
    // lambda only returns from the lambda when it fails.
    const auto loadTwo = [this] {
        m_page->showAllDates();
        m_page->loadNextHistoryPage();
        m_page->loadNextHistoryPage();
        ASSERT_EQ(m_page->loadedAdditionalDayCount(), 2);
    };
    loadTwo();
    m_page->setSortOrder(HistorySortOrder::oldest);
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 2) << "sort order";
    m_page->setQuery(QStringLiteral("d9"));
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 2) << "a query";
    m_page->loadNextHistoryPage();
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 2) << "no loading while searching";
    // Two spaces count as an emptied query, which starts the window again at zero.
    m_page->setQuery(QStringLiteral("  "));
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 0) << "an emptied query";
    loadTwo();
    m_page->setResultFilter(HistoryResultFilter::failures);
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 0) << "result filter";
    m_page->setResultFilter(HistoryResultFilter::all);
    loadTwo();
    // Choosing day 6 keeps the count of added days but shows only that day's ten records, with no
    // older history offered.
    m_page->calendar().chooseDay(QDate(2026, 4, 6));
    EXPECT_TRUE(m_page->filterByDate());
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 2) << "a chosen day";
    EXPECT_FALSE(m_page->hasOlderHistory());
    EXPECT_EQ(shownPrompts().size(), 10);
    EXPECT_TRUE(shownPrompts().first().startsWith(QLatin1String("d6-")));
    // Showing all dates again starts the window again: zero added days and the first day's ten
    // rows.
    m_page->showAllDates();
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 0) << "all dates";
    EXPECT_EQ(m_page->records().rowCount(), 10);
}

// The calendar marks the day the list is filtered by, and none while the list shows all dates;
// choosing that day again then filters by it again, as choosing any unmarked day does.
TEST_F(HistoryDaysTest, TheCalendarMarksADayOnlyWhileTheListIsFilteredByIt)
{
    // Marks are read from the selected flag of the calendar's cells.
    openFiveDays();
    const auto markedDays = [this] {
        QList<QDate> days;
        for (const HistoryCalendarDay &cell : m_page->calendar().cells()) {
            if (cell.selected)
                days.append(cell.date);
        }
        return days;
    };
    const QList<QDate> sixth{QDate(2026, 4, 6)};
    EXPECT_EQ(markedDays(), QList<QDate>()) << "all dates at first";
    m_page->calendar().chooseDay(QDate(2026, 4, 6));
    EXPECT_EQ(markedDays(), sixth);

    // The spy is made after the first choice, so it counts only the change that showing all dates
    // brings: one cellsChanged.
    QSignalSpy cellsChanged(&m_page->calendar(), &HistoryCalendar::cellsChanged);
    m_page->showAllDates();
    EXPECT_EQ(markedDays(), QList<QDate>());
    EXPECT_EQ(cellsChanged.size(), 1);
    m_page->calendar().chooseDay(QDate(2026, 4, 6));
    // Choosing the marked day again filters by it again; it does not toggle the filter off.
    EXPECT_TRUE(m_page->filterByDate()) << "the same day again";
    EXPECT_EQ(markedDays(), sixth);
    EXPECT_EQ(shownPrompts().size(), 10);
    EXPECT_TRUE(shownPrompts().first().startsWith(QLatin1String("d6-")));

    m_page->showAllDates();
    // showToday selects the clock's day, 10 April, filters by it and shows its month.
    m_page->calendar().showToday();
    EXPECT_TRUE(m_page->filterByDate());
    EXPECT_EQ(markedDays(), QList<QDate>{QDate(2026, 4, 10)});
    EXPECT_EQ(m_page->calendar().displayedMonth(), QDate(2026, 4, 1));
}

// The arrows move the keys' day by a day or a week, and a day outside the month shown brings its
// month, past the month's first or last day, the grid's first row, or a year; keys held with a
// modifier and other keys are left to others. The keys' day is always a cell of the grid.
TEST_F(HistoryDaysTest, CalendarArrowsMoveTheKeysDayAcrossWeeksMonthsAndYears)
{
    // Arrow moves from the start day, for example: the 6th, Right then Down gives 6 + 1 + 7 = 14;
    // the 16th, Left then Up gives 16 - 1 - 7 = 8. From 2 April, Up gives 26 March and the shown
    // month follows to March. KeypadModifier still lets the key be taken; Control hands it on.
    openFiveDays();
    HistoryCalendar &calendar = m_page->calendar();
    const struct
    {
        const char *name;
        QDate start;
        QList<int> keys;
        int modifiers;
        bool taken;
        QDate day;
    } rows[] = {
        {"right and down", QDate(2026, 4, 6), {Qt::Key_Right, Qt::Key_Down}, Qt::NoModifier, true, QDate(2026, 4, 14)},
        {"left and up", QDate(2026, 4, 16), {Qt::Key_Left, Qt::Key_Up}, Qt::NoModifier, true, QDate(2026, 4, 8)},
        {"left past the month's first day", QDate(2026, 4, 1), {Qt::Key_Left}, Qt::NoModifier, true, QDate(2026, 3, 31)},
        {"right past the month's last day", QDate(2026, 4, 30), {Qt::Key_Right}, Qt::NoModifier, true, QDate(2026, 5, 1)},
        {"down into the next month's days", QDate(2026, 4, 27), {Qt::Key_Down}, Qt::NoModifier, true, QDate(2026, 5, 4)},
        {"up before the grid's first row", QDate(2026, 4, 2), {Qt::Key_Up}, Qt::NoModifier, true, QDate(2026, 3, 26)},
        {"into the year before", QDate(2026, 1, 3), {Qt::Key_Up}, Qt::NoModifier, true, QDate(2025, 12, 27)},
        {"into the year after", QDate(2025, 12, 31), {Qt::Key_Right}, Qt::KeypadModifier, true, QDate(2026, 1, 1)},
        {"with a modifier", QDate(2026, 4, 6), {Qt::Key_Right}, Qt::ControlModifier, false, QDate(2026, 4, 6)},
        {"another key", QDate(2026, 4, 6), {Qt::Key_Tab}, Qt::NoModifier, false, QDate(2026, 4, 6)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // chooseDay puts the keys on the start day and brings its month; showAllDates then lifts
        // the filter while the keys' day is expected to stay put.
        calendar.chooseDay(row.start);
        m_page->showAllDates();
        // Made after the setup, so the spy counts only changes the keys cause.
        QSignalSpy keyIndexChanged(&calendar, &HistoryCalendar::keyIndexChanged);
        for (const int key : row.keys)
            EXPECT_EQ(calendar.pressKey(key, row.modifiers), row.taken);
        EXPECT_EQ(calendar.keyDay(), row.day);
        EXPECT_EQ(calendar.displayedMonth(), QDate(row.day.year(), row.day.month(), 1));
        const QList<HistoryCalendarDay> cells = calendar.cells();
        ASSERT_TRUE(calendar.keyIndex() >= 0 && calendar.keyIndex() < cells.size());
        EXPECT_EQ(cells[calendar.keyIndex()].date, row.day);
        EXPECT_EQ(keyIndexChanged.isEmpty(), !row.taken);
        // Moving the keys never filters the list by their day.
        EXPECT_FALSE(m_page->filterByDate()) << "moving picks nothing";
    }
}

// Return picks the keys' day, as a click on its cell does. Where the keys have not been in the
// month shown, its day is the selected day, else today, else the month's first day.
TEST_F(HistoryDaysTest, CalendarReturnPicksTheKeysDayWhichStartsOnTheSelectedDayOrToday)
{
    // The starting day of the keys is checked before any key is pressed.
    openFiveDays();
    HistoryCalendar &calendar = m_page->calendar();
    // With no day selected, the keys start on the clock's day.
    EXPECT_EQ(calendar.keyDay(), QDate(2026, 4, 10)) << "today";
    // May holds neither today nor a selected day, so the keys fall on its first day.
    calendar.moveMonth(1);
    EXPECT_EQ(calendar.keyDay(), QDate(2026, 5, 1)) << "neither today nor a selected day in May";
    calendar.moveMonth(-1);
    // A moment at 15:00 on the 20th selects that day; the keys start there rather than on today,
    // the 10th.
    m_page->setSelectedDate(QDateTime(QDate(2026, 4, 20), QTime(15, 0), m_zone));
    EXPECT_EQ(calendar.keyDay(), QDate(2026, 4, 20)) << "the selected day before today";
    m_page->showAllDates();
    EXPECT_EQ(calendar.keyDay(), QDate(2026, 4, 10)) << "no day selected while all dates show";

    // Enter comes from the keypad, so it is sent with KeypadModifier. Each pass moves one day left
    // first: from today to the 9th, then to the 8th.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        m_page->showAllDates();
        calendar.pressKey(Qt::Key_Left, Qt::NoModifier);
        const QDate day = calendar.keyDay();
        EXPECT_TRUE(calendar.pressKey(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier));
        EXPECT_TRUE(m_page->filterByDate());
        // The selected date is the start of the keys' day in the page's zone, UTC here.
        EXPECT_EQ(m_page->selectedDate(), day.startOfDay(m_zone));
        EXPECT_TRUE(calendar.cells()[calendar.keyIndex()].selected);
    }

    // Up from the 8th goes a week back to 1 April. Leaving for May and coming back keeps it, since
    // the keys have been in April.
    calendar.pressKey(Qt::Key_Up, Qt::NoModifier); // 1 April
    calendar.moveMonth(1);
    calendar.moveMonth(-1);
    EXPECT_EQ(calendar.keyDay(), QDate(2026, 4, 1)) << "back where the keys left it";
}

// Totals and calendar marks ignore the query and the result filter.
TEST_F(HistoryDaysTest, CalendarMarksAndTotalsCoverTheWholeHistory)
{
    openFiveDays();
    m_page->setQuery(QStringLiteral("d9"));
    m_page->setResultFilter(HistoryResultFilter::failures);
    // Fifty records, each with recordAt's one success and no failure, give 50 and 0, though the
    // query and filter show only part of them.
    EXPECT_EQ(m_page->totalSuccesses(), 50);
    EXPECT_EQ(m_page->totalFailures(), 0);
    int recorded = 0;
    // Each day with records counts once in the sum, so five days give 5. The today flag is set on
    // the clock's day alone, which has no records.
    for (const HistoryCalendarDay &cell : m_page->calendar().cells()) {
        recorded += cell.recorded;
        EXPECT_EQ(cell.today, cell.date == QDate(2026, 4, 10));
    }
    EXPECT_EQ(recorded, 5);
}

// Deleting asks for confirmation, updates the list and totals at once, and leaves the write to the
// store held.
TEST_F(HistoryPageTest, DeletionWaitsForConfirmationAndShowsAtOnce)
{
    HistoryRecord first = recordAt(local(4, 9, 10), QStringLiteral("first"));
    first.requestedCount = 4;
    first.failures = 3;
    HistoryRecord second = recordAt(local(4, 9, 9), QStringLiteral("second"));
    second.requestedCount = 6;
    open({first, second});
    // Requested is 4 + 6 = 10; the failures are those of first alone.
    EXPECT_EQ(m_page->totalRequested(), 10);
    EXPECT_EQ(m_page->totalFailures(), 3);

    // The identifier is passed as text; requesting only marks it pending, and cancelling drops it
    // with the list untouched.
    m_page->requestDeletion(first.id.toString());
    EXPECT_EQ(m_page->pendingDeletion(), first.id);
    m_page->cancelDeletion();
    EXPECT_EQ(m_page->pendingDeletion(), std::nullopt);
    EXPECT_EQ(shownPrompts(), (QStringList{"first", "second"}));

    m_page->requestDeletion(first.id.toString());
    QSignalSpy resets(&m_page->records(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(&m_page->records(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&m_page->records(), &QAbstractItemModel::rowsInserted);
    // first is the newer record, so it is row 0. The confirmation removes that row alone, inserts
    // and resets nothing, and leaves exactly one write held, since the held documents never answer
    // on their own.
    m_page->confirmDeletion();
    ASSERT_EQ(removed.size(), 1) << "the other card stays as it is";
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(inserted.size() + resets.size(), 0);
    EXPECT_EQ(m_page->pendingDeletion(), std::nullopt);
    EXPECT_EQ(m_library->documents->pendingWrites(), 1);
    EXPECT_EQ(shownPrompts(), QStringList{"second"});
    EXPECT_EQ(m_page->totalRequested(), 6);

    // Nothing is pending now, so a second confirmation starts no write.
    m_page->confirmDeletion();
    EXPECT_EQ(m_library->documents->pendingWrites(), 1) << "no identifier, no deletion";

    // Clearing has its own confirmation flag. Afterwards the list state is Empty, clearing is no
    // longer offered and the totals fall to zero.
    m_page->requestClear();
    EXPECT_TRUE(m_page->showClearConfirmation());
    m_page->confirmClear();
    EXPECT_FALSE(m_page->showClearConfirmation());
    EXPECT_EQ(m_page->listState(), HistoryPage::ListState::Empty);
    EXPECT_FALSE(m_page->canClearHistory());
    EXPECT_EQ(m_page->totalRequested(), 0);
}

// A reloaded history is a new list: its cards are matched by identifier, a changed record reports
// its row, a new one is inserted and the rest stay as they are.
TEST_F(HistoryPageTest, AReloadedHistoryChangesOnlyTheCardsThatDiffer)
{
    // Records as a reload prepares them, so that the reload writes nothing back.
    const auto prepared = [](const QList<HistoryRecord> &records) {
        return HistoryPreparation::prepareHistory(LibraryStore::shownHistory(records));
    };
    HistoryRecord kept = recordAt(local(4, 9, 12), QStringLiteral("kept"));
    HistoryRecord changed = recordAt(local(4, 9, 11), QStringLiteral("changed"));
    HistoryRecord gone = recordAt(local(4, 9, 10), QStringLiteral("gone"));
    // All three start with no output paths; later only the changed record gains some.
    for (HistoryRecord *record : {&kept, &changed, &gone})
        record->outputPaths = QStringList();
    open(prepared({kept, changed, gone}));
    // moved is a copy of changed, so it keeps its identifier and is matched to the same card as a
    // changed row.
    HistoryRecord moved = changed;
    moved.outputPaths = QStringList{QStringLiteral("/out/folder/1.png")};
    moved.outputFormat = ImageOutputFormat::png;
    HistoryRecord added = recordAt(local(4, 9, 9), QStringLiteral("added"));
    added.outputPaths = QStringList();
    // The next load finds kept exactly as the store holds it, moved in place of changed, and added
    // in place of gone; nothing changes until the reload below.
    m_library->documents->setHistory(prepared({m_library->store->history()[0], moved, added}));

    QSignalSpy resets(&m_page->records(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&m_page->records(), &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&m_page->records(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&m_page->records(), &QAbstractItemModel::rowsInserted);
    // Expected after the reload: one dataChanged at row 1 for moved, gone removed from row 2 and
    // added inserted at row 2, kept untouched and no reset.
    QCoro::waitFor(m_library->store->reloadHistory());
    EXPECT_EQ(shownPrompts(), (QStringList{"kept", "changed", "added"}));
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 2);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 2);
}

TEST_F(HistoryPageTest, CardsShowTheirRecordInTheInterfaceLanguage)
{
    // A prompt of two spaces, a folder ending in a slash, and a mode, quality, ratio and format
    // set; legacy keeps recordAt's defaults with an empty prompt.
    HistoryRecord record = recordAt(local(3, 1, 8, 15), QStringLiteral("  "));
    record.outputFolder = QStringLiteral("/home/user/Pictures/Batch 7/");
    record.imageCount = 3;
    record.requestedCount = 12;
    record.mode = GenerationMode::studio;
    record.ratio = AspectRatioOption::original;
    record.quality = ImageOutputQuality::medium;
    record.outputFormat = ImageOutputFormat::png;
    record.outputPaths = QStringList();
    HistoryRecord legacy = recordAt(local(3, 1, 7), QString());
    open({record, legacy});

    const HistoryListModel &cards = m_page->records();
    const auto value = [&cards](int row, HistoryListModel::Role role) { return cards.data(cards.index(row), role); };
    EXPECT_EQ(value(0, HistoryListModel::DateTextRole).toString(), QStringLiteral("Mar 1, 2026, 8:15\u202fAM"));
    // The folder name is the last part of the path, with the trailing slash ignored.
    EXPECT_EQ(value(0, HistoryListModel::FolderNameRole).toString(), QStringLiteral("Batch 7"));
    EXPECT_TRUE(value(0, HistoryListModel::HasPromptRole).toBool()) << "a prompt of spaces is a prompt";
    // Mode and quality show as localised texts, the format as PNG; the original ratio adds no
    // chip.
    EXPECT_EQ(value(0, HistoryListModel::ChipsRole).toStringList(),
              (QStringList{m_localizer.t("studio"), m_localizer.t("qualityMedium"), "PNG"}));
    EXPECT_FALSE(value(0, HistoryListModel::IsLegacyRole).toBool());
    // legacy, with an empty prompt and nothing else set, is flagged as legacy, with no prompt and
    // no chips.
    EXPECT_TRUE(value(1, HistoryListModel::IsLegacyRole).toBool());
    EXPECT_FALSE(value(1, HistoryListModel::HasPromptRole).toBool());
    EXPECT_TRUE(value(1, HistoryListModel::ChipsRole).toStringList().isEmpty());

    // Switching the language sends a single dataChanged for the model; the date text and the
    // summary, holding the 3 images and 12 requests, are then in Japanese.
    QSignalSpy changed(&cards, &QAbstractItemModel::dataChanged);
    m_localizer.setSelected(QStringLiteral("ja"));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(value(0, HistoryListModel::DateTextRole).toString(), QStringLiteral("2026/03/01 8:15"));
    EXPECT_EQ(value(0, HistoryListModel::SummaryRole).toString(), QStringLiteral("元画像3枚・リクエスト12枚"));
}

// One day is loaded first so that pageShown has a window to start again. Exactly one listing
// request goes out; the queued empty answer arrives on a later turn, so the loop turns until the
// server section stops loading.
TEST_F(HistoryDaysTest, ComingOnScreenStartsTheWindowAgainAndFetchesTheServerHistory)
{
    openFiveDays();
    m_service->historyAnswers.push_back(QList<RemoteHistoryRecord>());
    m_page->loadNextHistoryPage();
    m_page->pageShown();
    EXPECT_EQ(m_page->loadedAdditionalDayCount(), 0);
    EXPECT_EQ(m_service->historyRequests, 1);
    EXPECT_TRUE(turnUntil([this] { return !m_page->server().loading(); }));
}

// copyPrompt writes the prompt to the system clipboard and leaves the workspace alone; usePrompt
// hands it to the root view and shows the workspace once.
TEST_F(HistoryPageTest, UsePromptAndCopy)
{
    HistoryRecord record = recordAt(local(4, 9, 10), QStringLiteral("reuse me"));
    open({record});
    m_page->copyPrompt(record.id.toString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("reuse me"));
    EXPECT_EQ(m_root.workspaceShown, 0);
    m_page->usePrompt(record.id.toString());
    EXPECT_EQ(m_root.prompt, QStringLiteral("reuse me"));
    EXPECT_EQ(m_root.workspaceShown, 1);
}

// One step after another, each announcing the read-outs whose value it moves and nothing else.
TEST_F(HistoryPageTest, EachStepAnnouncesOnlyTheReadOutsItMoves)
{
    // failed is on the 8th and done on the 9th, so two calendar days are marked at first.
    HistoryRecord failed = recordAt(local(4, 8, 10), QStringLiteral("failed"));
    failed.requestedCount = 4;
    failed.failures = 3;
    HistoryRecord done = recordAt(local(4, 9, 9), QStringLiteral("done"));
    done.requestedCount = 6;
    open({failed, done});
    // The calendar follows the history: the days it marks after each step.
    const auto recordedDays = [this] {
        return qsizetype(std::ranges::count_if(m_page->calendar().cells(), &HistoryCalendarDay::recorded));
    };

    // The steps run one after another on the same page, each from the state the last one left. The
    // announced names are written in alphabetical order. Setting an empty query again announces
    // nothing, and recordedDays falls to 1 when failed is deleted and to 0 when the history is
    // cleared.
    const struct
    {
        const char *step;
        std::function<void()> change;
        QStringList announced;
        qsizetype recordedDays = 2;
    } steps[] = {
        {"the same query", [this] { m_page->setQuery(QString()); }, {}},
        {"a query that matches nothing", [this] { m_page->setQuery(QStringLiteral("zzz")); },
         {"listStateChanged", "queryChanged"}},
        {"the query emptied", [this] { m_page->setQuery(QString()); }, {"listStateChanged", "queryChanged"}},
        {"oldest first", [this] { m_page->setSortOrder(HistorySortOrder::oldest); }, {"sortOrderChanged", "sortTitleChanged"}},
        {"another language", [this] { m_localizer.setSelected(QStringLiteral("ja")); },
         {"calendarLocaleChanged", "sortTitleChanged"}},
        {"today, the moment already selected", [this] { m_page->chooseNow(); }, {"filterByDateChanged", "listStateChanged"}},
        {"deletion asked", [this, &failed] { m_page->requestDeletion(failed.id.toString()); }, {"pendingDeletionChanged"}},
        {"deletion confirmed", [this] { m_page->confirmDeletion(); },
         {"pendingDeletionChanged", "totalFailuresChanged", "totalRequestedChanged", "totalSuccessesChanged"}, 1},
        {"clear asked", [this] { m_page->requestClear(); }, {"showClearConfirmationChanged"}, 1},
        {"clear confirmed", [this] { m_page->confirmClear(); },
         {"canClearHistoryChanged", "listStateChanged", "showClearConfirmationChanged", "totalRequestedChanged",
          "totalSuccessesChanged"}, 0},
    };
    // emittedNotifySignals runs the step's change; its result is compared with the names listed
    // for that step, and the marked days are counted after it.
    for (const auto &step : steps) {
        EXPECT_EQ(emittedNotifySignals(*m_page, step.change), step.announced) << step.step;
        EXPECT_EQ(recordedDays(), step.recordedDays) << step.step;
    }
}

} // namespace
