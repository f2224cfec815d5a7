#include "engine/StagedAnswers.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "library/AtomicFile.h"
#include "library/Persistence.h"
#include "model/ImageResourceValidator.h"

namespace lumerant {

namespace {

constexpr qint64 maximumAnswerBytes = 25'000'000;
// A record holds one job: a few kilobytes, however long its prompt.
constexpr qint64 maximumRecordBytes = 1'000'000;
const QString recordSuffix = QStringLiteral(".json");

QString jobName(const QUuid &jobID)
{
    return jobID.toString(QUuid::WithoutBraces).toUpper();
}

QString extensionOf(const ImageJob &job)
{
    return job.outputFormat == ImageOutputFormat::png ? QStringLiteral("png") : QStringLiteral("jpg");
}

std::optional<StagedAnswer> readRecord(const QString &path, const QUuid &jobID)
{
    const auto bytes = AtomicFile::readRegularFile(path, maximumRecordBytes);
    if (!bytes)
        return std::nullopt;
    auto decoded = decodeJson<StagedAnswer>(bytes.value());
    // A record is only ever about the job it is named after.
    if (!decoded || decoded.value().job.id != jobID)
        return std::nullopt;
    return std::move(decoded).value();
}

// The deepest folder that holds all of `folders`; empty when they share only the root.
QString commonFolder(const QStringList &folders)
{
    QString common = folders.value(0);
    for (const QString &folder : folders) {
        while (!common.isEmpty() && folder != common && !folder.startsWith(common + u'/')) {
            const QString parent = QFileInfo(common).path();
            common = parent == common ? QString() : parent;
        }
    }
    return common;
}

void appendNew(QStringList &list, const QString &item)
{
    if (!list.contains(item))
        list.append(item);
}

} // namespace

void StagedAnswersNotice::addSaved(const QStringList &files)
{
    saved += static_cast<int>(files.size());
    for (const QString &file : files)
        appendNew(savedFolders, QFileInfo(file).path());
    const QString common = commonFolder(savedFolders);
    savedFolder = common.isEmpty() ? savedFolders.value(0) : common;
}

void StagedAnswersNotice::setWaiting(const QStringList &outputFolders, const QString &place)
{
    waiting = static_cast<int>(outputFolders.size());
    waitingFolder = outputFolders.value(0);
    waitingPlace = outputFolders.isEmpty() ? QString() : place;
    waitingFolders.clear();
    for (const QString &folder : outputFolders)
        appendNew(waitingFolders, folder);
}

void StagedAnswer::complete(ImageJob &done) const
{
    done.status = JobStatus::completed;
    done.outputPath = committedPath;
    done.attempts = job.attempts;
    done.error.reset();
}

StagedAnswer StagedAnswer::readJson(JsonReader &reader)
{
    StagedAnswer answer;
    answer.job = reader.required<ImageJob>("job");
    answer.workflow = reader.required<LumerantWorkflow>("workflow");
    answer.outputFolder = reader.required<QString>("outputFolder");
    answer.committedPath = reader.optional<QString>("committedPath");
    return answer;
}

void StagedAnswer::writeJson(JsonWriter &writer) const
{
    writer.required("job", job);
    writer.required("workflow", workflow);
    writer.required("outputFolder", outputFolder);
    writer.optional("committedPath", committedPath);
}

namespace StagedAnswers {

QSet<QUuid> unfinishedJobs(const QList<ImageJob> &jobs)
{
    QSet<QUuid> unfinished;
    for (const ImageJob &job : jobs) {
        if (job.status != JobStatus::completed)
            unfinished.insert(job.id);
    }
    return unfinished;
}

QString folder(const QString &dataFolder)
{
    return dataFolder + u'/' + Persistence::pendingResultsName();
}

QString answerPath(const QString &dataFolder, const ImageJob &job)
{
    return folder(dataFolder) + u'/' + jobName(job.id) + u'.' + extensionOf(job);
}

QString recordPath(const QString &dataFolder, const QUuid &jobID)
{
    return folder(dataFolder) + u'/' + jobName(jobID) + recordSuffix;
}

bool hasAnswer(const QString &dataFolder, const ImageJob &job)
{
    const QFileInfo info(answerPath(dataFolder, job));
    return !info.isSymLink() && info.isFile();
}

Result<void, OutputCommitError> stage(const QString &dataFolder, const StagedAnswer &answer, const QByteArray &data)
{
    if (data.isEmpty())
        return OutputCommitError{AppError::invalidResponse(), 0};
    const Result<ImageSource, AppError> source = ImageResourceValidator::source(data, maximumAnswerBytes);
    if (!source)
        return OutputCommitError{source.error(), 0};
    if (!QDir().mkpath(folder(dataFolder)))
        return OutputCommitError{std::nullopt, errno ? errno : EACCES};
    if (const auto written = writeRecord(dataFolder, answer); !written)
        return OutputCommitError{std::nullopt, written.error().code};
    if (const auto written = AtomicFile::replace(answerPath(dataFolder, answer.job), data); !written)
        return OutputCommitError{std::nullopt, written.error().code};
    return {};
}

Result<void, FileSystemError> writeRecord(const QString &dataFolder, const StagedAnswer &answer)
{
    return AtomicFile::replace(recordPath(dataFolder, answer.job.id), encodeJson(answer));
}

QList<StagedAnswer> records(const QString &dataFolder, LumerantWorkflow workflow)
{
    QList<StagedAnswer> found;
    const QFileInfo place(folder(dataFolder));
    if (place.isSymLink() || !place.isDir())
        return found;
    const QStringList names = QDir(place.filePath()).entryList({u'*' + recordSuffix}, QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        const std::optional<QUuid> id = JsonForms::parseUuid(QStringView(name).chopped(recordSuffix.size()));
        if (!id)
            continue;
        std::optional<StagedAnswer> answer = readRecord(place.filePath() + u'/' + name, *id);
        if (answer && answer->workflow == workflow)
            found.append(std::move(*answer));
    }
    return found;
}

std::optional<StagedAnswer> record(const QString &dataFolder, const QUuid &jobID)
{
    const QFileInfo place(folder(dataFolder));
    if (place.isSymLink())
        return std::nullopt;
    return readRecord(recordPath(dataFolder, jobID), jobID);
}

StagedAnswer markCommitted(const QString &dataFolder, StagedAnswer answer, const QString &path)
{
    answer.committedPath = path;
    answer.job.outputPath = path;
    // Without a record of the commit the copy stays: the next try then finds the same bytes at
    // the name and counts the answer as there.
    if (writeRecord(dataFolder, answer))
        QFile::remove(answerPath(dataFolder, answer.job));
    return answer;
}

void forget(const QString &dataFolder, const StagedAnswer &answer)
{
    if (hasAnswer(dataFolder, answer.job))
        return;
    QFile::remove(recordPath(dataFolder, answer.job.id));
}

} // namespace StagedAnswers

} // namespace lumerant
