#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include "library/HistoryLoadingPolicy.h"
#include "model/HistoryRecord.h"
#include "views/history/HistoryResultFilter.h"
#include "views/history/LocalDayKeys.h"

namespace lumerant {

// The folded search texts of a history in one string, each followed by a separator, so that one
// scan finds every record that holds a query; record i's text starts at starts[i].
struct HistorySearchTexts
{
    QString folded;
    QList<qsizetype> starts;

    static HistorySearchTexts make(const QList<HistoryRecord> &records);
    // Which records' texts contain the folded query.
    std::vector<char> hits(const QString &foldedQuery) const;
};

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
    // Search texts made elsewhere (off the GUI thread) for these records; without them, the first
    // search makes them.
    void adoptSearchTexts(HistorySearchTexts texts) const;

    // The record's prompt, output folder and output paths, joined by single spaces.
    static QString searchText(const HistoryRecord &record);

private:
    QList<qsizetype> matching(const HistoryListCriteria &criteria) const;

    QList<HistoryRecord> m_records;
    LocalDayKeys m_days;
    QList<qint64> m_msecs;
    QList<qint64> m_dayKeys;
    QSet<qint64> m_recordedDays;
    HistoryTotals m_totals;
    // Opening the page needs none: made at the first search, unless adopted before.
    mutable std::optional<HistorySearchTexts> m_searchTexts;
};

} // namespace lumerant
