#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoroTask>

#include "library/LibraryDocuments.h"
#include "library/Persistence.h"
#include "library/StartupMaintenance.h"
#include "model/HistoryRecord.h"
#include "model/PromptPreset.h"

namespace lumerant {

// The user's library: the local history of finished runs (newest first) and the prompt presets,
// kept as "history.json" and "presets.json". Lives on the GUI thread for the whole process.
//
// Every change shows at once and then writes the whole list through the documents' write queue;
// when the write fails the change is rolled back and `persistenceError` holds the message. One
// revision counter, bumped by every change and reload, decides which asynchronous result may still
// touch the lists: results overtaken by a newer change or reload are dropped, and only the newest
// load may apply. Loads, preparation and writes run in the background; the GUI thread only swaps
// finished lists.
//
// A list is written over its document only while it holds the whole document (it loaded, or there
// is no document). While the document exists but could not be used, or before it ever loaded, a
// change stays visible and is written only once the document loads, on top of its content, so a
// user's history is never replaced by a near-empty list.
class LibraryStore final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qsizetype historyCount READ historyCount NOTIFY historyChanged)
    Q_PROPERTY(qsizetype presetCount READ presetCount NOTIFY presetsChanged)
    Q_PROPERTY(bool hasPersistenceError READ hasPersistenceError NOTIFY persistenceErrorChanged)
    Q_PROPERTY(QString persistenceError READ persistenceErrorText NOTIFY persistenceErrorChanged)
    Q_PROPERTY(QStringList restoredOlderCopies READ restoredOlderCopies NOTIFY restoredOlderCopiesChanged)

public:
    explicit LibraryStore(Persistence persistence, QObject *parent = nullptr);
    explicit LibraryStore(std::unique_ptr<LibraryDocuments> documents, QObject *parent = nullptr);
    ~LibraryStore() override;
    LibraryStore(const LibraryStore &) = delete;
    LibraryStore &operator=(const LibraryStore &) = delete;

    const QList<HistoryRecord> &history() const { return m_history.items; }
    const QList<PromptPreset> &presets() const { return m_presets.items; }
    qsizetype historyCount() const { return m_history.items.size(); }
    qsizetype presetCount() const { return m_presets.items.size(); }

    const std::optional<QString> &persistenceError() const { return m_persistenceError; }
    bool hasPersistenceError() const { return m_persistenceError.has_value(); }
    QString persistenceErrorText() const { return m_persistenceError.value_or(QString()); }
    // The alert was dismissed.
    Q_INVOKABLE void dismissPersistenceError();

    // The documents ("history.json", "presets.json") that could not be used when they loaded, so
    // that their older backup copies are shown; the unusable files were kept aside. The user is told
    // until the notice is dismissed.
    const QStringList &restoredOlderCopies() const { return m_restoredOlderCopies; }
    // The key of the interface text that tells the user about one of them.
    Q_INVOKABLE static QString restoredOlderCopyTextKey(const QString &documentName);
    Q_INVOKABLE void dismissRestoredOlderCopies();

    // Replaces both lists with the documents' content unless a newer load, a change or a reload
    // began meanwhile. A document that cannot be loaded gives an empty list; nothing is shown.
    QCoro::Task<> loadPersistedContent();
    // Loads and prepares the history again (output files of old records, missing formats) and
    // rewrites "history.json" only when the prepared list differs from the file.
    QCoro::Task<> reloadHistory();
    // Runs the start-up maintenance (the merge of the legacy data folder and the sweeps). Until it
    // has finished no document is loaded, and so none is written, since a list is only written once
    // it has loaded: lists read before the merge could otherwise be written over the merged
    // records. Lists loaded before are loaded again when the merge changed them. Call it before
    // the first loadPersistedContent().
    QCoro::Task<> performStartupMaintenance(StartupMaintenanceLocations locations);

    // Each yields true when its write landed or was overtaken by a newer write of the same list,
    // false when it failed (whether or not the rollback still applied).
    // Replaces the first record of the same batch (and sorts), otherwise inserts at the front.
    QCoro::Task<bool> addHistory(HistoryRecord record);
    QCoro::Task<bool> deleteHistory(QUuid id);
    QCoro::Task<bool> clearHistory();
    // Replaces the preset with the same id in place, otherwise inserts at the front.
    QCoro::Task<bool> savePreset(PromptPreset preset);
    QCoro::Task<bool> deletePreset(QUuid id);

    // Newest first, records recovered from output folders left out. Stable for equal dates.
    static QList<HistoryRecord> shownHistory(QList<HistoryRecord> records);

