/*
 * Answers the history page's queries over a fixed list of records. The constructor computes each
 * record's time and local day key once, in arrays parallel to the records, along with the set of
 * recorded days. Text search uses one folded string for all records. matching() filters records
 * into positions, and listing() orders those positions and trims them to the loaded days.
 */
#include "views/history/HistoryIndex.h"

#include <algorithm>
#include <functional>
#include <map>

#include "views/common/SearchText.h"

namespace lumerant {

HistoryIndex::HistoryIndex(QList<HistoryRecord> records, const QTimeZone &zone) : m_records(std::move(records))
{
    m_msecs.reserve(m_records.size());
    for (const HistoryRecord &record : std::as_const(m_records))
        m_msecs.append(record.date.toMSecsSinceEpoch());
    const auto [earliest, latest] = std::minmax_element(m_msecs.cbegin(), m_msecs.cend());
    // minmax_element gives end iterators when there are no records, so they are read only when
    // times exist; an empty index gets a range that starts after it ends.
    m_days = m_msecs.isEmpty() ? LocalDayKeys(zone, 0, -1) : LocalDayKeys(zone, *earliest, *latest);
    m_dayKeys.reserve(m_msecs.size());
    for (const qint64 msecs : std::as_const(m_msecs)) {
        const qint64 day = m_days.dayKey(msecs);
        // Neighbours mostly share a day: the set is asked once per run of equal days.
        if (m_dayKeys.isEmpty() || m_dayKeys.constLast() != day)
            m_recordedDays.insert(day);
        m_dayKeys.append(day);
    }
    m_totals = HistoryLoadingPolicy::totals(m_records);
}

// The parts are joined with spaces, so a query containing a space can match the end of one part
// and the start of the next.
QString HistoryIndex::searchText(const HistoryRecord &record)
{
    QStringList parts{record.prompt, record.outputFolder};
    if (record.outputPaths)
        parts += *record.outputPaths;
    return parts.join(QLatin1Char(' '));
}

namespace {

// A noncharacter: a query without it cannot match across two records' texts.
constexpr QChar separator(0xFFFF);

} // namespace

// starts[i] is where record i's text begins, and the last entry is the total length: for the texts
// "ab" and "c", folded holds ab, separator, c, separator, and starts is 0, 3, 5.
HistorySearchTexts HistorySearchTexts::make(const QList<HistoryRecord> &records)
{
    HistorySearchTexts texts;
    texts.starts.reserve(records.size() + 1);
    for (const HistoryRecord &record : records) {
        texts.starts.append(texts.folded.size());
        texts.folded += SearchText::folded(HistoryIndex::searchText(record));
        texts.folded += separator;
    }
    texts.starts.append(texts.folded.size());
    return texts;
}

std::vector<char> HistorySearchTexts::hits(const QString &foldedQuery) const
{
    const qsizetype count = starts.size() - 1;
    std::vector<char> found(size_t(std::max<qsizetype>(count, 0)), 0);
    const QStringView all(folded);
    // A query containing the separator could match across records in the joined string, so each
    // record's slice, without its separator, is searched on its own.
    if (foldedQuery.contains(separator)) {
        for (qsizetype at = 0; at < count; ++at)
            found[size_t(at)] = SearchText::contains(all.sliced(starts[at], starts[at + 1] - starts[at] - 1), foldedQuery);
        return found;
    }
    for (qsizetype from = 0; from < all.size();) {
        const qsizetype at = all.indexOf(foldedQuery, from);
        if (at < 0)
            break;
        // Any other match lies inside one record's text, and the last start not after the match
        // names that record: with starts 0, 3, 5, a hit at 4 is record 1. The scan then resumes at
        // the next record.
        const qsizetype record = std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin() - 1;
        found[size_t(record)] = 1;
        from = starts[record + 1];
    }
    return found;
}

void HistoryIndex::adoptSearchTexts(HistorySearchTexts texts) const
{
    // Taken only when no texts exist yet and they cover exactly this many records; otherwise they
    // are dropped.
    if (!m_searchTexts && texts.starts.size() == m_records.size() + 1)
        m_searchTexts = std::move(texts);
}

QList<qsizetype> HistoryIndex::matching(const HistoryListCriteria &criteria) const
{
    const QString query = SearchText::foldedQuery(criteria.query);
    if (!query.isEmpty() && !m_searchTexts)
        m_searchTexts = HistorySearchTexts::make(m_records);
    const std::vector<char> hits = query.isEmpty() ? std::vector<char>() : m_searchTexts->hits(query);
    const qint64 selectedDay = m_days.dayKey(criteria.selectedDate);
    QList<qsizetype> kept;
    for (qsizetype at = 0; at < m_records.size(); ++at) {
        const HistoryRecord &record = m_records[at];
        if (criteria.filterByDate && m_dayKeys[at] != selectedDay)
            continue;
        if (!matches(criteria.resultFilter, record.successes, record.failures))
            continue;
        if (!query.isEmpty() && !hits[size_t(at)])
            continue;
        kept.append(at);
    }
    return kept;
}

HistoryListing HistoryIndex::listing(const HistoryListCriteria &criteria) const
{
    HistoryListing result;
    QList<qsizetype> sorted = matching(criteria);
    const auto later = [this](qsizetype a, qsizetype b) { return m_msecs[a] > m_msecs[b]; };
    if (!std::is_sorted(sorted.cbegin(), sorted.cend(), later))
        std::stable_sort(sorted.begin(), sorted.end(), later);

    if (criteria.progressiveLoadingEnabled()) {
        std::map<qint64, qint64, std::greater<>> counts;
        // Sorted by time, records of one day mostly follow each other: one look-up per run.
        qint64 *dayCount = nullptr;
        qint64 countedDay = 0;
        for (const qsizetype at : std::as_const(sorted)) {
            if (!dayCount || m_dayKeys[at] != countedDay) {
                countedDay = m_dayKeys[at];
                // The pointer stays valid as later days are added, since std::map never moves its
                // nodes.
                dayCount = &counts[countedDay];
            }
            ++*dayCount;
        }
        QList<HistoryDayGroup> groups;
        for (const auto &[day, count] : counts)
            groups.append({QDateTime(), count});
        const qint64 additional =
            std::clamp<qint64>(criteria.loadingState.loadedAdditionalDayCount, 0, qint64(groups.size()));
        // If initialVisibleDayCount gives three of ten days and two more are loaded, five days are
        // shown; the five older days' records are removed and hasOlderHistory is set.
        const qsizetype shownDays = qsizetype(
            std::min<qint64>(HistoryLoadingPolicy::initialVisibleDayCount(groups) + additional, groups.size()));
        result.hasOlderHistory = shownDays < groups.size();
        if (result.hasOlderHistory) {
            const qint64 oldestShownDay = std::next(counts.cbegin(), shownDays - 1)->first;
            sorted.removeIf([&](qsizetype at) { return m_dayKeys[at] < oldestShownDay; });
        }
    }
    // The trimming above keeps the newest days in either order, so the oldest sort shows the
    // loaded days, oldest first.
    if (criteria.sortOrder == HistorySortOrder::oldest) {
        const auto earlier = [this](qsizetype a, qsizetype b) { return m_msecs[a] < m_msecs[b]; };
        std::stable_sort(sorted.begin(), sorted.end(), earlier);
    }
    result.shown = std::move(sorted);
    return result;
}

} // namespace lumerant
