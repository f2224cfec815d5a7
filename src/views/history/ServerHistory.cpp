/*
 * Holds the backend's history records for the page and turns them into localised maps for QML. It
 * also fetches results back into the recovery folder. The coroutines hold a QPointer to the object
 * and their own shared_ptr to the service, and each one stops after an await if the object is
 * gone. Loading state, error and records together decide display(), and every change goes through
 * the notifier. Downloads fetch one result at a time, with the folder lookup and the file writing
 * run in the background.
 */
#include "views/history/ServerHistory.h"

#include <algorithm>

#include <QVariantMap>

#include "base/Background.h"
#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"
#include "views/common/LocaleDates.h"
#include "views/history/RecoveryDownloads.h"
#include "views/history/RemoteHistoryService.h"

namespace lumerant {

ServerHistory::ServerHistory(std::shared_ptr<RemoteHistoryService> service, const Localizer &localizer, QObject *parent)
    : QObject(parent),
      m_service(std::move(service)),
      m_localizer(localizer),
      m_zoneSource(&LocaleDates::systemZone)
{
    // Labels and counts are built on each read, so notifying is enough for them to follow the new
    // language.
    connect(&localizer, &Localizer::languageChanged, this, [this] { m_notifier.notify(); });
    m_notifier.remember();
}

QVariantList ServerHistory::recordsForView() const
{
    QVariantList records;
    for (const RemoteHistoryRecord &record : m_records) {
        // Formatted once per record, the date serves both the record's label and each result's
        // download name.
        const QString date = remoteDateLabel(record.createdAt);
        QVariantList results;
        for (qsizetype place = 0; place < record.results.size(); ++place) {
            const RemoteHistoryResult &result = record.results.at(place);
            const bool named = !result.filename.isEmpty();
            // Results without a file name are titled by their place.
            const QString title = named ? result.filename : unnamedTitle(place, record.results.size());
            results.append(QVariantMap{
                {QStringLiteral("id"), result.id.toString(QUuid::WithoutBraces)},
                {QStringLiteral("title"), title},
                // How its Download is read, where every row has one: with the file and its record's
                // date, as the row and its record show them (two records may hold a file of one
                // name, and a result may have none), in the language's own order.
                {QStringLiteral("downloadName"),
                 m_localizer.namedWith(QStringLiteral("historyDownloadNamed"), downloadSubject(record, place, title), date)},
                {QStringLiteral("downloadPath"), result.downloadPath},
            });
        }
        records.append(QVariantMap{
            {QStringLiteral("id"), record.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("dateLabel"), date},
            {QStringLiteral("resultCount"), Localizer::number(record.results.size(), m_localizer.language())},
            {QStringLiteral("results"), results},
        });
    }
    return records;
}

// A result with a unique name is named by its title. An unnamed result's title is put into phrase
// form. With two results both named "a.png", each gets its place added, so the second reads with
// 2.
QString ServerHistory::downloadSubject(const RemoteHistoryRecord &record, qsizetype place, const QString &title) const
{
    const QString &filename = record.results.at(place).filename;
    if (filename.isEmpty())
        return LanguageJoins::withinPhrase(m_localizer.language(), title);
    // A name two results of the record share says nothing apart: their place does, as it does for
    // results without a name.
    if (std::ranges::count(record.results, filename, &RemoteHistoryResult::filename) < 2)
        return title;
    return m_localizer.namedWith(QStringLiteral("historyServerFilePlaced"), title,
                                 Localizer::number(place + 1, m_localizer.language()));
}

QString ServerHistory::unnamedTitle(qsizetype place, qsizetype count) const
{
    // Only a lone result goes unnumbered; of three, the second gets the numbered text with "%1"
    // replaced by 2.
    if (count == 1)
        return m_localizer.t(QStringLiteral("historyServerImage"));
    return m_localizer.t(QStringLiteral("historyServerImageNumbered")).replace(QStringLiteral("%1"), Localizer::number(place + 1, m_localizer.language()));
}

ServerHistory::Display ServerHistory::display() const
{
    // Records already loaded stay shown during a refresh; Loading appears only while there are
    // none yet. Past that, an error outranks both records and the empty view.
    if (m_loading && m_records.isEmpty())
        return Display::Loading;
    if (m_error)
        return Display::Error;
    return m_records.isEmpty() ? Display::Empty : Display::Records;
}

QString ServerHistory::refreshSymbol() const
{
    return m_loading ? QStringLiteral("arrow.triangle.2.circlepath") : QStringLiteral("arrow.clockwise");
}

QString ServerHistory::remoteDateLabel(const QString &createdAt) const
{
    const QDateTime moment = LocaleDates::parseInternetDateTime(createdAt);
    // A date that does not parse is shown as the server sent it.
    if (!moment.isValid())
        return createdAt;
    return LocaleDates::mediumDateShortTime(moment, Localizer::localeName(m_localizer.language()), m_zoneSource());
}

void ServerHistory::refresh()
{
    // A refresh requested while one runs is dropped, not queued.
    if (m_loading)
        return;
    m_loading = true;
    // The error is cleared at the start, so the page leaves the Error view while loading.
    m_error.reset();
    m_notifier.notify();
    QCoro::connect(runRefresh(this, m_service), this, [] {});
}

void ServerHistory::downloadAll()
{
    // The records are passed by value, so a refresh during the downloads does not change which
    // results are fetched.
    QCoro::connect(runDownloads(this, m_service, m_records), this, [] {});
}

void ServerHistory::download(const QString &resultId, const QString &historyId)
{
    // If no record and result match these ids, nothing starts and downloadFinished is not emitted.
    const QUuid recordID(historyId);
    const QUuid resultID(resultId);
    for (const RemoteHistoryRecord &record : std::as_const(m_records)) {
        if (record.id != recordID)
            continue;
        for (const RemoteHistoryResult &result : record.results) {
            if (result.id != resultID)
                continue;
            // This copy of the record holds only the chosen result, so single and full downloads
            // share one path.
            RemoteHistoryRecord one = record;
            one.results = {result};
            QCoro::connect(runDownloads(this, m_service, {one}), this, [] {});
            return;
        }
    }
}

void ServerHistory::fail(const AppError &error)
{
    // In the language of the moment of failure; a later change of language leaves it. Signed
    // out, the page says what signing in brings here, not what generating needs.
    m_error = error.kind() == AppError::Kind::signInRequired ? m_localizer.t(QStringLiteral("historyServerSignIn"))
                                                              : error.localizedDescription(m_localizer.language());
    m_notifier.notify();
}

QCoro::Task<> ServerHistory::runRefresh(QPointer<ServerHistory> self, std::shared_ptr<RemoteHistoryService> service)
{
    const Result<QList<RemoteHistoryRecord>, AppError> fetched = co_await service->remoteHistory();
    // The page may have gone during the request; nothing of it may be touched then.
    if (!self)
        co_return;
    // Loading ends on success and on failure alike. A failure keeps the previous records, and
    // display() shows the error over them.
    self->m_loading = false;
    if (fetched)
        self->m_records = fetched.value();
    else
        self->fail(fetched.error());
    self->m_notifier.notify();
}

QCoro::Task<> ServerHistory::runDownloads(QPointer<ServerHistory> self, std::shared_ptr<RemoteHistoryService> service,
                                          QList<RemoteHistoryRecord> records)
{
    const std::optional<AppError> failure = co_await downloadInOrder(std::move(service), std::move(records));
    if (!self)
        co_return;
    if (failure)
        self->fail(*failure);
    // Emitted whether or not a result failed, after any error has been set.
    Q_EMIT self->downloadFinished();
}

QCoro::Task<std::optional<AppError>> ServerHistory::downloadInOrder(std::shared_ptr<RemoteHistoryService> service,
                                                                    QList<RemoteHistoryRecord> records)
{
    const auto locate = [] { return RecoveryDownloads::recoveryFolder(); };
    // The folder lookup blocks on the file system, so it runs off the main thread.
    const Result<QString, AppError> folder = co_await runInBackground(locate);
    if (!folder)
        co_return folder.error();
    // One after another: the next result is fetched once the previous file is written.
    for (const RemoteHistoryRecord &record : std::as_const(records)) {
        for (const RemoteHistoryResult &result : record.results) {
            const Result<QByteArray, AppError> bytes = co_await service->downloadRemoteHistoryResult(result, record.id);
            // The first failure ends the run; files already saved stay in the folder.
            if (!bytes)
                co_return bytes.error();
            // The lambda holds copies of the folder, name and bytes, so the background save
            // depends on nothing owned by the loop.
            const auto write = [folder = folder.value(), filename = result.filename, data = bytes.value()] {
                return RecoveryDownloads::save(folder, filename, data);
            };
            const Result<QString, AppError> saved = co_await runInBackground(write);
            if (!saved)
                co_return saved.error();
        }
    }
    co_return std::nullopt;
}

} // namespace lumerant
