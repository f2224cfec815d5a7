/*
 * Tests recovery of paid answers that are staged in the data folder's PendingResults folder next
 * to a record describing their job. `stageFor` plays the earlier session: it saves an output
 * choice and a face-swap snapshot, then stages the answer and its record. `launch` then plays the
 * next start by reloading persisted state. The tests check when a copy or a record may be removed,
 * that links are never followed, and that a record's named folder and file are believed only when
 * they match the user's chosen folders and the bytes on disk. A parameterized table alters a
 * record, or puts something else in its place, and expects it set aside with its fault while the
 * answer's bytes stay.
 */
#include <unistd.h>

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/EngineTestSupport.h"

namespace lumerant::test {
namespace {

// A paid answer staged with its record for a job of the saved face-swap batch, its name reserved
// in the output folder the user chose.
class StagedAnswersTest : public EngineFixture
{
protected:
    // Builds everything the next launch will find. A separate engine chooses the output folder, so
    // the saved output location lists it as the user's. The snapshot holds one job with the
    // reserved name and the given attempt count. The staged answer gets the attempt count the
    // engine derives for a job whose answer is staged.
    void stageFor(const QString &chosenFolder, qint64 attempts = 3, JobStatus status = JobStatus::generating)
    {
        const auto earlier = makeEngine(LumerantWorkflow::faceSwap);
        chooseOutput(*earlier, chosenFolder);
        // The output choice is saved in the background; the snapshot must not be read before it
        // exists.
        ASSERT_TRUE(waitFor([this] { return documentExists(Persistence::outputLocationName()); }));
        BatchSnapshot snapshot;
        snapshot.workflow = LumerantWorkflow::faceSwap;
        snapshot.sourceFolder = sourcesPath();
        snapshot.outputFolder = chosenFolder;
        snapshot.prompt = QStringLiteral("denim jacket");
        ImageJob job = makeJob(image(QStringLiteral("jacket.png")).toLocalFile(), status);
        job.outputPath = m_reserved;
        job.attempts = attempts;
        snapshot.jobs = {job};
        ASSERT_TRUE(Persistence(dataPath()).writeEncodedData(encodeJson(snapshot), Persistence::activeSnapshotName(LumerantWorkflow::faceSwap)));
        m_answer = StagedAnswer{job, LumerantWorkflow::faceSwap, chosenFolder, std::nullopt};
        m_answer.job.attempts = BatchViewModel::sendsWithStagedAnswer(job);
        m_answer.job.outputDateFolder = QStringLiteral("261217");
        // Staging writes both the copy and its record; each test then alters one of them or the
        // files around them.
        ASSERT_TRUE(StagedAnswers::stage(dataPath(), m_answer, m_paid));
    }

    QString stagedCopy() const { return StagedAnswers::answerPath(dataPath(), m_answer.job); }
    QString recordPath() const { return StagedAnswers::recordPath(dataPath(), m_answer.job.id); }

