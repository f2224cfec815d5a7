#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoroTask>

#include "base/Json.h"
#include "base/Result.h"
#include "library/OutputFileCoordinator.h"
#include "library/PersistenceError.h"
#include "model/ImageJob.h"
#include "model/GenerationOptions.h"
#include "model/GenerationSettingsSnapshot.h"

namespace lumerant {

// A paid answer in "PendingResults" with everything it needs to reach its file on its own: no
// engine, snapshot or window has to remember it. Its record is written before the answer; only a
// copy an earlier version staged lies there without one, until the launch that finds it in the
// saved snapshot gives it one. The record stays until no snapshot document, on disk or on its way
// there, can send its job again.
struct StagedAnswer
{
    // The job as it was sent: its reserved name in `outputPath`, its settings and date folder
    // fixed, and `attempts` counting the paid send.
    ImageJob job;
    LumerantWorkflow workflow = LumerantWorkflow::promptOnly;
    // The output folder the name was reserved in; empty while none was chosen.
    QString outputFolder;
    // The answer's file, once its bytes are there; the staged copy is gone by then.
    std::optional<QString> committedPath;
    // The staged bytes are the file's, checked, cut and encoded; false while they are the image as
    // the backend sent it, or bytes of a form nobody recorded (converting a converted answer
    // changes nothing). Records of earlier versions, which staged converted answers only, say
    // nothing and read as true.
    bool converted = true;
    // The image was refused after it was paid for: its bytes are kept aside (receivedPath()), and
    // its job fails, never to be sent by itself again. The record stays until the documents say so.
    bool refused = false;

    // Marks `job` done by this committed answer: its file, and the sends that bought it.
    void complete(ImageJob &job) const;

    static StagedAnswer readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
};

// Why a record read back is not believed.
enum class RecordFault {
    // It cannot be read, names another job, or is past what this app ever writes.
    damaged,
    // Its folder is none the user chose, or its file name is not of the app's own form there.
    foreignPlace,
    // The file it names as committed does not hold its answer.
    foreignFile,
};

// The app's own form of an answer's file below an output folder: the folder its job's kind gives
// and a numbered name with the job's prefix there, nothing hidden on the way.
struct AnswerName
{
    QString base;
    QString folder;
    QString prefix;
    QString extension;

    // The folder lies below the base with no hidden or empty component on the way.
    bool hasSoundFolder() const;
    bool holds(const QString &path) const;
};

// What records are checked against: the folders the user chose (the engine's own and those its
// documents recorded), and the naming rules, given the window's settings and date folder for a job
// that carries none.
struct RecordTrust
{
    QStringList chosenFolders;
    GenerationSettingsSnapshot windowSettings;
    QString todayFolder;
    AnswerName (*nameBelow)(const ImageJob &job, const GenerationSettingsSnapshot &settings, const QString &base,
                            const QString &todayFolder) = nullptr;
};

// How a job's file is made of the image received: its settings at the send.
struct AnswerShape
{
    AspectRatioOption ratio = AspectRatioOption::original;
    ImageOutputFormat format = ImageOutputFormat::jpeg;
    ImageOutputQuality quality = ImageOutputQuality::medium;

    static AnswerShape of(const ImageJob &job, const GenerationSettingsSnapshot &settings)
    {
        return {settings.ratio, job.outputFormat.value_or(ImageOutputFormat::jpeg), settings.quality};
    }
};

// Why a staged answer did not reach its file.
enum class CommitFault {
    // Its output folder cannot take it now: it waits there for the folder.
    folder,
    // Its bytes could not be read back or their converted form not written: the data disk's
    // fault; the answer is as it was, and is tried again.
    unreadable,
    // The image itself was refused (no image, cut short, over the decode budget): the record says
    // so and the bytes are kept aside (refuse()).
    refused,
};

// Whether a job's answer is staged, as far as "PendingResults" can be looked into.
enum class Presence {
    none,
    staged,
    // The folder (or the answer's place in it) cannot be looked into: an answer may be there.
    unknown,
};

// What the window tells once about paid answers of an earlier session: how many a launch (or a
// folder that came back) put in their files and where, and how many still wait for their folder.
struct StagedAnswersNotice
{
    int saved = 0;
    // The folder to show in the file manager: the deepest that holds every saved answer, or the
    // first answer's when they share only the root.
    QString savedFolder;
    int waiting = 0;
    // The output folder the first waiting answer needs, and where they wait meanwhile.
    QString waitingFolder;
    QString waitingPlace;
    // Each folder the saved answers went to, and each output folder the waiting ones need (empty
    // for none chosen yet), in the order they came.
    QStringList savedFolders;
    QStringList waitingFolders;

    // Answers whose records could not be believed: kept where they wait, their records set aside
    // beside them, and why (the one reason they share, else `damaged`).
    int setAside = 0;
    RecordFault setAsideFault = RecordFault::damaged;
    QString setAsidePlace{};

    // Counts the answers saved as `files` and names their folders.
    void addSaved(const QStringList &files);
    // The waiting answers are now those needing `outputFolders`, one entry each.
    void setWaiting(const QStringList &outputFolders, const QString &place);
    // "PendingResults" when it cannot be read or written, and the jobs that may have answers there
    // are held.
    QString unusablePlace{};

