#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoroTask>

#include "library/LibraryDocuments.h"
#include "library/Persistence.h"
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
    Q_INVOKABLE void dismissRestoredOlderCopies();

    // Replaces both lists with the documents' content unless a newer load, a change or a reload
    // began meanwhile. A document that cannot be loaded gives an empty list; nothing is shown.
    QCoro::Task<> loadPersistedContent();
    // Loads and prepares the history again (output files of old records, missing formats) and
    // rewrites "history.json" only when the prepared list differs from the file.
    QCoro::Task<> reloadHistory();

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
    struct List
    {
        QList<T> items;
        // `items` are the whole document (or there is none), so writing them loses nothing.
        bool writable = false;
        // Changes shown while the list was not writable, to be replayed onto the document.
        QList<Change<T>> unsavedChanges;
    };

    template <typename T>
    List<T> &list();
    template <typename T>
    void publish(QList<T> items);
    template <typename T>
    QCoro::Task<LibraryDocumentLoad<T>> loadDocument();
    template <typename T>
    QCoro::Task<PersistenceWriteResult> writeDocument(QList<T> items, qint64 revision);
    template <typename T>
    QCoro::Task<bool> mutate(Change<T> change);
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
    std::optional<QString> m_persistenceError;
    QStringList m_restoredOlderCopies;
    qint64 m_contentMutationRevision = 0;
    std::optional<QUuid> m_activePersistedLoadID;
};

} // namespace lumerant
