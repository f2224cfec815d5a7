#include "engine/StagedAnswers.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/Background.h"
#include "library/AtomicFile.h"
#include "library/OutputLocationSafety.h"
#include "library/Persistence.h"
#include "model/BatchSnapshot.h"
#include "model/ImageResourceValidator.h"
#include "service/ImageAnswer.h"

namespace lumerant {

namespace {

// What the backend may send (as received), and what the conversion may make of it.
constexpr qint64 maximumAnswerBytes = ImageAnswer::maximumImageBytes;
qint64 maximumStagedBytes(const StagedAnswer &answer)
{
    return answer.converted ? ImageAnswer::maximumConvertedBytes() : maximumAnswerBytes;
}
// A record holds one job: a few kilobytes, however long its prompt.
constexpr qint64 maximumRecordBytes = 1'000'000;
const QString recordSuffix = QStringLiteral(".json");

QString jobName(const QUuid &jobID)
{
    return jobID.toString(QUuid::WithoutBraces).toUpper();
}

// "PendingResults" as a folder of its own, never a link to one elsewhere.
bool isOwnFolder(const QString &dataFolder)
{
    const QFileInfo place(StagedAnswers::folder(dataFolder));
    return !place.isSymLink() && place.isDir();
}

std::optional<AtomicFile::FileIdentity> identityOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return AtomicFile::FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

// The name of a record set aside earlier ("<job>.corrupt-<seconds>.json"), which is not read again.
bool isSetAside(const QString &name)
{
    return name.contains(QStringLiteral(".corrupt-"));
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

bool holdsNul(const QString &text)
{
    return text.contains(QChar(u'\0'));
}

bool isWithinLimits(const StagedAnswer &answer)
{
    const ImageJob &job = answer.job;
    const QString date = job.outputDateFolder.value_or(QStringLiteral("000000"));
    const bool sixDigits = date.size() == 6 && std::all_of(date.cbegin(), date.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const QString committed = answer.committedPath.value_or(QString());
    // No send is ever taken back below none.
    return job.attempts >= 0 && BatchSnapshot::isAcceptableJob(job, answer.workflow) && BatchSnapshot::isAcceptablePath(answer.outputFolder)
        && BatchSnapshot::isAcceptablePath(committed) && sixDigits && !holdsNul(job.sourcePath)
        && !holdsNul(job.outputPath.value_or(QString())) && !holdsNul(answer.outputFolder) && !holdsNul(committed);
}

bool isInDataFolder(const QString &path, const QString &dataFolder)
{
    const QString resolvedData = OutputLocationSafety::resolvedPath(dataFolder);
    for (const QString &form : {path, OutputLocationSafety::resolvedPath(path)}) {
        if (OutputLocationSafety::isContained(form, dataFolder) || OutputLocationSafety::isContained(form, resolvedData))
            return true;
    }
    return false;
}

// The data folder is never an output folder, however a document came to name it.
bool isChosen(const QString &outputFolder, const QString &dataFolder, const RecordTrust &trust)
{
    if (!QDir::isAbsolutePath(outputFolder) || isInDataFolder(outputFolder, dataFolder))
        return false;
    return std::any_of(trust.chosenFolders.cbegin(), trust.chosenFolders.cend(),
                       [&outputFolder](const QString &chosen) { return !chosen.isEmpty() && QDir::cleanPath(chosen) == QDir::cleanPath(outputFolder); });
}

// The answer's own names: below its folder or another the user chose (a run keeps the name it
// reserved when the folder changes meanwhile), as each folder is written and with its links
// resolved, which is where the names were claimed.
QList<AnswerName> namesOf(const StagedAnswer &answer, const QString &dataFolder, const RecordTrust &trust)
{
    if (!trust.nameBelow)
        return {};
    const GenerationSettingsSnapshot settings = answer.job.generationSettings.value_or(trust.windowSettings);
    QStringList bases;
    for (const QString &folder : QStringList{answer.outputFolder} + trust.chosenFolders) {
        if (!QDir::isAbsolutePath(folder) || isInDataFolder(folder, dataFolder))
            continue;
        bases << QDir::cleanPath(folder) << OutputLocationSafety::resolvedPath(folder);
    }
    bases.removeDuplicates();
    QList<AnswerName> names;
    for (const QString &base : std::as_const(bases))
        names.append(trust.nameBelow(answer.job, settings, base, trust.todayFolder));
    return names;
}

// A committed file is a regular file of the app's form whose bytes are the staged copy's while that
// is there. One that cannot be seen now (its folder's disk away) is taken at its word once the copy
// is gone: nothing of the answer is left to keep then. The copy is looked at again after the
// comparison, as the commit that wrote the record may remove it meanwhile.
bool holdsCommitted(const QString &dataFolder, const StagedAnswer &answer)
{
    const QString &committed = *answer.committedPath;
    if (OutputFileCoordinator::holdsStagedBytes(StagedAnswers::answerPath(dataFolder, answer.job), committed)
        && StagedAnswers::hasAnswer(dataFolder, answer.job))
        return true;
    if (StagedAnswers::hasAnswer(dataFolder, answer.job))
        return false;
    const PersistedFileKind kind = PersistedFileKind::probe(committed);
    return kind.kind == PersistedFileKind::Kind::missing || kind.isRegularFile();
}

bool anyHolds(const QList<AnswerName> &names, const QString &path)
{
    return std::any_of(names.cbegin(), names.cend(), [&path](const AnswerName &name) { return name.holds(path); });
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

bool AnswerName::hasSoundFolder() const
{
    if (base.isEmpty() || !folder.startsWith(base + u'/') || QDir::cleanPath(folder) != folder)
        return false;
    const QStringList below = folder.sliced(base.size() + 1).split(u'/');
    return std::none_of(below.cbegin(), below.cend(), [](const QString &part) { return part.isEmpty() || part.startsWith(u'.') || holdsNul(part); });
}

bool AnswerName::holds(const QString &path) const
{
    if (!hasSoundFolder() || QDir::cleanPath(path) != path || QFileInfo(path).path() != folder)
        return false;
    const QString name = QFileInfo(path).fileName();
    const QString suffix = u'.' + extension;
    if (name.startsWith(u'.') || holdsNul(name) || name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix)
        || !name.endsWith(suffix))
        return false;
    const QStringView number = QStringView(name).sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })
        && std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c != u'0'; });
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
    answer.converted = reader.optional<bool>("converted").value_or(true);
    answer.refused = reader.optional<bool>("refused").value_or(false);
    return answer;
}

