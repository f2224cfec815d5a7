/*
 * Keeps the history page's view state in a HistoryListCriteria and, after each change to it, to
 * the library's history or to the zone, recomputes the listing in updateListing(). The
 * HistoryIndex is rebuilt only when the history was replaced or the zone differs; its listing for
 * the criteria then goes to the list model with the index revision. A rebuild also starts a
 * background fold of the search texts, which is adopted only if no later rebuild came first.
 * Deletion and clearing take two steps: a request shows a confirmation, and only the confirm call
 * starts the library write, whose result is ignored.
 */
#include "views/history/HistoryPage.h"

#include <QCoroTask>

#include "base/Background.h"
#include "library/LibraryStore.h"
#include "localisation/Localizer.h"
#include "views/history/HistoryCalendar.h"
#include "views/history/HistoryListModel.h"
#include "views/common/LocaleDates.h"
#include "views/common/PlainTextClipboard.h"
#include "views/root/RootViewLink.h"
#include "views/history/ScrollGestureTracker.h"
#include "views/history/ServerHistory.h"

namespace lumerant {

HistoryPage::HistoryPage(LibraryStore &library, Localizer &localizer, RootViewLink *root,
                         std::shared_ptr<RemoteHistoryService> service, DesktopActions *desktop, Clock &clock,
                         QObject *parent)
    : QObject(parent),
      m_library(library),
      m_localizer(localizer),
      m_root(root),
      m_desktop(desktop),
      m_clock(clock),
      m_zoneSource(&LocaleDates::systemZone),
      m_records(new HistoryListModel(localizer, [this] { return timeZone(); }, this)),
      m_calendar(nullptr),
      m_server(new ServerHistory(std::move(service), localizer, this)),
      m_gestures(new ScrollGestureTracker(clock, this))
{
    // The selected day starts at now, but filterByDate stays off, so the page opens on all dates.
    m_criteria.selectedDate = clock.wallNow();
    m_calendar = new HistoryCalendar(*this, localizer, this);
    m_server->setZoneSource([this] { return timeZone(); });
    connect(&library, &LibraryStore::historyChanged, this, &HistoryPage::historyReplaced);
    // The calendar's locale and the sort menu's title follow the interface language.
    connect(&localizer, &Localizer::languageChanged, this, [this] { m_notifier.notify(); });
    connect(m_gestures, &ScrollGestureTracker::downwardGesture, this, &HistoryPage::loadNextHistoryPage);
    // m_indexStale starts true, so this first listing builds the index from the library's history
    // and starts the background search fold.
    updateListing();
    m_notifier.remember();
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::setZoneSource(ZoneSource source)
{
    m_zoneSource = std::move(source);
    // The new source may give another zone; updateListing compares it with the index's zone and
    // rebuilds if they differ.
    updateListing();
}

void HistoryPage::setSelectedDate(const QDateTime &date)
{
    if (date != m_criteria.selectedDate) {
        m_criteria.selectedDate = date;
        Q_EMIT selectedDateChanged();
    }
    setFilterByDate(true);
    updateListing();
}

void HistoryPage::setResultFilter(HistoryResultFilter filter)
{
    if (filter == m_criteria.resultFilter)
        return;
    m_criteria.resultFilter = filter;
    Q_EMIT resultFilterChanged();
    // A new result filter starts the progressive window again from its first day.
    setLoadedAdditionalDayCount(0);
    updateListing();
}

void HistoryPage::setResultFilterName(const QString &name)
{
    if (const std::optional<HistoryResultFilter> filter = fromRawValue<HistoryResultFilter>(name))
        setResultFilter(*filter);
}

void HistoryPage::setSortOrder(HistorySortOrder order)
{
    if (order == m_criteria.sortOrder)
        return;
    m_criteria.sortOrder = order;
    Q_EMIT sortOrderChanged();
    updateListing();
}

void HistoryPage::setSortOrderName(const QString &name)
{
    if (const std::optional<HistorySortOrder> order = fromRawValue<HistorySortOrder>(name))
        setSortOrder(*order);
}

QString HistoryPage::sortTitle() const
{
    return m_localizer.t(m_criteria.sortOrder == HistorySortOrder::oldest ? QStringLiteral("historyOldest")
                                                                          : QStringLiteral("historyNewest"));
}

void HistoryPage::setQuery(const QString &query)
{
    if (query == m_criteria.query)
        return;
    m_criteria.query = query;
    Q_EMIT queryChanged();
    // Clearing the search returns to the first day window; while a query is set, progressive
    // loading is off, so the count is left alone.
    if (query.trimmed().isEmpty())
        setLoadedAdditionalDayCount(0);
    updateListing();
}

QString HistoryPage::pendingDeletionText() const
{
    return m_pendingDeletion ? m_pendingDeletion->toString(QUuid::WithoutBraces) : QString();
}

HistoryPage::ListState HistoryPage::listState() const
{
    // Empty is judged on the whole history and NoResults on the listing, so filters that hide
    // every record show NoResults, not Empty.
    if (m_library.history().isEmpty())
        return ListState::Empty;
    return m_listing.shown.isEmpty() ? ListState::NoResults : ListState::List;
}

bool HistoryPage::canClearHistory() const
{
    return !m_library.history().isEmpty();
}

QString HistoryPage::calendarLocale() const
{
    return Localizer::localeName(m_localizer.language());
}

qint64 HistoryPage::dayKey(const QDateTime &moment) const
{
    // The moment is converted to the zone before its date is taken, so one instant can fall on
    // different days in different zones.
    return LocalDayKeys::dayKey(moment.toTimeZone(timeZone()).date());
}

void HistoryPage::pageShown()
{
    // Each showing restarts from the first day window and fetches the server history again.
    setLoadedAdditionalDayCount(0);
    updateListing();
    m_server->refresh();
}

void HistoryPage::showAllDates()
{
    setFilterByDate(false);
    setLoadedAdditionalDayCount(0);
    updateListing();
}

void HistoryPage::loadNextHistoryPage()
{
    // Nothing is loaded while a day is chosen or a search is typed, or once the listing reports no
    // older days.
    if (!progressiveLoadingEnabled() || !m_listing.hasOlderHistory)
        return;
    setLoadedAdditionalDayCount(loadedAdditionalDayCount() + 1);
    updateListing();
}

void HistoryPage::reportListGeometry(double contentHeight, double viewportHeight)
{
    // A list that fits its view cannot be scrolled, so no gesture would load more; each report
    // adds at most one day, and only while the list state is List.
    if (listState() == ListState::List && contentHeight <= viewportHeight)
        loadNextHistoryPage();
}

void HistoryPage::refreshLocalHistory()
{
    // The reload's result is dropped here; the new history reaches the page through the library's
    // historyChanged signal.
    QCoro::connect(m_library.reloadHistory(), &m_library, [] {});
}

const HistoryRecord *HistoryPage::recordById(const QString &recordId) const
{
    // A string that is not a UUID gives a null QUuid; the search is linear and returns nullptr
    // when no record matches.
    const QUuid id(recordId);
    for (const HistoryRecord &record : m_library.history()) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

void HistoryPage::usePrompt(const QString &recordId)
{
    const HistoryRecord *record = recordById(recordId);
    // m_root is a QPointer, so a root link that has been destroyed reads as null and nothing
    // happens.
    if (!record || !m_root)
        return;
    m_root->setPromptOnlyPrompt(record->prompt);
    m_root->showPromptOnlyWorkspace();
}

void HistoryPage::copyPrompt(const QString &recordId)
{
    const HistoryRecord *record = recordById(recordId);
    if (record && !record->prompt.isEmpty())
        copyPlainText(record->prompt);
}

void HistoryPage::requestDeletion(const QString &recordId)
{
    const QUuid id(recordId);
    // A null id, such as one parsed from text that is not a UUID, never becomes the pending
    // deletion.
    if (!id.isNull())
        setPendingDeletion(id);
}

void HistoryPage::confirmDeletion()
{
    // The dialog closes at once; the store shows the removal before its write is done.
    if (m_pendingDeletion)
        QCoro::connect(m_library.deleteHistory(*m_pendingDeletion), &m_library, [](bool) {});
    // The pending id is cleared in every case, so the dialog closes even when nothing was pending.
    setPendingDeletion(std::nullopt);
}

void HistoryPage::cancelDeletion()
{
    setPendingDeletion(std::nullopt);
}

void HistoryPage::requestClear()
{
    setShowClearConfirmation(true);
}

void HistoryPage::confirmClear()
{
    setShowClearConfirmation(false);
    // The confirmation is hidden before the clear starts; whether the clear succeeded is ignored.
    QCoro::connect(m_library.clearHistory(), &m_library, [](bool) {});
}

void HistoryPage::cancelClear()
{
    setShowClearConfirmation(false);
}

void HistoryPage::setFilterByDate(bool on)
{
    if (on == m_criteria.filterByDate)
        return;
    m_criteria.filterByDate = on;
    Q_EMIT filterByDateChanged();
}

void HistoryPage::setLoadedAdditionalDayCount(qint64 count)
{
    if (count == m_criteria.loadingState.loadedAdditionalDayCount)
        return;
    m_criteria.loadingState.loadedAdditionalDayCount = count;
    Q_EMIT loadedAdditionalDayCountChanged();
}

void HistoryPage::setPendingDeletion(std::optional<QUuid> id)
{
    if (id == m_pendingDeletion)
        return;
    m_pendingDeletion = id;
    Q_EMIT pendingDeletionChanged();
}

void HistoryPage::setShowClearConfirmation(bool shown)
{
    if (shown == m_showClearConfirmation)
        return;
    m_showClearConfirmation = shown;
    Q_EMIT showClearConfirmationChanged();
}

void HistoryPage::historyReplaced()
{
    m_indexStale = true;
    updateListing();
}

void HistoryPage::updateListing()
{
    const QTimeZone zone = timeZone();
    // Day keys and recorded days are numbered in the zone, so a different zone needs a new index
    // just as a new history does.
    const bool rebuilt = m_indexStale || m_index.zone() != zone;
    if (rebuilt) {
        m_index = HistoryIndex(m_library.history(), zone);
        m_indexStale = false;
        // The revision lets the list model tell snapshots apart and lets prepareSearch tell
        // whether its texts still belong to the current index.
        ++m_indexRevision;
        // Started after m_index is assigned, with the index's own records, so the fold describes
        // exactly the records being listed.
        QCoro::connect(prepareSearch(this, m_indexRevision, m_index.records()), this, [] {});
    }
    m_listing = m_index.listing(m_criteria);
    m_records->show(m_index.records(), m_indexRevision, m_listing.shown);
    if (rebuilt)
        Q_EMIT recordedDaysChanged();
    m_notifier.notify();
}

QCoro::Task<> HistoryPage::prepareSearch(QPointer<HistoryPage> self, quint64 revision, QList<HistoryRecord> records)
{
    // The records are captured by value, so the background work never touches the page.
    const auto fold = [records] { return HistorySearchTexts::make(records); };
    HistorySearchTexts texts = co_await runInBackground(fold);
    // Adopted only if the page still exists and no rebuild has happened since; a stale fold would
    // describe a different list of records.
    if (self && self->m_indexRevision == revision)
        self->m_index.adoptSearchTexts(std::move(texts));
}

} // namespace lumerant
