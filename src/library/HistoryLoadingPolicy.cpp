#include "library/HistoryLoadingPolicy.h"

#include <algorithm>
#include <map>

#include <QDate>

namespace lumerant {

namespace {

QDate calendarDay(const QDateTime &date, const QTimeZone &timeZone)
{
    return date.toTimeZone(timeZone).date();
}

QList<HistoryRecord> latestFirst(QList<HistoryRecord> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const HistoryRecord &a, const HistoryRecord &b) { return a.date > b.date; });
    return records;
}

} // namespace

QList<HistoryDayGroup> HistoryLoadingPolicy::dayGroups(const QList<HistoryRecord> &records,
                                                       const QTimeZone &timeZone)
{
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
        if (sum >= initialRecordThreshold)
            return index + 1;
    }
    return groups.size();
}

qsizetype HistoryLoadingPolicy::shownDayCount(const QList<HistoryDayGroup> &groups, HistoryLoadingState state)
{
    // Clamped first so that a huge count cannot overflow the sum.
    const qint64 additional = std::clamp<qint64>(state.loadedAdditionalDayCount, 0, groups.size());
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
        totals.requested += record.requestedCount;
        totals.successes += record.successes;
        totals.failures += record.failures;
    }
    return totals;
}

} // namespace lumerant
