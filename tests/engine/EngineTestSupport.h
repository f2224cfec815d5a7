#pragma once

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "base/Preferences.h"
#include "base/VirtualClock.h"
#include "engine/AccountStatusRefresher.h"
#include "engine/BatchViewModel.h"
#include "engine/EngineDesktop.h"
#include "engine/LocalSignOut.h"
#include "library/LibraryStore.h"
#include "library/Persistence.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "service/LumerantServiceSession.h"
#include "support/TestImages.h"

namespace lumerant {

// Reaches the engine's private state where a test must set up what only a run or a restore makes.
class BatchViewModelTestAccess
{
public:
    static void setJobs(BatchViewModel &engine, QList<ImageJob> jobs) { engine.setJobs(std::move(jobs)); }
    static void setRunning(BatchViewModel &engine, std::optional<QUuid> runID)
    {
        engine.m_activeRunID = runID;
        engine.setIsRunning(runID.has_value());
    }
    static void setFolder(BatchViewModel &engine, const QUrl &folder) { engine.setFolder(folder); }
    static void setPreview(BatchViewModel &engine, std::optional<QUuid> batch) { engine.setCurrentPreviewBatchID(batch); }
    static GenerationMode controlledMode(const BatchViewModel &engine) { return engine.m_controlledMode; }
    static void setLastStartedPrompt(BatchViewModel &engine, const QString &prompt) { engine.m_lastStartedPrompt = prompt; }
};

namespace test {

// The user's panels, scripted: each call takes the next prepared answer (none = cancelled).
class ScriptedDesktop final : public EngineDesktop
{
public:
    std::optional<QList<QUrl>> chooseSourceItems() override { return take(sourceAnswers); }
    std::optional<QList<QUrl>> chooseReferenceImages() override { return take(referenceAnswers); }
    std::optional<QUrl> chooseOutputFolder(const QUrl &startFolder, const QString &buttonText) override
    {
        outputPanelStarts.append(startFolder);
        outputPanelButtons.append(buttonText);
        if (outputAnswers.isEmpty())
            return std::nullopt;
        return outputAnswers.takeFirst();
    }
    void openFolder(const QUrl &folder) override { openedFolders.append(folder); }

    QList<std::optional<QList<QUrl>>> sourceAnswers;
    QList<std::optional<QList<QUrl>>> referenceAnswers;
    QList<std::optional<QUrl>> outputAnswers;
    QList<QUrl> outputPanelStarts;
    QStringList outputPanelButtons;
    QList<QUrl> openedFolders;

private:
    static std::optional<QList<QUrl>> take(QList<std::optional<QList<QUrl>>> &answers)
    {
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

class RecordingSignOut final : public LocalSignOut
{
public:
    void signOutLocally() override { ++calls; }
    int calls = 0;
};

class RecordingAccountStatus final : public AccountStatusRefresher
{
public:
    QCoro::Task<> refreshAccountStatus() override
    {
        ++calls;
        co_return;
    }
    int calls = 0;
};

// Everything an engine needs, private to one test: a data folder, preferences, virtual time, the
// admission gate and scripted panels.
class EngineFixture : public ::testing::Test
{
protected:
    EngineFixture()
        : m_preferences(QStringLiteral("engine-test"), m_root.path() + QStringLiteral("/config"))
        , m_gate(m_clock)
        , m_concurrency(m_preferences, m_gate)
        , m_library(Persistence(dataPath()))
    {
        QDir().mkpath(dataPath());
        QDir().mkpath(outputPath());
        QDir().mkpath(sourcesPath());
    }

    ~EngineFixture() override
    {
        // Writes still queued finish before the folder goes.
        QTest::qWait(0);
    }

    QString dataPath() const { return m_root.path() + QStringLiteral("/data"); }
    QString outputPath() const { return m_root.path() + QStringLiteral("/output"); }
    QString sourcesPath() const { return m_root.path() + QStringLiteral("/sources"); }
    QString stagingPath() const { return dataPath() + QStringLiteral("/PendingResults"); }

    BatchEngineServices services()
    {
        BatchEngineServices services;
        services.clock = &m_clock;
        services.preferences = &m_preferences;
        services.session = &m_session;
        services.concurrency = &m_concurrency;
        services.gate = &m_gate;
        services.desktop = &m_desktop;
        services.signOut = &m_signOut;
        services.accountStatus = &m_accountStatus;
        services.stagingBase = dataPath();
        return services;
    }

    std::unique_ptr<BatchViewModel> makeEngine(LumerantWorkflow workflow)
    {
        return std::make_unique<BatchViewModel>(m_library, workflow, Persistence(dataPath()), services());
    }

    // A small real image file; returns its URL.
    QUrl image(const QString &relativePath, const char *format = "png") const
    {
        const QString path = sourcesPath() + u'/' + relativePath;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(writeFile(path, encodedImage(QSize(16, 16), format)));
        return QUrl::fromLocalFile(path);
    }

    // Gives the engine a confirmed output folder through the panel, as the user would.
    void chooseOutput(BatchViewModel &engine, const QString &path)
    {
        m_desktop.outputAnswers.append(QUrl::fromLocalFile(path));
        ASSERT_TRUE(engine.requestOutputLocation());
    }

    static bool waitFor(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, 10'000);
    }

    static bool waitForScan(BatchViewModel &engine)
    {
        return waitFor([&engine] { return !engine.isScanning(); });
    }

    static PersistenceWriteResult awaitWrite(const PersistenceWrite &write)
    {
        EXPECT_TRUE(waitFor([write] { return write.isFinished(); }));
        return write.result();
    }

    bool documentExists(const QString &name) const { return QFile::exists(dataPath() + u'/' + name); }

    QTemporaryDir m_root;
    VirtualClock m_clock;
    Preferences m_preferences;
    LumerantServiceSession m_session;
    GenerationRequestCoordinator m_gate;
    GenerationConcurrencySettings m_concurrency;
    LibraryStore m_library;
    ScriptedDesktop m_desktop;
    RecordingSignOut m_signOut;
    RecordingAccountStatus m_accountStatus;
};

inline ImageJob makeJob(const QString &sourcePath, JobStatus status = JobStatus::waiting)
{
    ImageJob job;
    job.sourcePath = sourcePath;
    job.status = status;
    return job;
}

} // namespace test
} // namespace lumerant