    // Nothing left to tell.
    bool isEmpty() const { return saved == 0 && waiting == 0 && setAside == 0 && unusablePlace.isEmpty(); }

    bool operator==(const StagedAnswersNotice &) const = default;
};

// The file work of staged answers, free of engine state so that it runs on background threads.
// `dataFolder` is the folder that holds "PendingResults".
namespace StagedAnswers {

// The jobs a snapshot leaves unfinished, any not completed, with their states: a restore may send
// them again (a failed one when the user retries it).
using UnfinishedJobs = QHash<QUuid, JobStatus>;
UnfinishedJobs unfinishedJobs(const QList<ImageJob> &jobs);

QString folder(const QString &dataFolder);
QString answerPath(const QString &dataFolder, const ImageJob &job);
QString recordPath(const QString &dataFolder, const QUuid &jobID);
// Nothing in "PendingResults" is reached through a link: every operation below refuses (reads
// nothing, writes nothing, removes nothing) when the folder itself is one, and none follows a link
// in its place of a file.
bool hasAnswer(const QString &dataFolder, const ImageJob &job);
Presence presence(const QString &dataFolder, const ImageJob &job);
// "PendingResults" can be listed and written, or is not there yet (it is made on the first answer).
bool isUsable(const QString &dataFolder);
// Where the bytes of an answer whose image was refused are kept; a later refusal of the job (the
// user retried it) keeps its bytes beside the first's, numbered from 2.
QString receivedPath(const QString &dataFolder, const ImageJob &job, int refusal = 1);
// Bytes of a refused answer of the job lie in "PendingResults".
bool hasRefusedBytes(const QString &dataFolder, const QUuid &jobID);

// Writes the record, then the answer's bytes after it, each flushed; nothing decodes them first.
Result<void, OutputCommitError> stage(const QString &dataFolder, const StagedAnswer &answer, const QByteArray &data);
// stage() off the GUI thread, so that a run keeps the window responsive, on the pool of paid bytes
// alone: never queued behind the document writes, the passes' commits or any decode.
QCoro::Task<Result<void, OutputCommitError>> stageInBackground(QString dataFolder, StagedAnswer answer, QByteArray data);
// Converts an answer staged as received into its file's form in place (the record says so after
// the bytes are replaced) and returns the converted bytes; an image the conversion refuses is
// refuse()d. Blocking: a large answer takes a second.
Result<QByteArray, CommitFault> convert(const QString &dataFolder, StagedAnswer &answer, const AnswerShape &shape);
// Marks the answer refused in its record, and only then moves its bytes aside, so that a kill in
// between leaves a record that fails the job, never one that sends it. `refused`, or `unreadable`
// when the record could not say so.
CommitFault refuse(const QString &dataFolder, StagedAnswer &answer);
Result<void, FileSystemError> writeRecord(const QString &dataFolder, const StagedAnswer &answer);
// The staged answer passes the check of its kind once more (a received answer's limits, or a
// converted one's): its bytes are outside input.
bool answerIsSound(const QString &dataFolder, const StagedAnswer &answer);

// The believed records of one workflow, and the faults of those set aside: a record of ours (any
// ".json" entry but those set aside before) that cannot be read, names another job or fails
// recordFault() is moved to its quarantine name beside its answer, which stays as it is.
struct CheckedRecords
{
    QList<StagedAnswer> believed;
    QList<RecordFault> setAside;
};
// The records of jobs in `held` are the runs' that hold those jobs, and are left out.
CheckedRecords checkedRecords(const QString &dataFolder, LumerantWorkflow workflow, const RecordTrust &trust,
                              const QSet<QUuid> &held = {});
// Why a record may not be believed: past the limits of a saved job, a folder the user did not
// choose (or the data folder), a name not of the app's own form below a folder the user chose, a
// committed file that does not hold its answer, or staged bytes that fail the answer check. A
// record without a folder waits for one and is checked once it has it.
std::optional<RecordFault> recordFault(const QString &dataFolder, const StagedAnswer &answer, const RecordTrust &trust);
// The record of one job as it is on disk, unchecked; none when it is no plain file of ours or
// names another job.
std::optional<StagedAnswer> record(const QString &dataFolder, const QUuid &jobID);
// Moves the job's record to its quarantine name, its answer staying; whether this call moved it.
bool setAside(const QString &dataFolder, const QUuid &jobID);
// Records where the answer's bytes are now, and only then lets the staged copy go.
StagedAnswer markCommitted(const QString &dataFolder, StagedAnswer answer, const QString &path);
// Removes the record of an answer whose bytes reached their file or were refused, once its copy is
// gone; a record that differs from `answer` when read again stays.
void forget(const QString &dataFolder, const StagedAnswer &answer);
// Removes the record of a job whose answer was never staged (a kill between the record and its
// answer), read again first: a record with an answer, a commit or a refusal stays.
void forgetUnanswered(const QString &dataFolder, const QUuid &jobID);
// The copy a kill left beside the record of its commit goes once the named file holds its bytes.
void dropCommittedCopy(const QString &dataFolder, const StagedAnswer &answer);

} // namespace StagedAnswers

} // namespace lumerant
