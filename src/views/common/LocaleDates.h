#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace lumerant::LocaleDates {

// Dates as the pages show them, from ICU's locale data. The calendar is the proleptic Gregorian
// one, the same as QDate's, so a shown date and the day a record is filed under never disagree,
// even for years before 1582.

// The desktop's time zone, as TZ or the system names it; UTC when that names no valid zone (a
// mistyped TZ, no zone data), as the C library then reads the time.
QTimeZone systemZone();

// Medium date and short time ("Mar 1, 2025, 8:15 AM") in the locale, at the moment's wall time in
// the zone. A zone ICU does not know (a POSIX rule as TZ) is shown at the offset Qt computes for the
// moment.
QString mediumDateShortTime(const QDateTime &moment, const QString &locale, const QTimeZone &zone);
// The full date in the locale, weekday included ("Saturday, March 29, 2025", "2025年3月29日土曜日"),
// as a screen reader reads a day of a calendar.
QString fullDate(QDate date, const QString &locale);
// The month's name and year in the locale's arrangement of "yyyyMMMM" ("March 2025", "2025年3月").
QString monthTitle(QDate month, const QString &locale);
// The seven very short standalone weekday names, Sunday first.
QStringList veryShortWeekdaySymbols(const QString &locale);
// The locale's first day of the week: 1 for Sunday, 2 for Monday … 7 for Saturday.
int firstWeekday(const QString &locale);

// Loads ICU's data for the locales' dates and calendars, so that the first page drawn does not
// wait for it. Blocking and thread-safe: run it in the background at start-up.
void preload(const QStringList &locales);

// An RFC 3339 internet date-time without fractional seconds ("2025-03-01T08:15:00Z",
// "…T17:15:00+09:00"); invalid for anything else.
QDateTime parseInternetDateTime(const QString &text);

} // namespace lumerant::LocaleDates
