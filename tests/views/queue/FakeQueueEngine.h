#pragma once

#include <functional>

#include <QStringList>

#include "views/queue/QueueEngine.h"

namespace lumerant::test {

// An engine whose state tests set directly; every operation is logged as one line, and the run
// rules of the real engine are not modelled, so a call during a run shows in the log.
class FakeQueueEngine : public QueueEngine
{
public:
    QStringList images() const override { return m_images; }
    QList<ImageJob> jobs() const override { return m_jobs; }
    QList<QueueRootInput> queueRoots() const override { return m_roots; }
    std::optional<QString> selectedSourcePath() const override { return m_selectedSourcePath; }
    int perImage() const override { return 4; }
    bool isRunning() const override { return m_running; }
    bool isFreeMode() const override { return m_freeMode; }
    bool hasUsableInput() const override { return !m_images.isEmpty(); }
    int standbyCount() const override { return m_standby; }

    void selectSource(const QUrl &fileUrl) override { log("select " + fileUrl.toLocalFile()); }
    void removeSources(const QSet<QString> &paths) override { log("remove " + sorted(paths)); }
    void removeRoot(const QUrl &root) override { log("removeRoot " + root.toLocalFile()); }
    void regenerateSources(const QSet<QString> &paths, std::optional<int> countOverride) override
    {
        if (m_onRegenerate)
            m_onRegenerate();
        log("regenerate " + sorted(paths) + (countOverride ? " with count" : ""));
    }
    void chooseItems() override { log("choose"); }
    int loadItems(const QList<QUrl> &urls) override
    {
        log(QStringLiteral("load %1").arg(urls.size()));
        return m_inputsTaken;
    }
    void rebuildSources(bool showEmptyAlert) override { log(showEmptyAlert ? "rebuild alerting" : "rebuild"); }
    void clearBatch() override { log("clear"); }

    QStringList m_images;
    QList<ImageJob> m_jobs;
    QList<QueueRootInput> m_roots;
    int m_standby = 0;
    std::optional<QString> m_selectedSourcePath;
    bool m_running = false;
    bool m_freeMode = false;
    int m_inputsTaken = 1;
    QStringList m_calls;
    // Runs as a regeneration reaches the engine, before it is logged.
    std::function<void()> m_onRegenerate;

private:
    void log(const QString &call) { m_calls.append(call); }
    static QString sorted(const QSet<QString> &paths)
    {
        QStringList list(paths.begin(), paths.end());
        list.sort();
        return list.join(',');
    }
};

} // namespace lumerant::test
