#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "model/ImageJob.h"
#include "views/queue/QueueProjection.h"

namespace lumerant {

// What the queue views read of the generation engine and the operations they call. The engine
// ignores removals, regeneration, new inputs and clearing while it runs.
class QueueEngine : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QStringList images() const = 0;
    virtual QList<ImageJob> jobs() const = 0;
    // The input roots, sorted by path, each with its images in image order.
    virtual QList<QueueRootInput> queueRoots() const = 0;
    virtual std::optional<QString> selectedSourcePath() const = 0;
    virtual int perImage() const = 0;
    virtual bool isRunning() const = 0;
    virtual bool isFreeMode() const = 0;
    virtual bool hasUsableInput() const = 0;
    virtual int standbyCount() const = 0;

    virtual void selectSource(const QUrl &fileUrl) = 0;
    virtual void removeSources(const QSet<QString> &paths) = 0;
    virtual void removeRoot(const QUrl &root) = 0;
    virtual void regenerateSources(const QSet<QString> &paths, std::optional<int> countOverride) = 0;
    virtual void chooseItems() = 0;
    // How many inputs the engine took from the URLs (0 during a run or when none was usable).
    virtual int loadItems(const QList<QUrl> &urls) = 0;
    virtual void rebuildSources(bool showEmptyAlert) = 0;
    virtual void clearBatch() = 0;

Q_SIGNALS:
    // Any published value may have changed (flags, counts, the selected source).
    void changed();
    // The images or the input roots changed.
    void inputsChanged();
    // A new job list was published.
    void jobsChanged();
};

} // namespace lumerant
