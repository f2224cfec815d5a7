/*
 * Builds a list of UTC offsets once per zone and range from the zone's transitions. Each moment in
 * the range then gets its local day by a binary search for the span holding it and a floor
 * division of the shifted milliseconds. Moments outside the range fall back to a conversion
 * through QDateTime, as do all moments when the constructor refused its input.
 */
#include "views/history/LocalDayKeys.h"

#include <algorithm>

namespace lumerant {

namespace {

constexpr qint64 msecsPerDay = 86'400'000;
// Zones with rules for every year list two transitions a year: a span of centuries is looked up
// moment by moment instead (records that far out are rare and bad input).
constexpr qint64 longestLookupSpan = 200LL * 366 * msecsPerDay;

// Rounds toward negative infinity, so moments before 1970 land on the earlier day: -1 divided by a
// day gives quotient 0 with a nonzero remainder, so the result is -1.
qint64 floorDivide(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

LocalDayKeys::LocalDayKeys(const QTimeZone &zone, qint64 earliest, qint64 latest) : m_zone(zone)
{
    // On refusal the spans stay empty and the defaults (earliest 0, latest -1) put every moment
    // outside the range, so dayKey converts each one on its own.
    if (!zone.isValid() || latest < earliest || latest - earliest > longestLookupSpan)
        return;
    m_earliest = earliest;
    m_latest = latest;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(earliest, QTimeZone::utc());
    // The first span starts at earliest itself, so any moment in range has a span at or before it.
    m_spans.append({earliest, zone.offsetFromUtc(start)});
    const QTimeZone::OffsetDataList transitions =
        zone.transitions(start, QDateTime::fromMSecsSinceEpoch(latest, QTimeZone::utc()));
    for (const QTimeZone::OffsetData &transition : transitions) {
        const qint64 at = transition.atUtc.toMSecsSinceEpoch();
        // A transition at or before earliest is already covered by the first span's offset; adding
        // it would break the earliest-first order.
        if (at > earliest)
            m_spans.append({at, transition.offsetFromUtc});
    }
}

qint64 LocalDayKeys::dayKey(qint64 msecsSinceEpoch) const
{
    if (msecsSinceEpoch < m_earliest || msecsSinceEpoch > m_latest) {
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, QTimeZone::utc());
        return dayKey(moment.toTimeZone(m_zone).date());
    }
    // This finds the first span starting after the moment, and the span before it is in force;
    // since the moment is at least m_earliest, that span always exists.
    const auto after = std::upper_bound(m_spans.cbegin(), m_spans.cend(), msecsSinceEpoch,
                                        [](qint64 value, const Span &span) { return value < span.fromMsecs; });
    const int offset = std::prev(after)->offsetSeconds;
    // The offset shifts UTC milliseconds to local wall-clock time. With +3600 s, 23:30 UTC
    // (84'600'000) becomes 88'200'000, which floors to day 1, the next local day.
    return floorDivide(msecsSinceEpoch + qint64(offset) * 1000, msecsPerDay);
}

} // namespace lumerant
