/*
 * Adapts a BatchViewModel to the QueueEngine interface. Its signals are forwarded as the queue's
 * change signals, its URLs leave as local file paths, and its 64-bit counts are narrowed to int.
 * Most calls pass straight through. queueRoots groups the images under their roots, and loadItems
 * works out how much a load took by comparing counts taken before and after it.
 */
#include "views/queue/BatchQueueEngine.h"

#include <QHash>

#include "engine/BatchViewModel.h"

namespace lumerant {

BatchQueueEngine::BatchQueueEngine(BatchViewModel &engine, QObject *parent)
    : QueueEngine(parent)
    , m_engine(engine)
{
    connect(&engine, &BatchViewModel::changed, this, &QueueEngine::changed);
    connect(&engine, &BatchViewModel::jobsChanged, this, &QueueEngine::jobsChanged);
    // Any of the three input signals (images, source folders, explicit images) is forwarded as the
    // same inputsChanged.
    connect(&engine, &BatchViewModel::imagesChanged, this, &QueueEngine::inputsChanged);
    connect(&engine, &BatchViewModel::sourceFoldersChanged, this, &QueueEngine::inputsChanged);
    connect(&engine, &BatchViewModel::explicitImagesChanged, this, &QueueEngine::inputsChanged);
}

QStringList BatchQueueEngine::images() const
{
    QStringList paths;
    // The list is sized to the engine's image count before the paths are added.
    paths.reserve(m_engine.images().size());
    for (const QUrl &image : m_engine.images())
        paths.append(image.toLocalFile());
    return paths;
}

QList<ImageJob> BatchQueueEngine::jobs() const { return m_engine.jobs(); }

// The engine's images(in:) for every root: each image is assigned to its root once, instead of
// filtering all images once per root.
QList<QueueRootInput> BatchQueueEngine::queueRoots() const
{
    QList<QueueRootInput> roots;
    QHash<QString, qsizetype> rootIndex;
    for (const QUrl &root : m_engine.queueRoots()) {
        // The slot is recorded before the append, so it names the new entry; a root listed twice
        // keeps the later slot in the hash, and the earlier entry gets no images.
        rootIndex.insert(root.toLocalFile(), roots.size());
        roots.append({root.toLocalFile(), {}});
    }
    for (const QUrl &image : m_engine.images()) {
        // An image whose owning root is not among the queue roots is left out of every group.
        const auto index = rootIndex.constFind(m_engine.owningRoot(image).toLocalFile());
        if (index != rootIndex.constEnd())
            roots[*index].images.append(image.toLocalFile());
    }
    return roots;
}

std::optional<QString> BatchQueueEngine::selectedSourcePath() const { return m_engine.selectedSourcePath(); }
int BatchQueueEngine::perImage() const { return int(m_engine.perImage()); }
bool BatchQueueEngine::isRunning() const { return m_engine.isRunning(); }
bool BatchQueueEngine::isFreeMode() const { return m_engine.isFreeMode(); }
bool BatchQueueEngine::hasUsableInput() const { return m_engine.hasUsableInput(); }
int BatchQueueEngine::standbyCount() const { return int(m_engine.standbyCount()); }

void BatchQueueEngine::selectSource(const QUrl &fileUrl) { m_engine.selectSource(fileUrl); }
void BatchQueueEngine::removeSources(const QSet<QString> &paths) { m_engine.removeSources(paths); }
void BatchQueueEngine::removeRoot(const QUrl &root) { m_engine.removeRoot(root); }
void BatchQueueEngine::chooseItems() { m_engine.chooseItems(); }
void BatchQueueEngine::rebuildSources(bool showEmptyAlert) { m_engine.rebuildSources(showEmptyAlert); }
void BatchQueueEngine::clearBatch() { m_engine.clearBatch(); }

void BatchQueueEngine::regenerateSources(const QSet<QString> &paths, std::optional<int> countOverride)
{
    // An int override widens to qint64, and no override stays empty.
    m_engine.regenerateSources(paths, countOverride ? std::optional<qint64>(*countOverride) : std::nullopt);
}

// The engine answers nothing: what it took shows in its folders, single images and exclusions
// (an excluded image dropped again is taken back).
int BatchQueueEngine::loadItems(const QList<QUrl> &urls)
{
    // For example, 2 folders, 3 singles and 4 exclusions before a load, then 3, 5 and 3 after it,
    // give 1 + 2 + 1 = 4; a shrinking exclusion list counts as taken back.
    const qsizetype folders = m_engine.sourceFolders().size();
    const qsizetype singles = m_engine.explicitImages().size();
    const qsizetype excluded = m_engine.excludedPaths().size();
    m_engine.loadItems(urls);
    return int(m_engine.sourceFolders().size() - folders + m_engine.explicitImages().size() - singles + excluded
               - m_engine.excludedPaths().size());
}

} // namespace lumerant
