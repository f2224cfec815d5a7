#pragma once

#include <memory>
#include <optional>

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "engine/StagedAnswers.h"
#include "library/PersistenceWriteResult.h"
#include "model/BatchSnapshot.h"

namespace lumerant {

class BatchViewModel;
class Persistence;

// A queued document write whose result several tasks may await.
using PersistenceWrite = QFuture<PersistenceWriteResult>;

// The saved snapshot document and the name it was read under.
struct SavedSnapshot
{
    BatchSnapshot snapshot;
    QString name;
};

// The passes of one engine that put its workflow's staged answers in their files whatever the
// window does, and the rule for when an answer's record may go: only once no snapshot document, on
// disk or on its way there, leaves its job unfinished, so that no restore can send the job again.
// A member of its engine, confined to the GUI thread like it; its tasks re-check the engine after
// every wait.
class StagedAnswerPasses
{
    friend class BatchViewModelTestAccess;

public:
    explicit StagedAnswerPasses(BatchViewModel &engine);
    ~StagedAnswerPasses();
    StagedAnswerPasses(const StagedAnswerPasses &) = delete;
    StagedAnswerPasses &operator=(const StagedAnswerPasses &) = delete;

    // Puts every staged answer of the workflow that no run holds in its file, when its folder is
    // there; a pass asked for while one runs follows it.
    void commitWaitingAnswers();
    // Ends when the passes under way have (at once when none runs).
    QFuture<void> passesDone() const;
    // Some answer waits for its folder, and is tried again now and then.
    bool answersWait() const;

    // Before the engine first writes its snapshot or restores it: the launch's look at the
    // document it replaces, at once if the background read has not come back.
    void ensureLaunchRead();
    // Has a pass read it in the background unless that is done; passesDone() ends after it.
    void startLaunchRead();
    // What a launch finds of the last session: the saved snapshot, the jobs the older layout's
    // snapshot leaves unfinished when it is this workflow's, and the staged answers of the saved
    // jobs that an earlier version left without a record, now given one. Blocking.
    struct LaunchRead
    {
        std::optional<SavedSnapshot> saved;
        std::optional<StagedAnswers::UnfinishedJobs> legacyUnfinished;
    };
    static LaunchRead readAtLaunch(const QString &dataFolder, const Persistence &persistence, LumerantWorkflow workflow);
    const std::optional<SavedSnapshot> &savedSnapshot() const { return m_savedSnapshot; }
    // From here on the snapshot document is the engine's own.
    void dropSavedSnapshot() { m_savedSnapshot.reset(); }

    // The staged answer of a job about to be sent: its record, or a record given to a copy an
    // earlier version staged. `unknown` when "PendingResults" cannot be looked into: the job may
    // have an answer there and must not be sent.
    struct LeftOver
    {
        std::optional<StagedAnswer> answer;
        bool unknown = false;
    };
    QCoro::Task<LeftOver> leftOverAnswer(ImageJob job);
    // Holds a job until "PendingResults" can be looked into again, and tells once where.
    void holdUntilReadable(const QUuid &jobID);

    // The record of a committed answer stays until no snapshot document, on disk or on its way
    // there, the older layout's included, leaves its job unfinished, and that of a refused one
    // until none leaves it anything but failed: only then can no restore send it again by itself.
    void keepUntilDocumentsLetGo(const StagedAnswer &answer);
    void forgetSettledAnswers();
    // A write of the workflow's own snapshot; once one is written, the older layout's goes.
    void trackSnapshotWrite(const PersistenceWrite &write, quint64 revision, StagedAnswers::UnfinishedJobs unfinished);
    // What a snapshot write's answer tells about the document on disk; once per write.
    void noteSnapshotWrite(quint64 revision, const PersistenceWriteResult &result);

    // What records read back are checked against: this engine's part here, the documents' part
    // (blocking) added by withRecordedFolders().
    RecordTrust recordTrust() const;
    static RecordTrust withRecordedFolders(RecordTrust trust, const Persistence &persistence);
    // Tells once of answers whose records were set aside.
    void tellSetAside(const QList<RecordFault> &faults);

private:
    struct PassOutcome
    {
        StagedAnswer answer;
        // Committed by this pass (not before).
        bool committedNow = false;
        // Why it is not in its file, when it is not.
        std::optional<CommitFault> fault{};
    };

    // A snapshot write on its way: of the older layout's document or the own one, and the jobs it
    // leaves unfinished (none: it removes the document).
    struct SnapshotWrite
    {
        bool legacy = false;
        std::optional<StagedAnswers::UnfinishedJobs> unfinished;
    };
    void applyLaunchRead(LaunchRead read);
    void track(const PersistenceWrite &write, quint64 revision, SnapshotWrite written);
    void removeLegacySnapshot();
    QCoro::Task<> runStagedPasses();
    QCoro::Task<> stagedPass();
    QCoro::Task<> retryWaitingAnswers(CancelToken cancel);
    // In steps, so that a thousand outcomes keep the window's frames.
    QCoro::Task<> takePassOutcomes(QList<PassOutcome> outcomes);
    void tellAboutAnswers(const QList<PassOutcome> &outcomes);
    // Tells once that "PendingResults" cannot be read or written; once it can, lets the jobs held
    // for it go and takes the words back.
    void noteUsable(bool usable);
    void keepRetrying(bool retry);
    bool documentsLetGo(const StagedAnswer &answer) const;
    QCoro::Task<> awaitSnapshotWrite(PersistenceWrite write, quint64 revision);
    // Writes the launch's snapshot back as the passes completed it, while it is still the document
    // on disk (no write of the window has replaced it).
    void writeBackSavedSnapshot();

    BatchViewModel &m_engine;
    // Whether the launch has looked at the saved snapshot, the snapshot as it is on disk while no
    // write of this engine replaced it, the jobs the snapshot on disk (none: not known) and each
    // write on its way there leave unfinished, committed and refused answers whose records wait for
    // those documents, the answers a pass holds, and the passes themselves.
    bool m_launchReadDone = false;
    std::optional<SavedSnapshot> m_savedSnapshot;
    std::optional<StagedAnswers::UnfinishedJobs> m_unfinishedOnDisk;
    // The same of the older layout's snapshot while it is on disk and this workflow's.
    std::optional<StagedAnswers::UnfinishedJobs> m_unfinishedInLegacy;
    QHash<quint64, SnapshotWrite> m_unfinishedInWrites;
    QHash<QUuid, StagedAnswer> m_settlingAnswers;
    QSet<QUuid> m_answersInPass;
    std::shared_ptr<QPromise<void>> m_stagedPass;
    bool m_stagedPassAgain = false;
    // Jobs held while "PendingResults" cannot be looked into, and whether it is told.
    QSet<QUuid> m_heldUnreadable;
    bool m_toldUnusable = false;
    // Waiting answers the user was told about, and the retry while some wait.
    QSet<QUuid> m_toldWaiting;
    CancelToken m_answerRetry;
    // The last look of a job about to be sent for its staged answer.
    QFuture<void> m_lastLookup = QtFuture::makeReadyFuture();
    // What a pass waits for between two steps besides a frame: nothing, but a test holds it there
    // as long as the user takes to act.
    QFuture<void> m_betweenSteps = QtFuture::makeReadyFuture();
    // What a pass waits for once it has listed the folder: nothing, but a test holds it there while
    // a run takes a job the listing found.
    QFuture<void> m_listed = QtFuture::makeReadyFuture();
};

} // namespace lumerant