Q_SIGNALS:
    void historyChanged();
    void presetsChanged();
    void persistenceErrorChanged();
    void restoredOlderCopiesChanged();

private:
    template <typename T>
    using Change = std::function<void(QList<T> &)>;

    template <typename T>
    struct UnsavedChange
    {
        qint64 revision = 0;
        Change<T> change;
    };

    template <typename T>
    struct List
    {
        QList<T> items;
        // `items` are the whole document (or there is none), so writing them loses nothing.
        bool writable = false;
        // Changes shown while the list was not writable, to be replayed onto the document.
        QList<UnsavedChange<T>> unsavedChanges;
    };

    // A number of operations under way, with a future that finishes when the last one ends.
    class Pending
    {
    public:
        void begin();
        void end();
        bool any() const { return m_count > 0; }
        QFuture<void> done() const;

    private:
        qsizetype m_count = 0;
        std::shared_ptr<QPromise<void>> m_done;
    };

    template <typename T>
    struct Writes
    {
        // A load waits until these are done, so that it never reads a document that lacks a change
        // the store is about to report as saved: the writes under way, and the changes under way,
        // including those still waiting to load the document before they write.
        Pending writes;
        Pending changes;
        // For each replayed change still to be written: the list as it was just before that change,
        // so that a failed write takes back that change alone.
        std::map<qint64, QList<T>> rollbackByRevision;
    };

    template <typename T>
    List<T> &list();
    template <typename T>
    void publish(QList<T> items);
    template <typename T>
    Writes<T> &writes();
    template <typename T>
    QCoro::Task<> settled(bool changesToo);
    template <typename T>
    QCoro::Task<> documentReady(bool changesToo);
    template <typename T>
    QCoro::Task<LibraryDocumentLoad<T>> loadDocument(bool afterChanges = true);
    template <typename T>
    QCoro::Task<PersistenceWriteResult> writeDocument(QList<T> items, qint64 revision);
    template <typename T>
    QCoro::Task<bool> mutate(Change<T> change);
    template <typename T>
    QCoro::Task<bool> applyAndWrite(Change<T> change);
    template <typename T>
    QCoro::Task<bool> writeAfterLoading(qint64 revision);
    template <typename T>
    QCoro::Task<bool> writeShown(qint64 revision, List<T> rollbackTo);
    template <typename T>
    bool adopt(const LibraryDocumentLoad<T> &loaded);
    template <typename T>
    void settle(qint64 revision, const PersistenceWriteResult &result, const List<T> &rollbackTo);

    void setPersistenceError(std::optional<QString> error);
    template <typename T>
    void noteRestoredOlderCopy(const LibraryDocumentLoad<T> &loaded);

    std::unique_ptr<LibraryDocuments> m_documents;
    List<HistoryRecord> m_history;
    List<PromptPreset> m_presets;
    Writes<HistoryRecord> m_historyWrites;
    Writes<PromptPreset> m_presetWrites;
    std::optional<QString> m_persistenceError;
    QStringList m_restoredOlderCopies;
    qint64 m_contentMutationRevision = 0;
    std::optional<QUuid> m_activePersistedLoadID;
    // Finished when the start-up maintenance is done; loads wait for it.
    QFuture<void> m_maintenanceDone;
};

} // namespace lumerant
