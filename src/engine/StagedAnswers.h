#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "base/Json.h"
#include "base/Result.h"
#include "library/OutputFileCoordinator.h"
#include "library/PersistenceError.h"
#include "model/ImageJob.h"
#include "model/GenerationOptions.h"

namespace lumerant {

// A paid answer in "PendingResults" with everything it needs to reach its file on its own: no
// engine, snapshot or window has to remember it. Its record is written before the answer, so an
// answer never lies there without one, and it stays until no document can send its job again.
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

    // Marks `job` done by this committed answer: its file, and the sends that bought it.
    void complete(ImageJob &job) const;

    static StagedAnswer readJson(JsonReader &reader);
    void writeJson(JsonWriter &writer) const;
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

    // Counts the answers saved as `files` and names their folders.
    void addSaved(const QStringList &files);
    // The waiting answers are now those needing `outputFolders`, one entry each.
    void setWaiting(const QStringList &outputFolders, const QString &place);
    // Nothing left to tell.
    bool isEmpty() const { return saved == 0 && waiting == 0; }

    bool operator==(const StagedAnswersNotice &) const = default;
};

// The file work of staged answers, free of engine state so that it runs on background threads.
// `dataFolder` is the folder that holds "PendingResults".
namespace StagedAnswers {

// The jobs a snapshot leaves unfinished: any not completed, which a restore may send again.
QSet<QUuid> unfinishedJobs(const QList<ImageJob> &jobs);

QString folder(const QString &dataFolder);
QString answerPath(const QString &dataFolder, const ImageJob &job);
QString recordPath(const QString &dataFolder, const QUuid &jobID);
// A plain file of ours: a link placed there is never followed.
bool hasAnswer(const QString &dataFolder, const ImageJob &job);

// Checks the bytes, then writes the record and the answer after it.
Result<void, OutputCommitError> stage(const QString &dataFolder, const StagedAnswer &answer, const QByteArray &data);
Result<void, FileSystemError> writeRecord(const QString &dataFolder, const StagedAnswer &answer);
// The records of one workflow, or of one job; a record that is no plain file of ours, cannot be
// read or names another file is left alone.
QList<StagedAnswer> records(const QString &dataFolder, LumerantWorkflow workflow);
std::optional<StagedAnswer> record(const QString &dataFolder, const QUuid &jobID);
// Records where the answer's bytes are now, and only then lets the staged copy go.
StagedAnswer markCommitted(const QString &dataFolder, StagedAnswer answer, const QString &path);
// Removes the record of an answer whose bytes reached their file.
void forget(const QString &dataFolder, const StagedAnswer &answer);

} // namespace StagedAnswers

} // namespace lumerant
