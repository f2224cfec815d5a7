#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

namespace lumerant {

// The calendar day of many moments in one time zone, as a number (days since 1970-01-01 of the
// local date), without a time-zone conversion per moment: the zone's offsets are looked up once for
// the span the moments cover. Gives exactly QDateTime::toTimeZone(zone).date(), days of 23 or 25
// hours and days without a midnight included.
class LocalDayKeys
{
public:
    LocalDayKeys() = default;
    // Ready for moments between `earliest` and `latest` (milliseconds since the epoch); others
    // still get the right day, through a conversion of their own.
    LocalDayKeys(const QTimeZone &zone, qint64 earliest, qint64 latest);

    qint64 dayKey(qint64 msecsSinceEpoch) const;
    qint64 dayKey(const QDateTime &moment) const { return dayKey(moment.toMSecsSinceEpoch()); }

    static qint64 dayKey(QDate date) { return date.toJulianDay() - epochJulianDay; }
    static QDate date(qint64 dayKey) { return QDate::fromJulianDay(dayKey + epochJulianDay); }

    const QTimeZone &zone() const { return m_zone; }

private:
    static constexpr qint64 epochJulianDay = 2'440'588;

    struct Span
    {
        qint64 fromMsecs;
        int offsetSeconds;
    };

    QTimeZone m_zone = QTimeZone::utc();
    qint64 m_earliest = 0;
    qint64 m_latest = -1;
    // Offsets in force from each moment on, earliest first; the first one covers m_earliest.
    QList<Span> m_spans;
};

} // namespace lumerant
