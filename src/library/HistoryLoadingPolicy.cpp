/*
 * Turns history records into the part the history page shows. Records are sorted latest first and
 * counted per calendar day of a given time zone by dayGroups(). initialVisibleDayCount() and the
 * page's extra day count then decide how many of those days are shown. visibleRecords() and
 * hasOlderDays() both get that number through shownDayCount(), and totals() adds up the counters
 * of all records without overflowing.
 */
#include "library/HistoryLoadingPolicy.h"

#include <algorithm>
#include <limits>
#include <map>

#include <QDate>

namespace lumerant {

namespace {

QDate calendarDay(const QDateTime &date, const QTimeZone &timeZone)
{
    return date.toTimeZone(timeZone).date();
}

// The counters come from the file, so any value may appear; sums stop at the ends of the range.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Overflow only happens when both operands have the same sign, so the sign of b tells which
    // end was passed: max + 1 gives max.
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

QList<HistoryRecord> latestFirst(QList<HistoryRecord> records)
{
    // stable_sort keeps records with equal dates in their input order.
    std::stable_sort(records.begin(), records.end(),
                     [](const HistoryRecord &a, const HistoryRecord &b) { return a.date > b.date; });
    return records;
}

} // namespace

QList<HistoryDayGroup> HistoryLoadingPolicy::dayGroups(const QList<HistoryRecord> &records,
                                                       const QTimeZone &timeZone)
{
    // std::greater<> makes the map iterate from the latest day to the earliest, which gives the
    // groups their order.
    std::map<QDate, qint64, std::greater<>> counts;
    for (const HistoryRecord &record : records)
        ++counts[calendarDay(record.date, timeZone)];
    QList<HistoryDayGroup> groups;
    groups.reserve(qsizetype(counts.size()));
    for (const auto &[day, count] : counts)
        groups.append({day.startOfDay(timeZone), count});
    return groups;
}

qsizetype HistoryLoadingPolicy::initialVisibleDayCount(const QList<HistoryDayGroup> &groups)
{
    qint64 sum = 0;
    for (qsizetype index = 0; index < groups.size(); ++index) {
        sum += groups[index].count;
        // With day counts 4, 3 and 5 the sums are 4, 7 and 12, so three days are shown; if the
        // threshold is never reached every day is shown, and no groups give 0.
        if (sum >= initialRecordThreshold)
            return index + 1;
    }
    return groups.size();
}

qsizetype HistoryLoadingPolicy::shownDayCount(const QList<HistoryDayGroup> &groups, HistoryLoadingState state)
{
    // Clamped first so that a huge count cannot overflow the sum.
    const qint64 additional = std::clamp<qint64>(state.loadedAdditionalDayCount, 0, groups.size());
    // With five days of which three are initial, four extra days give min(7, 5) = 5.
    return qsizetype(std::min<qint64>(initialVisibleDayCount(groups) + additional, groups.size()));
}

QList<HistoryRecord> HistoryLoadingPolicy::visibleRecords(const QList<HistoryRecord> &records,
                                                          HistoryLoadingState state, bool progressiveLoadingEnabled,
                                                          const QDateTime &now, const QTimeZone &timeZone)
{
    Q_UNUSED(now);
    QList<HistoryRecord> sorted = latestFirst(records);
    if (!progressiveLoadingEnabled)
        return sorted;
    const QList<HistoryDayGroup> groups = dayGroups(sorted, timeZone);
    const qsizetype shown = shownDayCount(groups, state);
    // Also covers no records, when both counts are 0. Otherwise shown is at least 1, since
    // initialVisibleDayCount() returns at least 1 for any non-empty groups, so groups[shown - 1]
    // below is in range.
    if (shown == groups.size())
        return sorted;
    // Groups are latest first, so the shown days are exactly those on or after the oldest shown one.
    const QDate oldestShownDay = groups[shown - 1].day.toTimeZone(timeZone).date();
    QList<HistoryRecord> visible;
    for (const HistoryRecord &record : sorted) {
        if (calendarDay(record.date, timeZone) >= oldestShownDay)
            visible.append(record);
    }
    return visible;
}

bool HistoryLoadingPolicy::hasOlderDays(const QList<HistoryRecord> &records, HistoryLoadingState state,
                                        const QTimeZone &timeZone)
{
    const QList<HistoryDayGroup> groups = dayGroups(records, timeZone);
    return shownDayCount(groups, state) < groups.size();
}

HistoryTotals HistoryLoadingPolicy::totals(const QList<HistoryRecord> &records)
{
    HistoryTotals totals;
    for (const HistoryRecord &record : records) {
        totals.requested = saturatingAdd(totals.requested, record.requestedCount);
        totals.successes = saturatingAdd(totals.successes, record.successes);
        totals.failures = saturatingAdd(totals.failures, record.failures);
    }
    return totals;
}

} // namespace lumerant
