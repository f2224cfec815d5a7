#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include "base/PropertyChangeNotifier.h"
#include "model/AppError.h"
#include "model/RemoteHistoryRecord.h"

namespace lumerant {

class Localizer;
class RemoteHistoryService;

// The server-history block of the history page: the backend's own records, refreshed when the page
// comes on screen, and results saved back into the recovery folder one at a time or all in order.
// Downloads keep no state of their own; a failure of any kind shows as the block's error until the
// next refresh. Tasks run to their end even when the page has gone.
class ServerHistory final : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history page")
    Q_PROPERTY(QVariantList records READ recordsForView NOTIFY recordsChanged)
    Q_PROPERTY(bool hasRecords READ hasRecords NOTIFY hasRecordsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(Display display READ display NOTIFY displayChanged)
    Q_PROPERTY(QString refreshSymbol READ refreshSymbol NOTIFY refreshSymbolChanged)

public:
    using ZoneSource = std::function<QTimeZone()>;

    // What the block shows under its header.
    enum class Display { Loading, Error, Empty, Records };
    Q_ENUM(Display)

    ServerHistory(std::shared_ptr<RemoteHistoryService> service, const Localizer &localizer, QObject *parent = nullptr);

    void setZoneSource(ZoneSource source) { m_zoneSource = std::move(source); }

    const QList<RemoteHistoryRecord> &records() const { return m_records; }
    QVariantList recordsForView() const;
    bool hasRecords() const { return !m_records.isEmpty(); }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    Display display() const;
    QString refreshSymbol() const;

    // The backend's time stamp in the interface language's medium date and short time, or the text
    // itself when it is no internet date-time without fractional seconds.
    QString remoteDateLabel(const QString &createdAt) const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void downloadAll();
    Q_INVOKABLE void download(const QString &resultId, const QString &historyId);

Q_SIGNALS:
    void recordsChanged();
    void hasRecordsChanged();
    void loadingChanged();
    void errorTextChanged();
    void displayChanged();
    void refreshSymbolChanged();
    // A download task ran to its end (whether or not it failed).
    void downloadFinished();

private:
    // What a result's Download names: its file, with its place where another result of the record
    // has a file of the same name, or `title`, the name shown for a result without a file.
    QString downloadSubject(const RemoteHistoryRecord &record, qsizetype place, const QString &title) const;
    // What a result without a file name is called: by its place among the record's `count`
    // results, so that two of one record read apart.
    QString unnamedTitle(qsizetype place, qsizetype count) const;
    void fail(const AppError &error);
    static QCoro::Task<> runRefresh(QPointer<ServerHistory> self, std::shared_ptr<RemoteHistoryService> service);
    static QCoro::Task<> runDownloads(QPointer<ServerHistory> self, std::shared_ptr<RemoteHistoryService> service,
                                      QList<RemoteHistoryRecord> records);
    // The first failure, if any.
    static QCoro::Task<std::optional<AppError>> downloadInOrder(std::shared_ptr<RemoteHistoryService> service,
                                                                QList<RemoteHistoryRecord> records);

    std::shared_ptr<RemoteHistoryService> m_service;
    const Localizer &m_localizer;
    ZoneSource m_zoneSource;
    QList<RemoteHistoryRecord> m_records;
    bool m_loading = false;
    std::optional<QString> m_error;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