    // Set-aside records get ".corrupt-" in their name. Hidden and system entries are listed so
    // that a dot-named result is not missed.
    QStringList setAsideRecords() const
    {
        return QDir(stagingPath()).entryList({QStringLiteral("*.corrupt-*.json")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // Every entry below the test's folder but the documents of the data folder and the preferences.
    QStringList entries() const
    {
        // Collects every path under the root. Plain files directly in the data folder, which are
        // the saved documents, are skipped, and so is the config tree. The list is sorted so two
        // listings compare equal when they hold the same entries.
        QStringList found;
        for (QDirIterator it(m_root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QFileInfo entry(it.nextFileInfo());
            if (!(entry.path() == dataPath() && !entry.isDir()) && !entry.filePath().startsWith(m_root.path() + QStringLiteral("/config")))
                found.append(entry.filePath());
        }
        found.sort();
        return found;
    }

    std::unique_ptr<BatchViewModel> launch()
    {
        auto engine = makeEngine(LumerantWorkflow::faceSwap);
        // Reloads the persisted state synchronously, so that the checks run after commits and
        // set-asides from the reload.
        QCoro::waitFor(engine->reloadPersistedStateIfPristine());
        return engine;
    }

    // The name the snapshot's job keeps in the chosen output folder; the answer is committed here.
    const QString m_reserved = outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_01.jpg");
    const QByteArray m_paid = encodedImage(QSize(20, 20), "jpeg");
    StagedAnswer m_answer;
};

// What a record holds is about the job it is named after, within the size a record has, and the
// copy goes only once a record keeps the commit; the record goes last.
TEST_F(StagedAnswersTest, ARecordIsItsJobsAndOutlivesItsCopy)
{
    stageFor(outputPath());
    const std::optional<StagedAnswer> kept = StagedAnswers::record(dataPath(), m_answer.job.id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->job, m_answer.job);

    const QUuid other = QUuid::createUuid();
    // The same record under another job's name is rejected, because the job inside it does not
    // match.
    ASSERT_TRUE(QFile::copy(recordPath(), StagedAnswers::recordPath(dataPath(), other)));
    EXPECT_FALSE(StagedAnswers::record(dataPath(), other)) << "a record named after another job";
    QByteArray padded = readFile(recordPath());
    // Inserting spaces after the opening brace keeps the JSON valid, so only the million-byte size
    // makes `record` return nothing.
    padded.insert(1, QByteArray(1'000'000, ' '));
    ASSERT_TRUE(writeFile(StagedAnswers::recordPath(dataPath(), other), padded));
    EXPECT_FALSE(StagedAnswers::record(dataPath(), other)) << "a record past its size";
    QByteArray large = m_paid;
    // Pads the answer to 25,000,001 bytes. `stage` refuses it with responseTooLarge before writing
    // anything.
    large.append(QByteArray(25'000'001 - large.size(), '\0'));
    const auto tooLarge = StagedAnswers::stage(dataPath(), StagedAnswer{makeJob(QStringLiteral("/x.png")), LumerantWorkflow::faceSwap, {}, {}}, large);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().appError->kind(), AppError::Kind::responseTooLarge);

    // `forget` keeps the record while its copy still exists.
    StagedAnswers::forget(dataPath(), m_answer);
    EXPECT_TRUE(QFile::exists(recordPath())) << "forgotten while its answer waits";
    // A record that cannot be written keeps the copy: nothing else would say where the bytes went.
    const QString reserved = m_reserved;
    QDir().mkpath(QFileInfo(reserved).path());
    ASSERT_TRUE(writeFile(reserved, m_paid));
    ASSERT_TRUE(QFile::remove(recordPath()));
    // A directory in the record's place makes the record write fail, so `markCommitted` must leave
    // the copy where it is.
    ASSERT_TRUE(QDir().mkdir(recordPath()));
    StagedAnswers::markCommitted(dataPath(), m_answer, reserved);
    EXPECT_EQ(readFile(stagedCopy()), m_paid);
    ASSERT_TRUE(QDir().rmdir(recordPath()));

    // With the record writable, the commit is recorded, the job takes the committed name and only
    // then is the copy removed.
    const StagedAnswer committed = StagedAnswers::markCommitted(dataPath(), m_answer, reserved);
    EXPECT_EQ(StagedAnswers::record(dataPath(), m_answer.job.id)->committedPath, reserved);
    EXPECT_EQ(committed.job.outputPath, reserved);
    EXPECT_FALSE(QFile::exists(stagedCopy()));
    StagedAnswers::forget(dataPath(), committed);
    EXPECT_FALSE(QFile::exists(recordPath()));
}

// A planted link, as the folder or in the place of a file, is never followed: nothing is read
// through it, written through it or removed behind it.
TEST_F(StagedAnswersTest, NothingIsReachedThroughALink)
{
    stageFor(outputPath());
    const QString elsewhere = m_root.path() + QStringLiteral("/elsewhere");
    // Replaces PendingResults with a symbolic link to a folder elsewhere that holds the same
    // files.
    ASSERT_TRUE(QDir().rename(stagingPath(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, stagingPath()));
    // Snapshot of the target's files; every call below must leave it exactly as it is.
    const QStringList before = QDir(elsewhere).entryList(QDir::Files);
    // Trust is given to the real output folder, so a record would be believed if it were read
    // through the link.
    RecordTrust trust;
    trust.chosenFolders = {outputPath()};

    EXPECT_FALSE(StagedAnswers::hasAnswer(dataPath(), m_answer.job));
    EXPECT_FALSE(StagedAnswers::record(dataPath(), m_answer.job.id));
    EXPECT_TRUE(StagedAnswers::checkedRecords(dataPath(), LumerantWorkflow::faceSwap, trust).believed.isEmpty());
    StagedAnswer other = m_answer;
    other.job.id = QUuid::createUuid();
    EXPECT_FALSE(StagedAnswers::writeRecord(dataPath(), other));
    EXPECT_FALSE(StagedAnswers::stage(dataPath(), other, m_paid));
    StagedAnswers::markCommitted(dataPath(), m_answer, m_reserved);
    StagedAnswers::forget(dataPath(), m_answer);
    StagedAnswers::setAside(dataPath(), m_answer.job.id);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files), before);
    // The staged copy's bytes are unchanged behind the link.
    EXPECT_EQ(readFile(elsewhere + u'/' + QFileInfo(stagedCopy()).fileName()), m_paid);

    // Links in the folder's own place: the answer's and the record's.
    ASSERT_TRUE(QFile::remove(stagingPath()));
    ASSERT_TRUE(QDir().rename(elsewhere, stagingPath()));
    const QString secret = m_root.path() + QStringLiteral("/secret");
    // The copy becomes a link to a file outside; `hasAnswer` must not count it.
    ASSERT_TRUE(QFile::rename(stagedCopy(), secret + QStringLiteral(".jpg")));
    ASSERT_TRUE(QFile::link(secret + QStringLiteral(".jpg"), stagedCopy()));
    EXPECT_FALSE(StagedAnswers::hasAnswer(dataPath(), m_answer.job));
    // The record becomes a link too; `record` must not read it.
    ASSERT_TRUE(QFile::rename(recordPath(), secret + QStringLiteral(".json")));
    ASSERT_TRUE(QFile::link(secret + QStringLiteral(".json"), recordPath()));
    EXPECT_FALSE(StagedAnswers::record(dataPath(), m_answer.job.id));
}

// Declared ahead so `HostileRecord`'s callbacks can take the fixture by reference.
class HostileRecordTest;

// An older version staged the answer of the job's last send, and its snapshot counted that send
// already: the record a launch gives the copy stays within the saved job's limits, so the answer is
// saved and the batch still restores.
TEST_F(StagedAnswersTest, AnOlderVersionsCopyOfTheLastSendIsSaved)
{
    // The job has already used the maximum number of attempts, and the record is deleted, as a
    // version that kept no records would leave it.
    stageFor(outputPath(), BatchSnapshot::maximumAttempts);
    ASSERT_TRUE(QFile::remove(recordPath()));

    const auto engine = launch();
    // The launch writes a record that stays within the saved job's limits and commits the copy to
    // the reserved name; the test polls for the bytes there.
    ASSERT_TRUE(waitFor([this] { return readFile(m_reserved) == m_paid; }));
    EXPECT_EQ(engine->stagedAnswersNotice()->setAside, 0);
    engine->restore();
    ASSERT_TRUE(waitFor([&engine] { return !engine->isRestoring(); }));
    ASSERT_EQ(engine->jobs().size(), 1);
    // Restoring counts the job as completed without going past the attempt limit.
    EXPECT_EQ(engine->jobs().first().status, JobStatus::completed);
    EXPECT_EQ(engine->jobs().first().attempts, BatchSnapshot::maximumAttempts);
}

// A snapshot that calls the job done is a document like any other: the copy an older version left
// goes only where the file it names holds the copy's bytes.
TEST_F(StagedAnswersTest, ACopyGoesOnlyWhereItsCommitShows)
{
    // A completed job with no record: only the bytes at the reserved name can show whether the
    // copy was committed.
    stageFor(outputPath(), 3, JobStatus::completed);
    ASSERT_TRUE(QFile::remove(recordPath()));
    QDir().mkpath(QFileInfo(m_reserved).path());
    // Different bytes at the reserved name, so the first launch must keep the copy.
    ASSERT_TRUE(writeFile(m_reserved, encodedImage(QSize(9, 9), "jpeg")));

    launch();
    EXPECT_EQ(readFile(stagedCopy()), m_paid);
    // Once the reserved name holds the copy's bytes, the next launch removes the copy.
    ASSERT_TRUE(writeFile(m_reserved, m_paid));
    launch();
    EXPECT_FALSE(QFile::exists(stagedCopy()));
}

// The folder changed while a run held its job: the answer was staged for the new folder, the name
// the run kept lies in the old one. Both were the user's, so the answer is saved, nothing set aside.
TEST_F(StagedAnswersTest, ANameKeptFromTheFolderBeforeIsBelieved)
{
    stageFor(outputPath());
    const QString other = m_root.path() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    chooseOutput(*engine, outputPath());
    // Both folders are chosen in turn, so each is one of the user's folders.
    chooseOutput(*engine, other);
    StagedAnswer moved = m_answer;
    moved.outputFolder = other;
    // The record now names the new folder, while the job's kept name still lies in the old one.
    ASSERT_TRUE(StagedAnswers::writeRecord(dataPath(), moved));

    engine->commitWaitingAnswers();
    // The commit runs in the background; the notice reports one saved answer.
    ASSERT_TRUE(waitFor([&engine] { return engine->stagedAnswersNotice() && engine->stagedAnswersNotice()->saved == 1; }));
    EXPECT_EQ(engine->stagedAnswersNotice()->setAside, 0);
    EXPECT_TRUE(setAsideRecords().isEmpty());
    // The answer lands in the new folder under the same relative path as the kept name.
    EXPECT_EQ(readFile(other + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_01.jpg")), m_paid);
}

// Records a crash, a full disk, a sync tool, an older version or a hand could leave.
struct HostileRecord
{
    // Test name used in parameter output and in the generated test names.
    const char *name;
    // Alters the staged answer before it is written back as the record.
    std::function<void(HostileRecordTest &, StagedAnswer &)> change;
    // The fault the notice must report for this row.
    RecordFault fault;
    // The user chose the folder that holds the data folder.
    bool outputHoldsTheData = false;
    // Other bytes, a directory or a link in the record's place, given the record as written.
    std::function<void(HostileRecordTest &, const QString &recordPath, const QByteArray &written)> replace = {};
};

// Makes gtest print a row by its name instead of its raw bytes.
void PrintTo(const HostileRecord &row, std::ostream *out)
{
    *out << row.name;
}

// Re-exports the fixture's protected helpers as public, so the table's lambdas, defined outside
// the class, can call them.
class HostileRecordTest : public StagedAnswersTest, public ::testing::WithParamInterface<HostileRecord>
{
public:
    QString root() const { return m_root.path(); }
    QString data() const { return dataPath(); }
    QString output() const { return outputPath(); }
    QString staging() const { return stagingPath(); }
    QString copy() const { return stagedCopy(); }
    const QByteArray &paid() const { return m_paid; }
};

// Each ends alike: the paid bytes kept in PendingResults, the record set aside beside them, the
// user told once why, nothing written anywhere else, and the saved batch restorable with its job
// not done.
TEST_P(HostileRecordTest, IsSetAsideWithItsAnswerKeptAndToldOnce)
{
    const HostileRecord &row = GetParam();
    // When set, the root is chosen as the output, so the data folder and PendingResults lie inside
    // the user's folder.
    stageFor(row.outputHoldsTheData ? m_root.path() : outputPath());
    StagedAnswer changed = m_answer;
    row.change(*this, changed);
    // A row either writes other content in the record's place or writes back the altered answer as
    // a normal record.
    if (row.replace) {
        const QByteArray written = readFile(recordPath());
        ASSERT_TRUE(QFile::remove(recordPath()));
        row.replace(*this, recordPath(), written);
    } else {
        ASSERT_TRUE(StagedAnswers::writeRecord(dataPath(), changed));
    }
    // Listing taken before the launch, so any file written where the bad record pointed shows up
    // as an extra entry.
    const QStringList before = entries();
    const QByteArray staged = readFile(stagedCopy());

    const auto engine = launch();
    engine->restore();
    ASSERT_TRUE(waitFor([&engine] { return !engine->isRestoring(); }));
    // Advances the fake clock by one retry interval and lets events run, so that a retry would
    // have happened by now.
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    QTest::qWait(50);

    EXPECT_EQ(readFile(stagedCopy()), staged);
    // A dangling link does not exist for `exists`, so `isSymLink` also has to be false for a link
    // to count as gone.
    EXPECT_FALSE(QFileInfo::exists(recordPath()) || QFileInfo(recordPath()).isSymLink());
    const QStringList setAside = setAsideRecords();
    ASSERT_EQ(setAside.size(), 1);
    // The only change allowed: the record moved to its set-aside name.
    QStringList expected = before;
    expected.removeAll(recordPath());
    expected.append(stagingPath() + u'/' + setAside.first());
    expected.sort();
    EXPECT_EQ(entries(), expected) << "a file was written where the record said";
    ASSERT_TRUE(engine->stagedAnswersNotice());
    EXPECT_EQ(engine->stagedAnswersNotice()->setAside, 1);
    EXPECT_EQ(engine->stagedAnswersNotice()->setAsideFault, row.fault);
    EXPECT_EQ(engine->stagedAnswersNotice()->setAsidePlace, stagingPath());
    // The snapshot must still restore, with the job not done and its reserved name kept.
    ASSERT_EQ(engine->jobs().size(), 1) << "the saved batch could not be restored";
    EXPECT_NE(engine->jobs().first().status, JobStatus::completed);
    EXPECT_EQ(engine->jobs().first().outputPath, m_reserved);

    engine->dismissStagedAnswersNotice();
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    // After dismissing, a later pass must not raise the same notice again.
    engine->commitWaitingAnswers();
    QTest::qWait(50);
    EXPECT_FALSE(engine->stagedAnswersNotice()) << "told again";
}

INSTANTIATE_TEST_SUITE_P(
    Records, HostileRecordTest,
    ::testing::Values(
        HostileRecord{"EightSends", [](auto &, StagedAnswer &a) { a.job.attempts = 8; }, RecordFault::damaged},
        HostileRecord{"NegativeSends", [](auto &, StagedAnswer &a) { a.job.attempts = -5; }, RecordFault::damaged},
        HostileRecord{"LongCommittedPath",
                      [](auto &fixture, StagedAnswer &a) { a.committedPath = fixture.output() + u'/' + QString(40'000, u'x'); }, RecordFault::damaged},
        HostileRecord{"DateFolderLeadsOut", [](auto &, StagedAnswer &a) { a.job.outputDateFolder = QStringLiteral("../../x"); },
                      RecordFault::damaged},
        HostileRecord{"NulInTheName",
                      [](auto &, StagedAnswer &a) { a.job.outputPath = *a.job.outputPath + QChar(u'\0') + QStringLiteral(".desktop"); },
                      RecordFault::damaged},
        HostileRecord{"FolderIsTheDataFolder",
                      [](auto &fixture, StagedAnswer &a) {
                          // The record names the data folder as the output; that folder is not the
                          // user's choice, so the fault is foreignPlace.
                          a.outputFolder = fixture.data();
                          a.job.outputPath = fixture.data() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_01.jpg");
                      },
                      RecordFault::foreignPlace},
        HostileRecord{"FolderIsPendingResults", [](auto &fixture, StagedAnswer &a) { a.outputFolder = fixture.staging(); }, RecordFault::foreignPlace},
        HostileRecord{"UnrelatedFolder",
                      [](auto &fixture, StagedAnswer &a) {
                          // An existing folder the user never chose. The kept name is cleared so
                          // that the fault comes from the folder alone.
                          QDir().mkpath(fixture.root() + QStringLiteral("/documents"));
                          a.outputFolder = fixture.root() + QStringLiteral("/documents");
                          a.job.outputPath.reset();
                      },
                      RecordFault::foreignPlace},
        HostileRecord{"NameOutsideItsFolders",
                      [](auto &fixture, StagedAnswer &a) { a.job.outputPath = fixture.output() + QStringLiteral("/AI_GENERATED/jacket_GENERAL_AI_01.jpg"); },
                      RecordFault::foreignPlace},
        HostileRecord{"HiddenStem",
                      [](auto &fixture, StagedAnswer &a) {
                          // The source's name starts with a dot, and with no kept name the record
                          // is counted as damaged.
                          a.job.sourcePath = fixture.root() + QStringLiteral("/sources/.autostart.png");
                          a.job.outputPath.reset();
                      },
                      RecordFault::damaged},
        HostileRecord{"Dotfile",
                      [](auto &fixture, StagedAnswer &a) { a.job.outputPath = fixture.output() + QStringLiteral("/.config/autostart/x.desktop"); },
                      RecordFault::foreignPlace},
        HostileRecord{"ReservedNameIsTheStagedCopy", [](auto &fixture, StagedAnswer &a) { a.job.outputPath = fixture.copy(); },
                      RecordFault::foreignPlace, true},
        HostileRecord{"CommittedPathIsAnUnrelatedFile",
                      [](auto &fixture, StagedAnswer &a) {
                          // A real image outside the chosen folder is named as the committed file,
                          // so the fault is foreignPlace.
                          writeFile(fixture.root() + QStringLiteral("/notes.jpg"), encodedImage(QSize(9, 9), "jpeg"));
                          a.committedPath = fixture.root() + QStringLiteral("/notes.jpg");
                      },
                      RecordFault::foreignPlace},
        HostileRecord{"CommittedFileHoldsOtherBytes",
                      [](auto &fixture, StagedAnswer &a) {
                          // A name inside the chosen folder whose bytes differ from the answer's
                          // gives foreignFile.
                          const QString other = fixture.output() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_05.jpg");
                          QDir().mkpath(QFileInfo(other).path());
                          writeFile(other, encodedImage(QSize(9, 9), "jpeg"));
                          a.committedPath = other;
                      },
                      RecordFault::foreignFile},
        HostileRecord{"CommittedFileIsTheStagedCopyItself",
                      [](auto &fixture, StagedAnswer &a) {
                          const QString itself = fixture.output() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_05.jpg");
                          QDir().mkpath(QFileInfo(itself).path());
                          ::link(QFile::encodeName(fixture.copy()).constData(), QFile::encodeName(itself).constData());
                          a.committedPath = itself;
                      },
                      RecordFault::foreignFile},
        HostileRecord{"NotAnImage", [](auto &fixture, StagedAnswer &) { writeFile(fixture.copy(), QByteArray(4096, 'x')); }, RecordFault::damaged},
        HostileRecord{"Corrupt", [](auto &, StagedAnswer &) {}, RecordFault::damaged, false,
                      [](auto &, const QString &path, const QByteArray &written) { writeFile(path, written.left(written.size() / 2)); }},
        HostileRecord{"WrongTyped", [](auto &, StagedAnswer &) {}, RecordFault::damaged, false,
                      [](auto &, const QString &path, const QByteArray &written) {
                          // Rewrites the job's attempts as a string, so the record parses as JSON
                          // but has the wrong type.
                          QJsonObject record = QJsonDocument::fromJson(written).object();
                          QJsonObject job = record.value(QStringLiteral("job")).toObject();
                          job.insert(QStringLiteral("attempts"), QStringLiteral("four"));
                          record.insert(QStringLiteral("job"), job);
                          writeFile(path, QJsonDocument(record).toJson());
                      }},
        HostileRecord{"Directory", [](auto &, StagedAnswer &) {}, RecordFault::damaged, false,
                      [](auto &, const QString &path, const QByteArray &) { QDir().mkdir(path); }},
        HostileRecord{"Link", [](auto &, StagedAnswer &) {}, RecordFault::damaged, false,
                      [](auto &fixture, const QString &path, const QByteArray &written) {
                          // The record's place becomes a link to a planted copy of it; the check
                          // above requires the link itself to be removed.
                          const QString planted = fixture.root() + QStringLiteral("/planted.json");
                          writeFile(planted, written);
                          QFile::link(planted, path);
                      }}),
    [](const ::testing::TestParamInfo<HostileRecord> &row) { return std::string(row.param.name); });

} // namespace
} // namespace lumerant::test
