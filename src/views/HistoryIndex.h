#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include "library/HistoryLoadingPolicy.h"
#include "model/HistoryRecord.h"
#include "views/HistoryResultFilter.h"
#include "views/LocalDayKeys.h"

namespace lumerant {

// What the history page's list depends on besides the records.
struct HistoryListCriteria
{
    bool filterByDate = false;
    QDateTime selectedDate;
    HistoryResultFilter resultFilter = HistoryResultFilter::all;
    QString query;
    HistorySortOrder sortOrder = HistorySortOrder::newest;
    HistoryLoadingState loadingState;

    // Whole days appear one after another only while no day is chosen and nothing is searched.
    bool progressiveLoadingEnabled() const { return !filterByDate && query.trimmed().isEmpty(); }
};

struct HistoryListing
{
    // Positions in the history, in display order.
    QList<qsizetype> shown;
    bool hasOlderHistory = false;
};

// The history with what the page's list needs of each record worked out once per change of the
// history: its moment, its calendar day in the time zone, and (on the first search) its folded
// search text, so that a filter change, a typed character or a loaded day costs one pass over
// plain numbers and strings. The listing follows HistoryLoadingPolicy's window to the letter.
class HistoryIndex
{
public:
    HistoryIndex() = default;
    HistoryIndex(QList<HistoryRecord> records, const QTimeZone &zone);

    const QList<HistoryRecord> &records() const { return m_records; }
    const QTimeZone &zone() const { return m_days.zone(); }
    const LocalDayKeys &days() const { return m_days; }
    // The calendar days on which a record was made.
    const QSet<qint64> &recordedDays() const { return m_recordedDays; }
    const HistoryTotals &totals() const { return m_totals; }

    HistoryListing listing(const HistoryListCriteria &criteria) const;

    // The record's prompt, output folder and output paths, joined by single spaces.
    static QString searchText(const HistoryRecord &record);

private:
    QList<qsizetype> matching(const HistoryListCriteria &criteria) const;
    const QList<QString> &foldedSearchTexts() const;

    QList<HistoryRecord> m_records;
    LocalDayKeys m_days;
    QList<qint64> m_msecs;
    QList<qint64> m_dayKeys;
    QSet<qint64> m_recordedDays;
    HistoryTotals m_totals;
    // Made on the first search after a change: opening the page needs none.
    mutable QList<QString> m_foldedSearchTexts;
    mutable bool m_folded = false;
};

} // namespace lumerant