void StagedAnswer::writeJson(JsonWriter &writer) const
{
    writer.required("job", job);
    writer.required("workflow", workflow);
    writer.required("outputFolder", outputFolder);
    writer.optional("committedPath", committedPath);
    writer.optional("converted", converted ? std::nullopt : std::optional(false));
    writer.optional("refused", refused ? std::optional(true) : std::nullopt);
}

namespace StagedAnswers {

UnfinishedJobs unfinishedJobs(const QList<ImageJob> &jobs)
{
    UnfinishedJobs unfinished;
    for (const ImageJob &job : jobs) {
        if (job.status != JobStatus::completed)
            unfinished.insert(job.id, job.status);
    }
    return unfinished;
}

QString folder(const QString &dataFolder)
{
    return dataFolder + u'/' + Persistence::pendingResultsName();
}

QString answerPath(const QString &dataFolder, const ImageJob &job)
{
    return folder(dataFolder) + u'/' + jobName(job.id) + u'.' + job.fileExtension();
}

QString recordPath(const QString &dataFolder, const QUuid &jobID)
{
    return folder(dataFolder) + u'/' + jobName(jobID) + recordSuffix;
}

bool hasAnswer(const QString &dataFolder, const ImageJob &job)
{
    return isOwnFolder(dataFolder) && PersistedFileKind::probe(answerPath(dataFolder, job)).isRegularFile();
}

Presence presence(const QString &dataFolder, const ImageJob &job)
{
    const PersistedFileKind place = PersistedFileKind::probe(folder(dataFolder));
    if (place.kind == PersistedFileKind::Kind::missing)
        return Presence::none;
    // A folder that can be read but not written still tells what it holds.
    if (!isOwnFolder(dataFolder) || ::access(QFile::encodeName(folder(dataFolder)).constData(), R_OK | X_OK) != 0)
        return Presence::unknown;
    const PersistedFileKind answer = PersistedFileKind::probe(answerPath(dataFolder, job));
    if (answer.kind == PersistedFileKind::Kind::missing)
        return Presence::none;
    return answer.isRegularFile() ? Presence::staged : Presence::unknown;
}

bool isUsable(const QString &dataFolder)
{
    const QByteArray place = QFile::encodeName(folder(dataFolder));
    struct stat status {};
    if (::lstat(place.constData(), &status) != 0)
        return errno == ENOENT;
    return S_ISDIR(status.st_mode) && ::access(place.constData(), R_OK | W_OK | X_OK) == 0;
}

QString receivedPath(const QString &dataFolder, const ImageJob &job, int refusal)
{
    const QString number = refusal > 1 ? QStringLiteral("-%1").arg(refusal) : QString();
    return folder(dataFolder) + u'/' + jobName(job.id) + QStringLiteral(".received") + number + u'.' + job.fileExtension();
}

bool hasRefusedBytes(const QString &dataFolder, const QUuid &jobID)
{
    if (!isOwnFolder(dataFolder))
        return false;
    const QStringList kept = QDir(folder(dataFolder)).entryList({jobName(jobID) + QStringLiteral(".received*")},
                                                                QDir::Files | QDir::Hidden | QDir::System);
    return !kept.isEmpty();
}

Result<void, OutputCommitError> stage(const QString &dataFolder, const StagedAnswer &answer, const QByteArray &data)
{
    if (data.isEmpty())
        return OutputCommitError{AppError::invalidResponse(), 0};
    if (data.size() > maximumAnswerBytes)
        return OutputCommitError{AppError::responseTooLarge(), 0};
    if (!QDir().mkpath(folder(dataFolder)))
        return OutputCommitError{std::nullopt, errno ? errno : EACCES};
    if (const auto written = writeRecord(dataFolder, answer); !written)
        return OutputCommitError{std::nullopt, written.error().code};
    if (const auto written = AtomicFile::replace(answerPath(dataFolder, answer.job), data); !written)
        return OutputCommitError{std::nullopt, written.error().code};
    return {};
}

QCoro::Task<Result<void, OutputCommitError>> stageInBackground(QString dataFolder, StagedAnswer answer, QByteArray data)
{
    auto staging = [dataFolder, answer, data] { return stage(dataFolder, answer, data); };
    co_return co_await runInBackground(staging, BackgroundPriority::PaidAnswers);
}

Result<QByteArray, CommitFault> convert(const QString &dataFolder, StagedAnswer &answer, const AnswerShape &shape)
{
    const QString path = answerPath(dataFolder, answer.job);
    if (!isOwnFolder(dataFolder))
        return CommitFault::unreadable;
    // Read as far as a converted answer may reach: a kill between the two writes below leaves
    // converted bytes under a record that says otherwise.
    const auto staged = AtomicFile::readRegularFile(path, ImageAnswer::maximumConvertedBytes());
    if (!staged && staged.error().failure == AtomicFile::ReadFailure::tooLarge)
        return refuse(dataFolder, answer);
    if (!staged)
        return CommitFault::unreadable;
    // Past what the backend may send, the bytes can only be this app's own converted form.
    answer.converted = staged.value().size() > maximumAnswerBytes;
    const Result<QByteArray, ServiceError> converted = answer.converted
        ? Result<QByteArray, ServiceError>(staged.value())
        : ImageAnswer::convertedImage(staged.value(), shape.ratio, shape.format, shape.quality);
    if (!converted || (answer.converted && !answerIsSound(dataFolder, answer))) {
        answer.converted = false;
        return refuse(dataFolder, answer);
    }
    answer.converted = true;
    // Converting them again changes nothing: the record may say so after the bytes are replaced.
    if (converted.value() != staged.value() && !AtomicFile::replace(path, converted.value()))
        return CommitFault::unreadable;
    if (!writeRecord(dataFolder, answer))
        return CommitFault::unreadable;
    return converted.value();
}

CommitFault refuse(const QString &dataFolder, StagedAnswer &answer)
{
    answer.refused = true;
    if (!writeRecord(dataFolder, answer))
        return CommitFault::unreadable;
    // Paid for all the same: the bytes stay where the user can find them, never replacing those of
    // an earlier refusal, and nothing tries them again.
    const QString copy = answerPath(dataFolder, answer.job);
    if (!PersistedFileKind::probe(copy).isRegularFile())
        return CommitFault::refused;
    for (int refusal = 1; refusal < 100; ++refusal) {
        const auto moved = AtomicFile::moveWithoutReplacing(copy, receivedPath(dataFolder, answer.job, refusal));
        if (moved || moved.error().code != EEXIST)
            break;
    }
    return CommitFault::refused;
}

Result<void, FileSystemError> writeRecord(const QString &dataFolder, const StagedAnswer &answer)
{
    const QString path = recordPath(dataFolder, answer.job.id);
    if (!isOwnFolder(dataFolder))
        return FileSystemError{QStringLiteral("write"), path, ELOOP};
    return AtomicFile::replace(path, encodeJson(answer));
}

bool answerIsSound(const QString &dataFolder, const StagedAnswer &answer)
{
    if (!isOwnFolder(dataFolder))
        return false;
    const std::optional<ImageSource> source =
        ImageResourceValidator::source(answerPath(dataFolder, answer.job), maximumStagedBytes(answer));
    return source && ImageResourceValidator::isSafe(*source);
}

CheckedRecords checkedRecords(const QString &dataFolder, LumerantWorkflow workflow, const RecordTrust &trust, const QSet<QUuid> &held)
{
    CheckedRecords checked;
    if (!isOwnFolder(dataFolder))
        return checked;
    const QString place = folder(dataFolder);
    const QStringList names = QDir(place).entryList({u'*' + recordSuffix}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (isSetAside(name) || AtomicFile::isTemporaryName(name))
            continue;
        const std::optional<QUuid> id = JsonForms::parseUuid(QStringView(name).chopped(recordSuffix.size()));
        if (id && held.contains(*id))
            continue;
        std::optional<StagedAnswer> answer = id ? readRecord(place + u'/' + name, *id) : std::nullopt;
        if (answer && answer->workflow != workflow)
            continue;
        const std::optional<RecordFault> fault = answer ? recordFault(dataFolder, *answer, trust) : RecordFault::damaged;
        if (!fault) {
            checked.believed.append(std::move(*answer));
            continue;
        }
        // Told by whoever moved it: a pass and a restore may meet here.
        const auto identity = identityOf(place + u'/' + name);
        if (identity && Persistence::setAside(place, name, *identity))
            checked.setAside.append(*fault);
    }
    return checked;
}

std::optional<RecordFault> recordFault(const QString &dataFolder, const StagedAnswer &answer, const RecordTrust &trust)
{
    if (!isWithinLimits(answer))
        return RecordFault::damaged;
    // A refusal writes nothing anywhere: it only keeps its job from being bought again.
    if (answer.refused)
        return answer.committedPath ? std::optional(RecordFault::damaged) : std::nullopt;
    if (answer.outputFolder.isEmpty())
        return answer.committedPath ? std::optional(RecordFault::damaged) : std::nullopt;
    if (!isChosen(answer.outputFolder, dataFolder, trust))
        return RecordFault::foreignPlace;
    const QList<AnswerName> names = namesOf(answer, dataFolder, trust);
    // The folder a new name would be claimed in: nothing hidden, nothing leading out.
    if (names.isEmpty() || !names.first().hasSoundFolder())
        return RecordFault::damaged;
    if (answer.job.outputPath && !anyHolds(names, *answer.job.outputPath))
        return RecordFault::foreignPlace;
    if (answer.committedPath) {
        if (!anyHolds(names, *answer.committedPath))
            return RecordFault::foreignPlace;
        return holdsCommitted(dataFolder, answer) ? std::nullopt : std::optional(RecordFault::foreignFile);
    }
    // A copy gone meanwhile was committed beside this look; one still there that fails is damaged.
    // Bytes as received are the conversion's to judge.
    if (answer.converted && !answerIsSound(dataFolder, answer) && hasAnswer(dataFolder, answer.job))
        return RecordFault::damaged;
    return std::nullopt;
}

std::optional<StagedAnswer> record(const QString &dataFolder, const QUuid &jobID)
{
    if (!isOwnFolder(dataFolder))
        return std::nullopt;
    return readRecord(recordPath(dataFolder, jobID), jobID);
}

bool setAside(const QString &dataFolder, const QUuid &jobID)
{
    const QString path = recordPath(dataFolder, jobID);
    const std::optional<AtomicFile::FileIdentity> identity = identityOf(path);
    return isOwnFolder(dataFolder) && identity && Persistence::setAside(folder(dataFolder), QFileInfo(path).fileName(), *identity);
}

StagedAnswer markCommitted(const QString &dataFolder, StagedAnswer answer, const QString &path)
{
    answer.committedPath = path;
    answer.job.outputPath = path;
    // Without a record of the commit the copy stays: the next try then finds the same bytes at
    // the name and counts the answer as there.
    if (writeRecord(dataFolder, answer) && isOwnFolder(dataFolder))
        QFile::remove(answerPath(dataFolder, answer.job));
    return answer;
}

void forget(const QString &dataFolder, const StagedAnswer &answer)
{
    if (!isOwnFolder(dataFolder) || hasAnswer(dataFolder, answer.job))
        return;
    // Read again: a record written since the answer was taken (a new answer of the job) stays.
    const std::optional<StagedAnswer> current = record(dataFolder, answer.job.id);
    if (current && current->committedPath == answer.committedPath && current->refused == answer.refused)
        QFile::remove(recordPath(dataFolder, answer.job.id));
}

void forgetUnanswered(const QString &dataFolder, const QUuid &jobID)
{
    if (!isOwnFolder(dataFolder))
        return;
    const std::optional<StagedAnswer> current = record(dataFolder, jobID);
    if (current && !current->committedPath && !current->refused && !hasAnswer(dataFolder, current->job))
        QFile::remove(recordPath(dataFolder, jobID));
}

void dropCommittedCopy(const QString &dataFolder, const StagedAnswer &answer)
{
    if (!isOwnFolder(dataFolder) || !answer.committedPath || !hasAnswer(dataFolder, answer.job))
        return;
    // Never the copy itself under another name: that would take the paid bytes with it.
    const QString copy = answerPath(dataFolder, answer.job);
    if (OutputFileCoordinator::holdsStagedBytes(copy, *answer.committedPath))
        QFile::remove(copy);
}

} // namespace StagedAnswers

} // namespace lumerant
