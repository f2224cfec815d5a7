#pragma once

#include "library/LibraryDocuments.h"
#include "library/Persistence.h"
#include "library/PersistenceWriteQueue.h"

namespace lumerant {

// The library's documents in a data folder, written through a write queue of their own.
class PersistenceLibraryDocuments final : public LibraryDocuments
{
public:
    explicit PersistenceLibraryDocuments(Persistence persistence);

    QCoro::Task<LibraryDocumentLoad<HistoryRecord>> loadHistory() override;
    QCoro::Task<LibraryDocumentLoad<PromptPreset>> loadPresets() override;
    QCoro::Task<PersistenceWriteResult> writeHistory(QList<HistoryRecord> records, quint64 revision) override;
    QCoro::Task<PersistenceWriteResult> writePresets(QList<PromptPreset> presets, quint64 revision) override;

private:
    Persistence m_persistence;
    PersistenceWriteQueue m_writer;
};

} // namespace lumerant
