#pragma once

#include "views/queue/QueueEngine.h"

namespace lumerant {

class BatchViewModel;

// The queue's view of a BatchViewModel, which must outlive it. Paths leave here as local file
// paths; the queue standardises them where it compares.
class BatchQueueEngine final : public QueueEngine
{
    Q_OBJECT

public:
    explicit BatchQueueEngine(BatchViewModel &engine, QObject *parent = nullptr);

    QStringList images() const override;
    QList<ImageJob> jobs() const override;
    QList<QueueRootInput> queueRoots() const override;
    std::optional<QString> selectedSourcePath() const override;
    int perImage() const override;
    bool isRunning() const override;
    bool isFreeMode() const override;
    bool hasUsableInput() const override;
    int standbyCount() const override;

    void selectSource(const QUrl &fileUrl) override;
    void removeSources(const QSet<QString> &paths) override;
    void removeRoot(const QUrl &root) override;
    void regenerateSources(const QSet<QString> &paths, std::optional<int> countOverride) override;
    void chooseItems() override;
    int loadItems(const QList<QUrl> &urls) override;
    void rebuildSources(bool showEmptyAlert) override;
    void clearBatch() override;

private:
    BatchViewModel &m_engine;
};

} // namespace lumerant
