#pragma once

#include <optional>

#include <QList>
#include <QString>

#include <QCoroTask>

#include "library/PersistenceWriteResult.h"
#include "model/HistoryRecord.h"
#include "model/PromptPreset.h"

namespace lumerant {

// What a load of one of the library's documents found.
template <typename T>
struct LibraryDocumentLoad
{
    // The document's records as stored; none when it could not be loaded (a missing one included).
    std::optional<QList<T>> items;
    // Whether a whole list may be written over the document without losing anything: it loaded,
    // or there is no document at all. False when a document exists that could not be used.
    bool writable = false;
    // Why the load failed; empty after a successful load.
    QString failureMessage;
    // The document could not be used and its older backup copy was loaded instead.
    bool restoredOlderCopy = false;
};

// Where LibraryStore keeps "history.json" and "presets.json": loads run in the background and
// writes go through one write queue, in revision order per document. The seam for tests that need
// slow or failing storage; the application uses PersistenceLibraryDocuments.
class LibraryDocuments
{
public:
    virtual ~LibraryDocuments() = default;

    virtual QCoro::Task<LibraryDocumentLoad<HistoryRecord>> loadHistory() = 0;
    virtual QCoro::Task<LibraryDocumentLoad<PromptPreset>> loadPresets() = 0;
    virtual QCoro::Task<PersistenceWriteResult> writeHistory(QList<HistoryRecord> records, quint64 revision) = 0;
    virtual QCoro::Task<PersistenceWriteResult> writePresets(QList<PromptPreset> presets, quint64 revision) = 0;

protected:
    LibraryDocuments() = default;
    LibraryDocuments(const LibraryDocuments &) = delete;
    LibraryDocuments &operator=(const LibraryDocuments &) = delete;
};

} // namespace lumerant
