#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include "base/Clock.h"
#include "base/PropertyChangeNotifier.h"
#include "views/history/HistoryIndex.h"

namespace lumerant {

class DesktopActions;
class HistoryCalendar;
class HistoryListModel;
class LibraryStore;
class Localizer;
class RemoteHistoryService;
class RootViewLink;
class ScrollGestureTracker;
class ServerHistory;

// The history page's object, made with the page and dropped with it: the view state (day, result
// filter, search, sort, the progressive day window, the confirmations), the list of cards it
// derives from the library's history, the filter panel's calendar and totals, and the server
// history block. The records list loads older days through loadNextHistoryPage(), which the
// gesture tracker calls once per downward gesture.
class HistoryPage final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application with its page")
    Q_MOC_INCLUDE("views/history/HistoryCalendar.h")
    Q_MOC_INCLUDE("views/history/HistoryListModel.h")
    Q_MOC_INCLUDE("views/history/ScrollGestureTracker.h")
    Q_MOC_INCLUDE("views/history/ServerHistory.h")
    Q_PROPERTY(QDateTime selectedDate READ selectedDate WRITE setSelectedDate NOTIFY selectedDateChanged)
    Q_PROPERTY(bool filterByDate READ filterByDate NOTIFY filterByDateChanged)
    Q_PROPERTY(QString resultFilter READ resultFilterName WRITE setResultFilterName NOTIFY resultFilterChanged)
    Q_PROPERTY(QString sortOrder READ sortOrderName WRITE setSortOrderName NOTIFY sortOrderChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString pendingDeletion READ pendingDeletionText NOTIFY pendingDeletionChanged)
    Q_PROPERTY(bool showClearConfirmation READ showClearConfirmation NOTIFY showClearConfirmationChanged)
    Q_PROPERTY(qint64 loadedAdditionalDayCount READ loadedAdditionalDayCount NOTIFY loadedAdditionalDayCountChanged)
    Q_PROPERTY(bool hasOlderHistory READ hasOlderHistory NOTIFY hasOlderHistoryChanged)
    Q_PROPERTY(ListState listState READ listState NOTIFY listStateChanged)
    Q_PROPERTY(bool canClearHistory READ canClearHistory NOTIFY canClearHistoryChanged)
    Q_PROPERTY(qint64 totalRequested READ totalRequested NOTIFY totalRequestedChanged)
    Q_PROPERTY(qint64 totalSuccesses READ totalSuccesses NOTIFY totalSuccessesChanged)
    Q_PROPERTY(qint64 totalFailures READ totalFailures NOTIFY totalFailuresChanged)
    Q_PROPERTY(QString calendarLocale READ calendarLocale NOTIFY calendarLocaleChanged)
    Q_PROPERTY(QString sortTitle READ sortTitle NOTIFY sortTitleChanged)
    // Object types with their namespace: QML tooling matches a property's type by its full name.
    Q_PROPERTY(lumerant::HistoryListModel *records READ recordsObject CONSTANT)
    Q_PROPERTY(lumerant::HistoryCalendar *calendar READ calendarObject CONSTANT)
    Q_PROPERTY(lumerant::ServerHistory *server READ serverObject CONSTANT)
    Q_PROPERTY(lumerant::ScrollGestureTracker *gestures READ gesturesObject CONSTANT)

public:
    using ZoneSource = std::function<QTimeZone()>;

    // What the records column shows: no records at all, nothing that matches, or the list.
    enum class ListState { Empty, NoResults, List };
    Q_ENUM(ListState)

