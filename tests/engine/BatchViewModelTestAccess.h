#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include "engine/BatchViewModel.h"

namespace lumerant {

// Reaches the engine's private state where a test must set up what only a run, a failing job, a
// restore or the engine's own checks publish.
class BatchViewModelTestAccess
{
public:
    static void setJobs(BatchViewModel &engine, QList<ImageJob> jobs) { engine.setJobs(std::move(jobs)); }
    static AnswerShape answerShape(const BatchViewModel &engine, const ImageJob &job)
    {
        return AnswerShape::of(job, engine.settings(job));
    }
    static void setRunning(BatchViewModel &engine, std::optional<QUuid> runID)
    {
        engine.m_activeRunID = runID;
        engine.setIsRunning(runID.has_value());
    }
    static void setAlert(BatchViewModel &engine, std::optional<QString> key, std::optional<QString> text)
    {
        engine.setAlert(std::move(key), std::move(text));
    }
    static void setNotice(BatchViewModel &engine, std::optional<GenerationFailureNotice> notice)
    {
        engine.setFailureNotice(std::move(notice));
    }
    static void setStagedAnswersNotice(BatchViewModel &engine, std::optional<StagedAnswersNotice> notice)
    {
        engine.setStagedAnswersNotice(std::move(notice));
    }
    static void setFolder(BatchViewModel &engine, const QUrl &folder) { engine.setFolder(folder); }
    static void setPreview(BatchViewModel &engine, std::optional<QUuid> batch) { engine.setCurrentPreviewBatchID(batch); }
    static const BatchEngineServices &services(const BatchViewModel &engine) { return engine.m_services; }
    static GenerationMode controlledMode(const BatchViewModel &engine) { return engine.m_controlledMode; }
    static void setLastStartedPrompt(BatchViewModel &engine, const QString &prompt) { engine.m_lastStartedPrompt = prompt; }
    static QSet<QUuid> admitted(const BatchViewModel &engine)
    {
        return QSet<QUuid>(engine.m_claims.keyBegin(), engine.m_claims.keyEnd());
    }
    static bool passesDone(const BatchViewModel &engine) { return engine.m_passes.passesDone().isFinished(); }
    // Stands for a pass that has taken the job's staged answer and not yet finished, until
    // endHeldPass().
    static void holdAsPass(BatchViewModel &engine, const QUuid &jobID)
    {
        engine.m_passes.m_answersInPass.insert(jobID);
        engine.m_passes.m_stagedPass = std::make_shared<QPromise<void>>();
        engine.m_passes.m_stagedPass->start();
    }
    // Holds every pass once it has listed the folder, before it takes what it found, until `resume` finishes.
    static void holdPassesOnceListed(BatchViewModel &engine, QFuture<void> resume) { engine.m_passes.m_listed = resume; }
    // Holds every pass between its steps until `resume` finishes.
    static void holdPassesBetweenSteps(BatchViewModel &engine, QFuture<void> resume) { engine.m_passes.m_betweenSteps = resume; }
    // The launch's snapshot as the passes hold it, until a write of the window replaces it.
    static std::optional<BatchSnapshot> savedSnapshot(const BatchViewModel &engine)
    {
        const std::optional<SavedSnapshot> &saved = engine.m_passes.savedSnapshot();
        return saved ? std::optional(saved->snapshot) : std::nullopt;
    }
    static void endHeldPass(BatchViewModel &engine)
    {
        engine.m_passes.m_answersInPass.clear();
        std::exchange(engine.m_passes.m_stagedPass, nullptr)->finish();
    }
};

} // namespace lumerant
