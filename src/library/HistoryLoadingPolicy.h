#pragma once

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include "model/HistoryRecord.h"

namespace lumerant {

// How many days the history page shows beyond its initial days; owned by the page.
struct HistoryLoadingState
{
    // Negative values act as 0.
    qint64 loadedAdditionalDayCount = 0;

    bool operator==(const HistoryLoadingState &) const = default;
};

// The records of one calendar day.
struct HistoryDayGroup
{
    // The start of the day in the time zone the groups were made with.
    QDateTime day;
    qint64 count = 0;

    bool operator==(const HistoryDayGroup &) const = default;
};

struct HistoryTotals
{
    qint64 requested = 0;
    qint64 successes = 0;
    qint64 failures = 0;

    bool operator==(const HistoryTotals &) const = default;
};

// Shows the local history a few whole calendar days at a time, latest first: at first the fewest
// latest days that hold at least `initialRecordThreshold` records, then one more day per request.
// Days are calendar days of the given time zone, so a day is never cut at a fixed 24 hours (days
// around daylight-saving changes have 23 or 25 hours).
class HistoryLoadingPolicy
{
public:
    static constexpr qint64 initialRecordThreshold = 10;

    // Latest first (stable for equal dates). `now` does not change the result: records dated in the
    // future are grouped like any other.
    static QList<HistoryRecord> visibleRecords(const QList<HistoryRecord> &records, HistoryLoadingState state,
                                               bool progressiveLoadingEnabled, const QDateTime &now,
                                               const QTimeZone &timeZone);
    static bool hasOlderDays(const QList<HistoryRecord> &records, HistoryLoadingState state,
                             const QTimeZone &timeZone);
    static HistoryTotals totals(const QList<HistoryRecord> &records);

    // Latest day first.
    static QList<HistoryDayGroup> dayGroups(const QList<HistoryRecord> &records, const QTimeZone &timeZone);
    static qsizetype initialVisibleDayCount(const QList<HistoryDayGroup> &groups);

private:
    static qsizetype shownDayCount(const QList<HistoryDayGroup> &groups, HistoryLoadingState state);
};

} // namespace lumerant
