#pragma once

#include <memory>

#include <QFile>

#include "engine/EngineTestSupport.h"
#include "views/common/FakeDesktopActions.h"
#include "views/workspace/WorkspaceViewModel.h"

namespace lumerant::test {

// A real engine of one workflow in a private data folder, with its workspace over a logging
// desktop; file checks are the real ones.
class WorkspaceFixture : public EngineFixture
{
protected:
    void open(LumerantWorkflow workflow)
    {
        m_engine = makeEngine(workflow);
        reopenWorkspace();
    }

    // A new workspace over the same engine, as when its page is shown again.
    void reopenWorkspace()
    {
        m_workspace.reset();
        WorkspaceServices services{.preferences = m_preferences, .clock = m_clock};
        services.promptTaskTitle = [] { return QStringLiteral("AI-generated"); };
        m_workspace = std::make_unique<WorkspaceViewModel>(*m_engine, m_concurrency, m_desktopActions, services);
    }

    // Image files under the sources folder, loaded as the engine's inputs.
    QList<QUrl> loadImages(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls.append(image(name));
        m_engine->loadItems(urls);
        EXPECT_TRUE(waitForScan(*m_engine));
        return urls;
    }

    // A completed job of `source` whose output is `outputPath`.
    static ImageJob result(const QString &source, qint64 outputIndex, const QString &outputPath,
                           JobStatus status = JobStatus::completed)
    {
        ImageJob job = makeJob(source, status);
        job.outputIndex = outputIndex;
        if (!outputPath.isEmpty())
            job.outputPath = outputPath;
        return job;
    }

    // A small real image in the output folder.
    QString output(const QString &name) const
    {
        const QString path = outputPath() + u'/' + name;
        EXPECT_TRUE(writeFile(path, encodedImage(QSize(8, 8), "png")));
        return path;
    }

    void setJobs(QList<ImageJob> jobs)
    {
        BatchViewModelTestAccess::setJobs(*m_engine, std::move(jobs));
    }

    void setRunning(bool running)
    {
        BatchViewModelTestAccess::setRunning(*m_engine, running ? std::optional(QUuid::createUuid()) : std::nullopt);
    }

    FakeDesktopActions m_desktopActions;
    std::unique_ptr<BatchViewModel> m_engine;
    std::unique_ptr<WorkspaceViewModel> m_workspace;
};

} // namespace lumerant::test
