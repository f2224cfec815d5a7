/*
 * Tests how dates and times are laid out by locale and by zone: the history calendar's six-week
 * grid, month titles, weekday letters, the first weekday, medium date with short time, the desktop
 * zone read from TZ, strict parsing of internet date-times, and a fast local-day numbering checked
 * against Qt's conversion. The grid tests go through the history page fixture, choosing a language
 * and a zone before the page opens; the other tests call LocaleDates and LocalDayKeys directly.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "localisation/Localizer.h"
#include "views/history/HistoryCalendar.h"
#include "views/history/LocalDayKeys.h"
#include "views/common/LocaleDates.h"
#include "views/history/HistoryPageFixture.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

// One grid row: the language and zone to use, a day of the month to display, and the dates
// expected in the first and last cells.
struct GridCase
{
    const char *language;
    const char *zone;
    QDate month;
    QDate first;
    QDate last;
};

// Joins the history page fixture with the parameter interface, so each row reuses the page setup.
class CalendarGridTest : public HistoryPageTest, public ::testing::WithParamInterface<GridCase>
{
};

// Six weeks of consecutive calendar dates from the locale's first weekday, whatever the zone's
// day lengths.
TEST_P(CalendarGridTest, SixWeeksOfConsecutiveDatesFromTheLocalesFirstWeekday)
{
    const GridCase &row = GetParam();
    // Language and zone are set before open, so the page is built under them.
    m_localizer.setSelected(QString::fromLatin1(row.language));
    useZone(row.zone);
    open({});
    m_page->calendar().chooseDay(row.month);
    const QList<HistoryCalendarDay> cells = m_page->calendar().cells();
    // Forty-two cells are six rows of seven, whatever the length of the month.
    ASSERT_EQ(cells.size(), 42);
    EXPECT_EQ(cells.first().date, row.first);
    EXPECT_EQ(cells.last().date, row.last);
    // Each cell must be exactly one day after the one before, so a 23- or 25-hour day can neither
    // repeat a cell nor skip one.
    for (qsizetype index = 1; index < cells.size(); ++index)
        EXPECT_EQ(cells[index].date, cells[index - 1].date.addDays(1));
    for (const HistoryCalendarDay &cell : cells)
        EXPECT_EQ(cell.inDisplayedMonth, cell.date.month() == row.month.month()) << cell.date.toString().toStdString();
}

// Test names join the language, the year and month, and the row index. The zhHans row shows a
// Monday-first grid: its month begins on a Sunday, since the English row's first cell is the 1st,
// so the grid opens six days earlier, on the 26th of the previous month.
INSTANTIATE_TEST_SUITE_P(
    Months, CalendarGridTest,
    ::testing::Values(
        GridCase{"en", "UTC", QDate(2026, 2, 1), QDate(2026, 2, 1), QDate(2026, 3, 14)},
        // Qt 6.4 says Sunday for zh_Hans_CN; the locale data say Monday.
        GridCase{"zhHans", "Asia/Shanghai", QDate(2026, 2, 1), QDate(2026, 1, 26), QDate(2026, 3, 8)},
        GridCase{"en", "UTC", QDate(2026, 12, 1), QDate(2026, 11, 29), QDate(2027, 1, 9)},
        GridCase{"ko", "Asia/Seoul", QDate(2026, 12, 1), QDate(2026, 11, 29), QDate(2027, 1, 9)},
        GridCase{"ja", "Asia/Tokyo", QDate(2026, 2, 1), QDate(2026, 2, 1), QDate(2026, 3, 14)},
        // A 25-hour 4 April and a 6 September without a midnight are one cell each.
        GridCase{"en", "America/Santiago", QDate(2026, 4, 1), QDate(2026, 3, 29), QDate(2026, 5, 9)},
        GridCase{"en", "America/Santiago", QDate(2026, 9, 1), QDate(2026, 8, 30), QDate(2026, 10, 10)}),
    [](const auto &row) { return std::string(row.param.language) + "_" + row.param.month.toString("yyyyMM").toStdString() + "_" + std::to_string(row.index); });

TEST(LocaleDatesTest, MonthTitlesAndWeekdaysFollowTheLocaleData)
{
    struct Row
    {
        const char *locale;
        QString title;
        QStringList weekdays;
        int firstWeekday;
        // 14 February 2026, as a screen reader reads the day.
        QString fullDate;
    };
    // Weekday letters are listed Sunday first in every row; firstWeekday uses 1 for Sunday and 2
    // for Monday.
    const Row rows[] = {
        {"en_US", QStringLiteral("February 2026"), {"S", "M", "T", "W", "T", "F", "S"}, 1, QStringLiteral("Saturday, February 14, 2026")},
        {"zh_Hans_CN", QStringLiteral("2026年2月"), {"日", "一", "二", "三", "四", "五", "六"}, 2, QStringLiteral("2026年2月14日星期六")},
        {"ja_JP", QStringLiteral("2026年2月"), {"日", "月", "火", "水", "木", "金", "土"}, 1, QStringLiteral("2026年2月14日土曜日")},
        {"ko_KR", QStringLiteral("2026년 2월"), {"일", "월", "화", "수", "목", "금", "토"}, 1, QStringLiteral("2026년 2월 14일 토요일")},
    };
    for (const Row &row : rows) {
        const QString locale = QString::fromLatin1(row.locale);
        EXPECT_EQ(LocaleDates::monthTitle(QDate(2026, 2, 14), locale), row.title) << row.locale;
        EXPECT_EQ(LocaleDates::fullDate(QDate(2026, 2, 14), locale), row.fullDate) << row.locale;
        EXPECT_EQ(LocaleDates::veryShortWeekdaySymbols(locale), row.weekdays) << row.locale;
        EXPECT_EQ(LocaleDates::firstWeekday(locale), row.firstWeekday) << row.locale;
    }
}

TEST_F(HistoryPageTest, WeekdayRowStartsOnTheFirstWeekday)
{
    open({});
    // English starts the row on Sunday. Choosing zhHans rotates the same letters to start on
    // Monday without reopening the page, and switches the calendar locale as well.
    EXPECT_EQ(m_page->calendar().weekdaySymbols(), (QStringList{"S", "M", "T", "W", "T", "F", "S"}));
    m_localizer.setSelected(QStringLiteral("zhHans"));
    EXPECT_EQ(m_page->calendar().weekdaySymbols(), (QStringList{"一", "二", "三", "四", "五", "六", "日"}));
    EXPECT_EQ(m_page->calendarLocale(), QStringLiteral("zh_Hans_CN"));
}

TEST(LocaleDatesTest, MediumDateAndShortTimeInTheLanguagesLocale)
{
    // One UTC moment, formatted in each language's locale at UTC.
    const QDateTime moment(QDate(2025, 3, 1), QTime(8, 15), QTimeZone::utc());
    const struct
    {
        AppLanguage language;
        QString expected;
    } rows[] = {
        {AppLanguage::en, QStringLiteral("Mar 1, 2025, 8:15\u202fAM")},
        {AppLanguage::zhHans, QStringLiteral("2025年3月1日 08:15")},
        {AppLanguage::ja, QStringLiteral("2025/03/01 8:15")},
        {AppLanguage::ko, QStringLiteral("2025. 3. 1. 오전 8:15")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(LocaleDates::mediumDateShortTime(moment, Localizer::localeName(row.language), QTimeZone::utc()),
                  row.expected);
    // The wall time of the zone, and the proleptic calendar at the edges of the year range.
    EXPECT_EQ(LocaleDates::mediumDateShortTime(moment, QStringLiteral("en_US"), QTimeZone("Asia/Tokyo")),
              QStringLiteral("Mar 1, 2025, 5:15\u202fPM"));
    EXPECT_EQ(LocaleDates::mediumDateShortTime(QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()),
                                               QStringLiteral("en_US"), QTimeZone::utc()),
              QStringLiteral("Jan 1, 1, 12:00\u202fAM"));
    EXPECT_EQ(LocaleDates::mediumDateShortTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59), QTimeZone::utc()),
                                               QStringLiteral("en_US"), QTimeZone::utc()),
              QStringLiteral("Dec 31, 9999, 11:59\u202fPM"));
}

// The desktop's zone as TZ names it; a name that is no zone at all reads as UTC, as the C library
// reads it, so that days and times never come from an invalid zone.
TEST(LocaleDatesTest, TheSystemZoneIsUtcWhenTheDesktopNamesNoValidOne)
{
    const struct
    {
        const char *tz;
        QByteArray id;
    } rows[] = {
        {"Asia/Tokyo", "Asia/Tokyo"},
        {"EST5EDT,M3.2.0,M11.1.0", "EST5EDT,M3.2.0,M11.1.0"},
        {"Nowhere/Atlantis", "UTC"},
    };
    for (const auto &row : rows) {
        // TZ is set for one row at a time, and the zone is read again under it.
        const ScopedEnvironment zone("TZ", row.tz);
        const QTimeZone system = LocaleDates::systemZone();
        // Every row must give a valid zone, so the name that is no zone at all comes back as UTC
        // rather than as an invalid zone.
        EXPECT_TRUE(system.isValid()) << row.tz;
        EXPECT_EQ(system.id(), row.id) << row.tz;
    }
}

// A zone ICU does not know (a POSIX rule) is formatted at the offset Qt gives for each moment, not
// at the offset of the first moment formatted.
TEST(LocaleDatesTest, AZoneUnknownToIcuShowsEachMomentAtItsOwnOffset)
{
    // A POSIX rule, five hours behind UTC in standard time and four behind in daylight time, so
    // 04:30 UTC reads as 23:30 on the previous day in winter and as 00:30 in summer.
    const QTimeZone rule("EST5EDT,M3.2.0,M11.1.0");
    ASSERT_TRUE(rule.isValid());
    const QDateTime winter(QDate(2025, 1, 1), QTime(4, 30), QTimeZone::utc());
    const QDateTime summer(QDate(2025, 7, 1), QTime(4, 30), QTimeZone::utc());
    // Two rounds alternate winter and summer, so an offset kept from an earlier call would show up
    // as a wrong hour.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(LocaleDates::mediumDateShortTime(winter, QStringLiteral("en_US"), rule), QStringLiteral("Dec 31, 2024, 11:30\u202fPM"));
        EXPECT_EQ(LocaleDates::mediumDateShortTime(summer, QStringLiteral("en_US"), rule), QStringLiteral("Jul 1, 2025, 12:30\u202fAM"));
    }
}

TEST(LocaleDatesTest, InternetDateTimesWithoutFractionsParse)
{
    const QDateTime expected(QDate(2025, 3, 1), QTime(8, 15), QTimeZone::utc());
    // The same instant written with Z, with +09:00 and with -03:00 must all parse to one UTC
    // moment.
    EXPECT_EQ(LocaleDates::parseInternetDateTime(QStringLiteral("2025-03-01T08:15:00Z")), expected);
    EXPECT_EQ(LocaleDates::parseInternetDateTime(QStringLiteral("2025-03-01T17:15:00+09:00")), expected);
    EXPECT_EQ(LocaleDates::parseInternetDateTime(QStringLiteral("2025-03-01T05:15:00-03:00")), expected);
    // Rejected in turn: fractional seconds, a space separator, a February 30, hour 24, no offset,
    // an offset without its colon, full-width digits, free text and the empty string.
    for (const char *text : {"2025-03-01T08:15:00.250Z", "2025-03-01 08:15:00Z", "2025-02-30T08:15:00Z",
                             "2025-03-01T24:00:00Z", "2025-03-01T08:15:00", "2025-03-01T08:15:00+0900",
                             "２０２５-03-01T08:15:00Z", "not a date", ""})
        EXPECT_FALSE(LocaleDates::parseInternetDateTime(QString::fromUtf8(text)).isValid()) << text;
}

// The fast day numbering must agree with Qt's own conversion everywhere, around every change of
// offset, in zones with odd transitions, and far outside the looked-up span.
TEST(LocalDayKeysTest, AgreesWithQtsConversionAroundEveryTransition)
{
    const QDateTime from(QDate(2011, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime to(QDate(2027, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const char *name : {"America/Santiago", "Pacific/Apia", "Australia/Lord_Howe", "Europe/Berlin", "UTC"}) {
        const QTimeZone zone(name);
        ASSERT_TRUE(zone.isValid()) << name;
        // The keys are built for this sixteen-year span; the far moments checked below lie outside
        // it.
        const LocalDayKeys keys(zone, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch());
        QList<qint64> moments;
        // The step of three hours and seven seconds drifts a little each time, so the samples do
        // not keep landing on the same clock times.
        for (qint64 msecs = from.toMSecsSinceEpoch(); msecs <= to.toMSecsSinceEpoch(); msecs += 3 * 3'600'000 + 7'000)
            moments.append(msecs);
        for (const QTimeZone::OffsetData &transition : zone.transitions(from, to)) {
            const qint64 at = transition.atUtc.toMSecsSinceEpoch();
            // Samples each transition 61 minutes, one minute and one millisecond on either side,
            // and at the instant itself.
            for (const qint64 delta : {-3'660'000LL, -60'000LL, -1LL, 0LL, 1LL, 60'000LL, 3'660'000LL})
                moments.append(at + delta);
        }
        for (const qint64 msecs : std::as_const(moments)) {
            const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
            // ASSERT stops at the first disagreement, so a broken zone does not flood the log with
            // failures.
            ASSERT_EQ(LocalDayKeys::date(keys.dayKey(msecs)), moment.toTimeZone(zone).date())
                << name << " " << moment.toString(Qt::ISODateWithMs).toStdString();
        }
        // Year 1 and year 9999 lie far outside the span the keys were built for, and must still
        // agree with Qt.
        for (const QDateTime &far : {QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()),
                                     QDateTime(QDate(9999, 12, 31), QTime(23, 59), QTimeZone::utc())})
            EXPECT_EQ(LocalDayKeys::date(keys.dayKey(far)), far.toTimeZone(zone).date()) << name;
    }
}

} // namespace
