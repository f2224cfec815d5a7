#include "library/LibraryStore.h"

#include <algorithm>
#include <utility>

#include <QPointer>

#include <QCoroTask>

#include "base/Background.h"
#include "library/HistoryPreparation.h"
#include "library/PersistenceLibraryDocuments.h"

namespace lumerant {

namespace {

// Freeing a list of tens of thousands of records takes longer than a frame, so the last reference
// to a replaced list is dropped on a background thread.
template <typename T>
void releaseInBackground(QList<T> list)
{
    if (list.isEmpty())
        return;
    auto holder = std::make_shared<QList<T>>(std::move(list));
    backgroundPool(BackgroundPriority::Utility).start([holder] { holder->clear(); });
}

// Runs `process` on a background thread as the only owner of `items`, so that neither the work nor
// the freeing of the input happens on the GUI thread.
template <typename T, typename Process>
auto processInBackground(QList<T> items, Process process) -> QCoro::Task<std::invoke_result_t<Process &, QList<T>>>
{
    auto holder = std::make_shared<QList<T>>(std::move(items));
    auto work = [holder, process]() mutable { return process(std::exchange(*holder, QList<T>{})); };
    co_return co_await runInBackground(work);
}

struct PreparedHistory
{
    QList<HistoryRecord> records;
    bool needsSave = false;
};

} // namespace

LibraryStore::LibraryStore(Persistence persistence, QObject *parent)
    : LibraryStore(std::make_unique<PersistenceLibraryDocuments>(std::move(persistence)), parent)
{
}

LibraryStore::LibraryStore(std::unique_ptr<LibraryDocuments> documents, QObject *parent)
    : QObject(parent), m_documents(std::move(documents))
{
}

LibraryStore::~LibraryStore()
{
    releaseInBackground(std::move(m_history.items));
}

QList<HistoryRecord> LibraryStore::shownHistory(QList<HistoryRecord> records)
{
    records.removeIf([](const HistoryRecord &record) { return record.recoveredFromOutput.value_or(false); });
    std::stable_sort(records.begin(), records.end(), HistoryRecord::newerFirst);
    return records;
}

void LibraryStore::dismissPersistenceError()
{
    setPersistenceError(std::nullopt);
}

QString LibraryStore::restoredOlderCopyTextKey(const QString &documentName)
{
    return documentName == Persistence::historyName() ? QStringLiteral("libraryRestoredHistory")
                                                      : QStringLiteral("libraryRestoredPresets");
}

void LibraryStore::dismissRestoredOlderCopies()
{
    if (m_restoredOlderCopies.isEmpty())
        return;
    m_restoredOlderCopies.clear();
    Q_EMIT restoredOlderCopiesChanged();
}

void LibraryStore::setPersistenceError(std::optional<QString> error)
{
    if (m_persistenceError == error)
        return;
    m_persistenceError = std::move(error);
    Q_EMIT persistenceErrorChanged();
}

template <>
LibraryStore::List<HistoryRecord> &LibraryStore::list<HistoryRecord>()
{
    return m_history;
}

template <>
LibraryStore::List<PromptPreset> &LibraryStore::list<PromptPreset>()
{
    return m_presets;
}

template <typename T>
void LibraryStore::publish(QList<T> items)
{
    QList<T> replaced = std::exchange(list<T>().items, std::move(items));
    if constexpr (std::is_same_v<T, HistoryRecord>)
        Q_EMIT historyChanged();
    else
        Q_EMIT presetsChanged();
    releaseInBackground(std::move(replaced));
}

template <typename T>
void LibraryStore::noteRestoredOlderCopy(const LibraryDocumentLoad<T> &loaded)
{
    const QString name = std::is_same_v<T, HistoryRecord> ? Persistence::historyName() : Persistence::presetsName();
    if (!loaded.restoredOlderCopy || m_restoredOlderCopies.contains(name))
        return;
    m_restoredOlderCopies.append(name);
    Q_EMIT restoredOlderCopiesChanged();
}

template <>
LibraryStore::Writes<HistoryRecord> &LibraryStore::writes<HistoryRecord>()
{
    return m_historyWrites;
}

template <>
LibraryStore::Writes<PromptPreset> &LibraryStore::writes<PromptPreset>()
{
    return m_presetWrites;
}

void LibraryStore::Pending::begin()
{
    if (m_count++ == 0) {
        m_done = std::make_shared<QPromise<void>>();
        m_done->start();
    }
}

void LibraryStore::Pending::end()
{
    if (--m_count == 0)
        std::exchange(m_done, nullptr)->finish();
}

QFuture<void> LibraryStore::Pending::done() const
{
    return m_done ? m_done->future() : QFuture<void>();
}

template <typename T>
QCoro::Task<> LibraryStore::settled(bool changesToo)
{
    QPointer<LibraryStore> self(this);
    while (self) {
        const Writes<T> &state = self->writes<T>();
        QFuture<void> done;
        if (state.writes.any())
            done = state.writes.done();
        else if (changesToo && state.changes.any())
            done = state.changes.done();
        else
            break;
        co_await done;
    }
}

// Waits until the start-up maintenance is done and no write of the list (and, unless a change is
// itself loading, no change) is under way, so that a read gives the document with every change
// the store has reported as saved.
template <typename T>
QCoro::Task<> LibraryStore::documentReady(bool changesToo)
{
    QPointer<LibraryStore> self(this);
    QFuture<void> maintenance = m_maintenanceDone;
    co_await maintenance;
    if (self)
        co_await self->settled<T>(changesToo);
}

template <typename T>
QCoro::Task<LibraryDocumentLoad<T>> LibraryStore::loadDocument(bool afterChanges)
{
    QPointer<LibraryStore> self(this);
    co_await documentReady<T>(afterChanges);
    if (!self)
        co_return LibraryDocumentLoad<T>{};
    const auto startLoad = [this] {
        if constexpr (std::is_same_v<T, HistoryRecord>)
            return m_documents->loadHistory();
        else
            return m_documents->loadPresets();
    };
    QCoro::Task<LibraryDocumentLoad<T>> load = startLoad();
    LibraryDocumentLoad<T> loaded = co_await load;
    if (self)
        self->noteRestoredOlderCopy(loaded);
    if constexpr (std::is_same_v<T, HistoryRecord>) {
        if (loaded.items) {
            QList<HistoryRecord> decoded = std::exchange(*loaded.items, {});
            QCoro::Task<QList<HistoryRecord>> shown =
                processInBackground(std::move(decoded), &LibraryStore::shownHistory);
            loaded.items = co_await shown;
        }
    }
    co_return loaded;
}

template <typename T>
QCoro::Task<PersistenceWriteResult> LibraryStore::writeDocument(QList<T> items, qint64 revision)
{
    const quint64 queueRevision = quint64(std::max<qint64>(revision, 1));
    if constexpr (std::is_same_v<T, HistoryRecord>)
        return m_documents->writeHistory(std::move(items), queueRevision);
    else
        return m_documents->writePresets(std::move(items), queueRevision);
}

// A rollback restores whether the list holds the whole document too: a list that did not may come
// back only together with its unsaved changes, never as a list that may be written as it is.
template <typename T>
void LibraryStore::settle(qint64 revision, const PersistenceWriteResult &result, const List<T> &rollbackTo)
{
    if (m_contentMutationRevision != revision)
        return;
    if (result.isSuccess()) {
        setPersistenceError(std::nullopt);
        return;
    }
    List<T> &state = list<T>();
    state.writable = rollbackTo.writable;
    state.unsavedChanges = rollbackTo.unsavedChanges;
    publish<T>(rollbackTo.items);
    setPersistenceError(result.failureMessage());
}

template <typename T>
bool LibraryStore::adopt(const LibraryDocumentLoad<T> &loaded)
{
    List<T> &state = list<T>();
    QList<T> items = loaded.writable ? loaded.items.value_or(QList<T>{}) : QList<T>{};
    for (const UnsavedChange<T> &unsaved : std::as_const(state.unsavedChanges)) {
        if (loaded.writable)
            writes<T>().rollbackByRevision[unsaved.revision] = items;
        unsaved.change(items);
    }
    const bool replayed = loaded.writable && !state.unsavedChanges.isEmpty();
    state.writable = loaded.writable;
    if (loaded.writable)
        state.unsavedChanges.clear();
    publish<T>(std::move(items));
    return replayed;
}

template <typename T>
QCoro::Task<bool> LibraryStore::mutate(Change<T> change)
{
    QPointer<LibraryStore> self(this);
    writes<T>().changes.begin();
    QCoro::Task<bool> changed = applyAndWrite<T>(std::move(change));
    const bool saved = co_await changed;
    if (self)
        self->writes<T>().changes.end();
    co_return saved;
}

template <typename T>
QCoro::Task<bool> LibraryStore::applyAndWrite(Change<T> change)
{
    const qint64 revision = ++m_contentMutationRevision;
    List<T> &state = list<T>();
    List<T> previous = state;
    QList<T> changed = state.items;
    change(changed);
    publish<T>(std::move(changed));
    if (!state.writable) {
        state.unsavedChanges.append({revision, std::move(change)});
        releaseInBackground(std::move(previous.items));
        QCoro::Task<bool> write = writeAfterLoading<T>(revision);
        co_return co_await write;
    }
    QCoro::Task<bool> write = writeShown<T>(revision, std::move(previous));
    co_return co_await write;
}

template <typename T>
QCoro::Task<bool> LibraryStore::writeShown(qint64 revision, List<T> rollbackTo)
{
    QPointer<LibraryStore> self(this);
    writes<T>().writes.begin();
    QCoro::Task<PersistenceWriteResult> write = writeDocument<T>(list<T>().items, revision);
    const PersistenceWriteResult result = co_await write;
    if (self) {
        self->settle<T>(revision, result, rollbackTo);
        self->writes<T>().writes.end();
    }
    releaseInBackground(std::move(rollbackTo.items));
    co_return result.isSuccess();
}

// The list shown does not hold the whole document, so it must not be written as it is: the
// document is loaded first and the changes made meanwhile are replayed on top of it.
template <typename T>
QCoro::Task<bool> LibraryStore::writeAfterLoading(qint64 revision)
{
    QPointer<LibraryStore> self(this);
    // Other changes waiting like this one are replayed along with it, so only writes are waited for.
    QCoro::Task<LibraryDocumentLoad<T>> load = loadDocument<T>(false);
    const LibraryDocumentLoad<T> loaded = co_await load;
    if (!self)
        co_return false;
    if (!list<T>().writable) {
        if (!loaded.writable) {
            // The document exists but cannot be used. The change stays visible and unsaved.
            if (m_contentMutationRevision == revision)
                setPersistenceError(loaded.failureMessage);
            co_return false;
        }
        adopt<T>(loaded);
    }
    // A failed write takes back this change alone: the list as it was just before the change was
    // replayed, earlier changes included, since their writes may well have landed. Without that
    // record, the document as loaded here; and when another load made the list whole meanwhile
    // and this one could not read the document, the list shown is the only whole one there is.
    List<T> rollbackTo = list<T>();
    if (auto before = writes<T>().rollbackByRevision.extract(revision))
        rollbackTo = List<T>{std::move(before.mapped()), true, {}};
    else if (loaded.writable)
        rollbackTo = List<T>{loaded.items.value_or(QList<T>{}), true, {}};
    QCoro::Task<bool> write = writeShown<T>(revision, std::move(rollbackTo));
    co_return co_await write;
}

QCoro::Task<> LibraryStore::loadPersistedContent()
{
    QPointer<LibraryStore> self(this);
    const QUuid loadID = QUuid::createUuid();
    m_activePersistedLoadID = loadID;
    const qint64 revision = m_contentMutationRevision;

    QCoro::Task<LibraryDocumentLoad<HistoryRecord>> historyLoad = loadDocument<HistoryRecord>();
    const LibraryDocumentLoad<HistoryRecord> history = co_await historyLoad;
    if (!self)
        co_return;
    QCoro::Task<LibraryDocumentLoad<PromptPreset>> presetsLoad = loadDocument<PromptPreset>();
    const LibraryDocumentLoad<PromptPreset> presets = co_await presetsLoad;
    if (!self || m_activePersistedLoadID != loadID || m_contentMutationRevision != revision)
        co_return;

    // Changes made while a document could not be used were never written; now that it loaded they
    // are replayed on top of it and written.
    const bool historyReplayed = adopt(history);
    const bool presetsReplayed = adopt(presets);
    if (!historyReplayed && !presetsReplayed)
        co_return;
    // One revision for both writes, so that neither overtakes the other's rollback and message.
    const qint64 replayRevision = ++m_contentMutationRevision;
    if (historyReplayed) {
        List<HistoryRecord> onDisk{history.items.value_or(QList<HistoryRecord>{}), true, {}};
        QCoro::connect(writeShown<HistoryRecord>(replayRevision, std::move(onDisk)), this, [](bool) {});
    }
    if (presetsReplayed) {
        List<PromptPreset> onDisk{presets.items.value_or(QList<PromptPreset>{}), true, {}};
        QCoro::connect(writeShown<PromptPreset>(replayRevision, std::move(onDisk)), this, [](bool) {});
    }
}

QCoro::Task<> LibraryStore::reloadHistory()
{
    QPointer<LibraryStore> self(this);
    const qint64 revision = ++m_contentMutationRevision;

    co_await documentReady<HistoryRecord>(true);
    if (!self || m_contentMutationRevision != revision)
        co_return;
    QCoro::Task<LibraryDocumentLoad<HistoryRecord>> load = m_documents->loadHistory();
    LibraryDocumentLoad<HistoryRecord> loaded = co_await load;
    if (!self)
        co_return;
    noteRestoredOlderCopy(loaded);
    if (!loaded.items || m_contentMutationRevision != revision)
        co_return;

    const auto prepare = [](QList<HistoryRecord> decoded) {
        PreparedHistory prepared{HistoryPreparation::prepareHistory(shownHistory(decoded)), false};
        prepared.needsSave = prepared.records != decoded;
        return prepared;
    };
    QList<HistoryRecord> decoded = std::exchange(*loaded.items, {});
    QCoro::Task<PreparedHistory> preparation = processInBackground(std::move(decoded), prepare);
    PreparedHistory prepared = co_await preparation;
    if (!self || m_contentMutationRevision != revision)
        co_return;

    List<HistoryRecord> previous = m_history;
    const bool replayed = adopt(LibraryDocumentLoad<HistoryRecord>{std::move(prepared.records), true, {}});
    if (!prepared.needsSave && !replayed) {
        releaseInBackground(std::move(previous.items));
        co_return;
    }
    QCoro::Task<bool> write = writeShown<HistoryRecord>(revision, std::move(previous));
    co_await write;
}

QCoro::Task<> LibraryStore::performStartupMaintenance(StartupMaintenanceLocations locations)
{
    QPointer<LibraryStore> self(this);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_maintenanceDone = done->future();
    const bool loadedBefore = m_activePersistedLoadID.has_value();
    // Lists shown now may have been read before the merge: from here on a change is written only on
    // top of a fresh load, and loads wait for the merge. A write already under way ends first.
    do {
        m_history.writable = false;
        m_presets.writable = false;
        co_await settled<HistoryRecord>(false);
        if (!self)
            co_return;
        co_await settled<PromptPreset>(false);
        if (!self)
            co_return;
    } while (m_historyWrites.writes.any() || m_presetWrites.writes.any());
    m_history.writable = false;
    m_presets.writable = false;

    const bool libraryChanged = co_await StartupMaintenance::performStartupMaintenance(std::move(locations));
    done->finish();
    if (!self || !libraryChanged || !loadedBefore)
        co_return;
    co_await self->loadPersistedContent();
}

QCoro::Task<bool> LibraryStore::addHistory(HistoryRecord record)
{
    Change<HistoryRecord> change = [record](QList<HistoryRecord> &records) {
        if (record.batchID) {
            const auto same = std::find_if(records.begin(), records.end(), [&record](const HistoryRecord &existing) {
                return existing.batchID == record.batchID;
            });
            if (same != records.end()) {
                *same = record;
                std::stable_sort(records.begin(), records.end(), HistoryRecord::newerFirst);
                return;
            }
        }
        records.prepend(record);
    };
    return mutate<HistoryRecord>(std::move(change));
}

QCoro::Task<bool> LibraryStore::deleteHistory(QUuid id)
{
    Change<HistoryRecord> change = [id](QList<HistoryRecord> &records) {
        records.removeIf([id](const HistoryRecord &record) { return record.id == id; });
    };
    return mutate<HistoryRecord>(std::move(change));
}

QCoro::Task<bool> LibraryStore::clearHistory()
{
    Change<HistoryRecord> change = [](QList<HistoryRecord> &records) { records.clear(); };
    return mutate<HistoryRecord>(std::move(change));
}

QCoro::Task<bool> LibraryStore::savePreset(PromptPreset preset)
{
    Change<PromptPreset> change = [preset](QList<PromptPreset> &presets) {
        const auto same = std::find_if(presets.begin(), presets.end(),
                                       [&preset](const PromptPreset &existing) { return existing.id == preset.id; });
        if (same != presets.end())
            *same = preset;
        else
            presets.prepend(preset);
    };
    return mutate<PromptPreset>(std::move(change));
}

QCoro::Task<bool> LibraryStore::deletePreset(QUuid id)
{
    Change<PromptPreset> change = [id](QList<PromptPreset> &presets) {
        presets.removeIf([id](const PromptPreset &preset) { return preset.id == id; });
    };
    return mutate<PromptPreset>(std::move(change));
}

} // namespace lumerant
