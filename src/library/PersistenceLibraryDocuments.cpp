#include "library/PersistenceLibraryDocuments.h"

#include "base/Background.h"

namespace lumerant {

namespace {

template <typename T>
LibraryDocumentLoad<T> load(const Persistence &persistence, const QString &name)
{
    PersistenceLoadReport report;
    auto loaded = persistence.loadThrowing<QList<T>>(name, &report);
    if (loaded)
        return {std::move(loaded).value(), true, {}, report.restoredFromTwin};
    // The load falls back to the twin and moves an undecodable document aside, so a document that
    // is still there now is one that exists and could not be used: it must not be written over.
    const bool nothingToLose = Persistence::persistedFileKind(persistence.filePath(name)).kind
                               == PersistedFileKind::Kind::missing;
    return {std::nullopt, nothingToLose, loaded.error().localizedDescription()};
}

// Free coroutines: they hold copies, never the documents object, which may be gone when they end.
template <typename T>
QCoro::Task<LibraryDocumentLoad<T>> loadInBackground(Persistence persistence, QString name)
{
    auto work = [persistence, name] { return load<T>(persistence, name); };
    co_return co_await runInBackground(work);
}

} // namespace

PersistenceLibraryDocuments::PersistenceLibraryDocuments(Persistence persistence)
    : m_persistence(persistence), m_writer(std::move(persistence))
{
}

QCoro::Task<LibraryDocumentLoad<HistoryRecord>> PersistenceLibraryDocuments::loadHistory()
{
    return loadInBackground<HistoryRecord>(m_persistence, Persistence::historyName());
}

QCoro::Task<LibraryDocumentLoad<PromptPreset>> PersistenceLibraryDocuments::loadPresets()
{
    return loadInBackground<PromptPreset>(m_persistence, Persistence::presetsName());
}

QCoro::Task<PersistenceWriteResult> PersistenceLibraryDocuments::writeHistory(QList<HistoryRecord> records,
                                                                             quint64 revision)
{
    return m_writer.enqueue(std::move(records), Persistence::historyName(), revision);
}

QCoro::Task<PersistenceWriteResult> PersistenceLibraryDocuments::writePresets(QList<PromptPreset> presets,
                                                                             quint64 revision)
{
    return m_writer.enqueue(std::move(presets), Persistence::presetsName(), revision);
}

} // namespace lumerant