    HistoryPage(LibraryStore &library, Localizer &localizer, RootViewLink *root,
                std::shared_ptr<RemoteHistoryService> service, DesktopActions *desktop,
                Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~HistoryPage() override;
    HistoryPage(const HistoryPage &) = delete;
    HistoryPage &operator=(const HistoryPage &) = delete;

    // The zone of every day computation, asked afresh each time (the system's by default).
    void setZoneSource(ZoneSource source);
    QTimeZone timeZone() const { return m_zoneSource(); }
    QDateTime now() const { return m_clock.wallNow(); }

    QDateTime selectedDate() const { return m_criteria.selectedDate; }
    // Choosing a moment turns the day filter on, also when it is the one already selected: after
    // "All dates" no day is drawn selected, so choosing that day again must filter by it.
    void setSelectedDate(const QDateTime &date);
    // The calendar's today button.
    void chooseNow() { setSelectedDate(now()); }
    bool filterByDate() const { return m_criteria.filterByDate; }
    HistoryResultFilter resultFilter() const { return m_criteria.resultFilter; }
    void setResultFilter(HistoryResultFilter filter);
    QString resultFilterName() const { return rawValue(m_criteria.resultFilter); }
    void setResultFilterName(const QString &name);
    HistorySortOrder sortOrder() const { return m_criteria.sortOrder; }
    void setSortOrder(HistorySortOrder order);
    QString sortOrderName() const { return rawValue(m_criteria.sortOrder); }
    void setSortOrderName(const QString &name);
    QString sortTitle() const;
    QString query() const { return m_criteria.query; }
    void setQuery(const QString &query);
    std::optional<QUuid> pendingDeletion() const { return m_pendingDeletion; }
    QString pendingDeletionText() const;
    bool showClearConfirmation() const { return m_showClearConfirmation; }
    qint64 loadedAdditionalDayCount() const { return m_criteria.loadingState.loadedAdditionalDayCount; }
    bool progressiveLoadingEnabled() const { return m_criteria.progressiveLoadingEnabled(); }

    bool hasOlderHistory() const { return m_listing.hasOlderHistory; }
    ListState listState() const;
    bool canClearHistory() const;
    qint64 totalRequested() const { return m_index.totals().requested; }
    qint64 totalSuccesses() const { return m_index.totals().successes; }
    qint64 totalFailures() const { return m_index.totals().failures; }
    QString calendarLocale() const;
    const QSet<qint64> &recordedDays() const { return m_index.recordedDays(); }
    // The day of a moment in the current zone, as LocalDayKeys numbers it.
    qint64 dayKey(const QDateTime &moment) const;

    HistoryListModel &records() const { return *m_records; }
    HistoryCalendar &calendar() const { return *m_calendar; }
    ServerHistory &server() const { return *m_server; }
    ScrollGestureTracker &gestures() const { return *m_gestures; }
    HistoryListModel *recordsObject() const { return m_records; }
    HistoryCalendar *calendarObject() const { return m_calendar; }
    ServerHistory *serverObject() const { return m_server; }
    ScrollGestureTracker *gesturesObject() const { return m_gestures; }
    // What the cards' thumbnails open and reveal through; lives as long as the application.
    DesktopActions *desktopActions() const { return m_desktop; }

    // The page came on screen: the first window again, and the server history is fetched.
    Q_INVOKABLE void pageShown();
    // The all-dates row.
    Q_INVOKABLE void showAllDates();
    Q_INVOKABLE void loadNextHistoryPage();
    // The list's content height against its view: a list that does not fill its view cannot be
    // scrolled, so it loads the next older day by itself.
    Q_INVOKABLE void reportListGeometry(double contentHeight, double viewportHeight);
    Q_INVOKABLE void refreshLocalHistory();

    Q_INVOKABLE void usePrompt(const QString &recordId);
    Q_INVOKABLE void copyPrompt(const QString &recordId);
    Q_INVOKABLE void requestDeletion(const QString &recordId);
    Q_INVOKABLE void confirmDeletion();
    Q_INVOKABLE void cancelDeletion();
    Q_INVOKABLE void requestClear();
    Q_INVOKABLE void confirmClear();
    Q_INVOKABLE void cancelClear();

Q_SIGNALS:
    void selectedDateChanged();
    void filterByDateChanged();
    void resultFilterChanged();
    void sortOrderChanged();
    void queryChanged();
    void pendingDeletionChanged();
    void showClearConfirmationChanged();
    void loadedAdditionalDayCountChanged();
    void hasOlderHistoryChanged();
    void listStateChanged();
    void canClearHistoryChanged();
    void totalRequestedChanged();
    void totalSuccessesChanged();
    void totalFailuresChanged();
    void calendarLocaleChanged();
    void sortTitleChanged();
    // The days that hold records, or the zone that numbers them, may have changed.
    void recordedDaysChanged();

private:
    void setFilterByDate(bool on);
    void setLoadedAdditionalDayCount(qint64 count);
    void setPendingDeletion(std::optional<QUuid> id);
    void setShowClearConfirmation(bool shown);
    void historyReplaced();
    void updateListing();
    const HistoryRecord *recordById(const QString &recordId) const;
    // Folds the new history's search texts in the background, so the first typed character does
    // not wait for them.
    static QCoro::Task<> prepareSearch(QPointer<HistoryPage> self, quint64 revision, QList<HistoryRecord> records);

    LibraryStore &m_library;
    Localizer &m_localizer;
    QPointer<RootViewLink> m_root;
    DesktopActions *m_desktop;
    Clock &m_clock;
    ZoneSource m_zoneSource;
    HistoryListCriteria m_criteria;
    std::optional<QUuid> m_pendingDeletion;
    bool m_showClearConfirmation = false;
    HistoryIndex m_index;
    bool m_indexStale = true;
    // Names the index's snapshot of the history for the list model.
    quint64 m_indexRevision = 0;
    HistoryListing m_listing;
    HistoryListModel *m_records;
    HistoryCalendar *m_calendar;
    ServerHistory *m_server;
    ScrollGestureTracker *m_gestures;
    // The read-outs derived from the history, the listing and the language; the page's own
    // settings announce themselves.
    PropertyChangeNotifier m_notifier{*this,
                                      {"selectedDateChanged", "filterByDateChanged", "resultFilterChanged",
                                       "sortOrderChanged", "queryChanged", "pendingDeletionChanged",
                                       "showClearConfirmationChanged", "loadedAdditionalDayCountChanged"}};
};

} // namespace lumerant
