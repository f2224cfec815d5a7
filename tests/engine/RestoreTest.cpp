#include <future>

#include <QDirIterator>
#include <QSignalSpy>

#include "base/Background.h"

#include "engine/EngineTestSupport.h"
#include "service/ImageAnswer.h"

namespace lumerant::test {
namespace {

class RestoreTest : public EngineFixture
{
protected:
    BatchSnapshot snapshotFor(LumerantWorkflow workflow, int jobCount = 2)
    {
        BatchSnapshot snapshot;
        snapshot.schemaVersion = 2;
        snapshot.workflow = workflow;
        snapshot.sourceFolder = sourcesPath();
        snapshot.outputFolder = outputPath();
        snapshot.prompt = QStringLiteral("denim jacket");
        snapshot.mode = GenerationMode::studio;
        snapshot.ratio = AspectRatioOption::original;
        snapshot.perImage = 2;
        snapshot.strict = true;
        const QUrl source = image(QStringLiteral("jacket.png"));
        snapshot.explicitImagePaths = QStringList{source.toLocalFile()};
        const QUuid batch = QUuid::createUuid();
        for (int i = 0; i < jobCount; ++i) {
            ImageJob job = makeJob(source.toLocalFile(), i == 0 ? JobStatus::generating : JobStatus::failed);
            job.outputIndex = i + 1;
            job.attempts = 3;
            job.batchID = batch;
            job.error = i == 0 ? std::nullopt : std::optional(QStringLiteral("refused"));
            snapshot.jobs.append(job);
        }
        return snapshot;
    }

    void write(const BatchSnapshot &snapshot, const QString &name)
    {
        ASSERT_TRUE(Persistence(dataPath()).writeEncodedData(encodeJson(snapshot), name).ok());
    }

    void restore(BatchViewModel &engine)
    {
        engine.restore();
        ASSERT_TRUE(waitFor([&engine] { return !engine.isRestoring(); }));
    }

    // A batch of one boot photo, ready to start.
    void prepareNewBatch(BatchViewModel &engine)
    {
        makeReady(engine);
        engine.loadItems({image(QStringLiteral("boots.png"))});
        ASSERT_TRUE(waitForScan(engine));
        engine.setPerImage(1);
        engine.setPrompt(QStringLiteral("leather boots"));
    }

    void startNewBatch(BatchViewModel &engine)
    {
        prepareNewBatch(engine);
        QSignalSpy finished(&engine, &BatchViewModel::runFinished);
        engine.start();
        ASSERT_TRUE(waitFor([&] { return finished.count() > 0 && engine.activeWorkers() == 0; }));
    }
};

struct ValidityCase
{
    const char *name;
    std::function<void(BatchSnapshot &)> change;
    bool valid;
};

TEST_F(RestoreTest, OnlyASoundSnapshotIsRestored)
{
    const QList<ValidityCase> cases{
        {"as written", [](BatchSnapshot &) {}, true},
        {"no schema", [](BatchSnapshot &s) { s.schemaVersion.reset(); }, true},
        {"newer schema", [](BatchSnapshot &s) { s.schemaVersion = 3; }, false},
        {"no jobs", [](BatchSnapshot &s) { s.jobs.clear(); }, false},
        {"seven sends", [](BatchSnapshot &s) { s.jobs[0].attempts = 7; }, true},
        {"eight sends", [](BatchSnapshot &s) { s.jobs[0].attempts = 8; }, false},
        {"negative sends", [](BatchSnapshot &s) { s.jobs[0].attempts = -1; }, false},
        {"longest path", [](BatchSnapshot &s) { s.jobs[0].sourcePath = QString(32'768, u'p'); }, true},
        {"path too long", [](BatchSnapshot &s) { s.jobs[0].sourcePath = QString(32'769, u'p'); }, false},
        {"duplicate job", [](BatchSnapshot &s) { s.jobs[1].id = s.jobs[0].id; }, false},
        {"another workflow", [](BatchSnapshot &s) { s.workflow = LumerantWorkflow::productModel; }, false},
        {"no outputs", [](BatchSnapshot &s) { s.perImage = 0; }, false},
    };
    for (const ValidityCase &row : cases) {
        SCOPED_TRACE(row.name);
        BatchSnapshot snapshot = snapshotFor(LumerantWorkflow::faceSwap);
        row.change(snapshot);
        EXPECT_EQ(BatchViewModel::snapshotIsValid(snapshot, LumerantWorkflow::faceSwap), row.valid);
    }

    BatchSnapshot broken = snapshotFor(LumerantWorkflow::faceSwap);
    broken.jobs[0].attempts = 8;
    write(broken, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    restore(*engine);
    EXPECT_TRUE(engine->jobs().isEmpty());
    EXPECT_TRUE(engine->prompt().isEmpty());
}

TEST_F(RestoreTest, TheQueueComesBackWaitingWithItsSettings)
{
    write(snapshotFor(LumerantWorkflow::faceSwap), Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    restore(*engine);
    ASSERT_EQ(engine->jobs().size(), 2);
    EXPECT_EQ(engine->jobs()[0].status, JobStatus::waiting);
    EXPECT_EQ(engine->jobs()[0].attempts, 3);
    EXPECT_EQ(engine->jobs()[1].status, JobStatus::failed);
    EXPECT_EQ(engine->jobs()[1].error, QStringLiteral("refused"));
    EXPECT_EQ(engine->prompt(), QStringLiteral("denim jacket"));
    EXPECT_EQ(engine->lastStartedPrompt(), QStringLiteral("denim jacket"));
    EXPECT_EQ(engine->ratio(), AspectRatioOption::square);
    EXPECT_EQ(engine->mode(), GenerationMode::studio);
    EXPECT_EQ(engine->images().size(), 1);
    EXPECT_EQ(engine->folder(), QUrl::fromLocalFile(sourcesPath()));
    EXPECT_EQ(engine->currentPreviewBatchID(), engine->jobs().last().batchID);
    EXPECT_FALSE(engine->isRunning());
    // The bookmarks of the snapshot are absent: the stored paths are used, with nothing to report.
    EXPECT_FALSE(engine->alert());
}

TEST_F(RestoreTest, FreeModeAndImagesFollowTheWorkflow)
{
    BatchSnapshot faceSwap = snapshotFor(LumerantWorkflow::faceSwap);
    faceSwap.freeMode = true;
    write(faceSwap, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const auto swapEngine = makeEngine(LumerantWorkflow::faceSwap);
    restore(*swapEngine);
    EXPECT_TRUE(swapEngine->isFreeMode());
    EXPECT_EQ(swapEngine->mode(), GenerationMode::free);
    EXPECT_TRUE(swapEngine->images().isEmpty());

    BatchSnapshot product = snapshotFor(LumerantWorkflow::productModel);
    product.freeMode = true;
    write(product, Persistence::activeSnapshotName(LumerantWorkflow::productModel));
    const auto productEngine = makeEngine(LumerantWorkflow::productModel);
    restore(*productEngine);
    EXPECT_TRUE(productEngine->isFreeMode());
    EXPECT_EQ(productEngine->images().size(), 1);

    // An older snapshot knows free mode only from its prompt-only jobs.
    BatchSnapshot old = snapshotFor(LumerantWorkflow::faceSwap);
    old.workflow.reset();
    old.jobs[0].sourcePath = ImageJob::promptOnlySourcePath;
    old.jobs[0].generationSettings = GenerationSettingsSnapshot{};
    old.jobs[0].generationSettings->workflow = LumerantWorkflow::faceSwap;
    write(old, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const auto oldEngine = makeEngine(LumerantWorkflow::faceSwap);
    restore(*oldEngine);
    EXPECT_TRUE(oldEngine->isFreeMode());
}

TEST_F(RestoreTest, TheLegacyDocumentIsUsedOnlyWithoutAnOwnOneAndThenReplaced)
{
    const QString own = Persistence::activeSnapshotName(LumerantWorkflow::faceSwap);
    const QString legacy = Persistence::legacyActiveSnapshotName();
    BatchSnapshot legacySnapshot = snapshotFor(LumerantWorkflow::faceSwap, 1);
    legacySnapshot.prompt = QStringLiteral("from legacy");
    write(legacySnapshot, legacy);
    write(snapshotFor(LumerantWorkflow::faceSwap), own);
    auto engine = makeEngine(LumerantWorkflow::faceSwap);
    restore(*engine);
    EXPECT_EQ(engine->prompt(), QStringLiteral("denim jacket"));
    QTest::qWait(20);
    EXPECT_TRUE(documentExists(legacy));

    QFile::remove(dataPath() + u'/' + own);
    QFile::remove(dataPath() + u'/' + Persistence::backupName(own));
    engine = makeEngine(LumerantWorkflow::faceSwap);
    restore(*engine);
    EXPECT_EQ(engine->prompt(), QStringLiteral("from legacy"));
    ASSERT_TRUE(waitFor([&] { return !documentExists(legacy); }));
    EXPECT_TRUE(documentExists(own));
}

TEST_F(RestoreTest, AnAnchorIsKeptOnlyWhileItsFileExistsInTheOutputFolder)
{
    const QString kept = outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_01.jpg");
    QDir().mkpath(QFileInfo(kept).path());
    writeFile(kept, encodedImage(QSize(8, 8), "jpeg"));
    const QString outside = m_root.path() + QStringLiteral("/elsewhere.jpg");
    writeFile(outside, "x");

    const QList<std::pair<QString, bool>> cases{{kept, true}, {outputPath() + QStringLiteral("/deleted.jpg"), false}, {outside, false}};
    for (const auto &[path, expected] : cases) {
        BatchSnapshot snapshot = snapshotFor(LumerantWorkflow::productModel);
        snapshot.batchAnchorPath = path;
        write(snapshot, Persistence::activeSnapshotName(LumerantWorkflow::productModel));
        const auto engine = makeEngine(LumerantWorkflow::productModel);
        chooseOutput(*engine, outputPath());
        restore(*engine);
        EXPECT_EQ(engine->batchAnchorPath().has_value(), expected) << path.toStdString();
    }
}

TEST_F(RestoreTest, UnresolvableBookmarksFallBackToPathsAndSayWhat)
{
    BatchSnapshot snapshot = snapshotFor(LumerantWorkflow::faceSwap);
    snapshot.sourceBookmarks = QList<QByteArray>{QByteArray("not a bookmark"), QByteArray("nor this")};
    write(snapshot, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    restore(*engine);
    EXPECT_EQ(engine->alertLocalizationKey(), QStringLiteral("filePermissionRestoreFailed"));
    EXPECT_EQ(engine->explicitImages().size(), 1);
}

// The output disk was not mounted when the batch came back, so its staged result could not be
// committed then; once a folder is there, that result is committed and nothing is bought again.
TEST_F(RestoreTest, AStagedResultIsCommittedBeforeItsJobCouldBeSentAgain)
{
    const BatchSnapshot snapshot = snapshotFor(LumerantWorkflow::faceSwap, 1);
    write(snapshot, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const QByteArray paid = encodedImage(QSize(20, 20), "jpeg");
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    const QString staged = engine->stagedResultURL(snapshot.jobs.first()).toLocalFile();
    QDir().mkpath(stagingPath());
    ASSERT_TRUE(writeFile(staged, paid));
    restore(*engine);
    ASSERT_EQ(engine->jobs().size(), 1);
    EXPECT_EQ(engine->jobs().first().status, JobStatus::waiting) << "no output folder to commit to";
    EXPECT_TRUE(QFile::exists(staged));

    makeReady(*engine);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->retryFailed();
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0 && engine->activeWorkers() == 0; }));
    EXPECT_TRUE(m_backend.calls.isEmpty()) << "the staged answer was bought again";
    const ImageJob &job = engine->jobs().first();
    EXPECT_EQ(job.status, JobStatus::completed);
    ASSERT_TRUE(job.outputPath);
    EXPECT_EQ(readFile(*job.outputPath), paid);
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(staged); }));
}

TEST_F(RestoreTest, JobsSharingAnIdentifierComeBackAsSeparateJobs)
{
    BatchSnapshot snapshot = snapshotFor(LumerantWorkflow::faceSwap, 3);
    snapshot.jobs[2].id = snapshot.jobs[0].id;
    write(snapshot, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    restore(*engine);
    ASSERT_EQ(engine->jobs().size(), 3);
    EXPECT_EQ(engine->jobs()[0].id, snapshot.jobs[0].id) << "the first keeps its identifier";
    EXPECT_EQ(engine->jobs()[1].id, snapshot.jobs[1].id);
    EXPECT_NE(engine->jobs()[2].id, snapshot.jobs[0].id);
    EXPECT_FALSE(engine->jobs()[2].id.isNull());
    EXPECT_EQ(engine->jobs()[2].outputIndex, 3);
    EXPECT_EQ(engine->jobs()[2].status, JobStatus::failed);
}

TEST_F(RestoreTest, AWindowWithJobsIgnoresARestore)
{
    write(snapshotFor(LumerantWorkflow::faceSwap), Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    BatchViewModelTestAccess::setJobs(*engine, {makeJob(QStringLiteral("/a.png"))});
    engine->restore();
    QTest::qWait(20);
    EXPECT_EQ(engine->jobs().size(), 1);
    EXPECT_TRUE(engine->prompt().isEmpty());
}

// What the user does after a launch that found a paid answer staged for a job of the saved batch.
enum class NextStep { nothing, restore, newBatch, clear };

struct StagedAnswerCase
{
    const char *name;
    // The output folder the last launch confirmed is there when the snapshot is read.
    bool outputFolderAtLaunch;
    // The launch's read of the snapshot came back before the next step.
    bool launchReadFirst;
    NextStep next;
};

class StagedAnswerTest : public RestoreTest, public ::testing::WithParamInterface<StagedAnswerCase>
{
protected:
    void rememberOutputFolder()
    {
        const auto earlier = makeEngine(LumerantWorkflow::faceSwap);
        chooseOutput(*earlier, outputPath());
        ASSERT_TRUE(waitFor([this] { return documentExists(Persistence::outputLocationName()); }));
    }

    int filesHolding(const QByteArray &bytes) const
    {
        int count = 0;
        for (QDirIterator it(outputPath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            count += readFile(it.next()) == bytes ? 1 : 0;
        return count;
    }

    std::optional<ImageJob> savedJob(const QUuid &id) const
    {
        const auto saved = BatchViewModel::loadSavedSnapshot(Persistence(dataPath()), LumerantWorkflow::faceSwap);
        for (const ImageJob &job : saved ? saved->snapshot.jobs : QList<ImageJob>{}) {
            if (job.id == id)
                return job;
        }
        return std::nullopt;
    }

};

// The app was killed while the answer's check ran: the snapshot still says "generating", with the
// send uncounted and the answer's name reserved.
TEST_P(StagedAnswerTest, APaidAnswerReachesItsReservedNameWhateverComesNext)
{
    const StagedAnswerCase &row = GetParam();
    if (row.outputFolderAtLaunch)
        rememberOutputFolder();
    BatchSnapshot snapshot = snapshotFor(LumerantWorkflow::faceSwap, 2);
    const QString reserved = outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_01.jpg");
    snapshot.jobs[0].outputPath = reserved;
    // An earlier answer whose commit the document records, and whose staged copy a kill left.
    const QString earlier = outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_02.jpg");
    const QByteArray earlierBytes = encodedImage(QSize(24, 24), "jpeg");
    snapshot.jobs[1].status = JobStatus::completed;
    snapshot.jobs[1].error.reset();
    snapshot.jobs[1].outputPath = earlier;
    QDir().mkpath(QFileInfo(earlier).path());
    ASSERT_TRUE(writeFile(earlier, earlierBytes));
    write(snapshot, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
    const ImageJob paidJob = snapshot.jobs.first();
    const QByteArray paid = encodedImage(QSize(20, 20), "jpeg");
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    QDir().mkpath(stagingPath());
    ASSERT_TRUE(writeFile(engine->stagedResultURL(paidJob).toLocalFile(), paid));
    ASSERT_TRUE(writeFile(engine->stagedResultURL(snapshot.jobs[1]).toLocalFile(), earlierBytes));

    if (row.launchReadFirst)
        QCoro::waitFor(engine->reloadPersistedStateIfPristine());
    switch (row.next) {
    case NextStep::nothing:
        break;
    case NextStep::restore:
        restore(*engine);
        break;
    case NextStep::newBatch:
        startNewBatch(*engine);
        break;
    case NextStep::clear:
        engine->clearBatch();
        break;
    }

    EXPECT_EQ(readFile(reserved), paid);
    EXPECT_EQ(filesHolding(paid), 1);
    EXPECT_EQ(filesHolding(earlierBytes), 1);
    for (const ScriptedBackend::Call &call : m_backend.calls)
        EXPECT_NE(call.options.imageJobID, paidJob.id) << "the paid answer was bought again";
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
    // Where the job is still to be seen, it is done with its send counted.
    std::optional<ImageJob> shown = savedJob(paidJob.id);
    if (row.next == NextStep::restore) {
        ASSERT_EQ(engine->jobs().size(), 2);
        shown = engine->jobs().first();
    }
    if (row.next == NextStep::nothing || row.next == NextStep::restore) {
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->status, JobStatus::completed);
        EXPECT_EQ(shown->outputPath, reserved);
        EXPECT_EQ(shown->attempts, 4);
    } else {
        EXPECT_FALSE(shown) << "the new batch or the clear replaced the saved one";
    }
}

INSTANTIATE_TEST_SUITE_P(
    AfterALaunch, StagedAnswerTest,
    ::testing::Values(StagedAnswerCase{"Nothing", true, true, NextStep::nothing},
                      StagedAnswerCase{"Restore", true, true, NextStep::restore},
                      StagedAnswerCase{"NewBatch", true, true, NextStep::newBatch},
                      StagedAnswerCase{"NewBatchBeforeTheReadCameBack", true, false, NextStep::newBatch},
                      StagedAnswerCase{"NewBatchOnceAnOutputFolderIsChosen", false, true, NextStep::newBatch},
                      StagedAnswerCase{"Clear", true, true, NextStep::clear}),
    [](const ::testing::TestParamInfo<StagedAnswerCase> &row) { return std::string(row.param.name); });

// A kill left a paid answer staged, with its record, for a reserved name; the tests below take it
// through what may come next.
class PaidAnswerTest : public RestoreTest
{
protected:
    void SetUp() override
    {
        const auto earlier = makeEngine(LumerantWorkflow::faceSwap);
        chooseOutput(*earlier, outputPath());
        ASSERT_TRUE(waitFor([this] { return documentExists(Persistence::outputLocationName()); }));
        BatchSnapshot snapshot = snapshotFor(LumerantWorkflow::faceSwap, 1);
        snapshot.jobs[0].outputPath = m_reserved;
        write(snapshot, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));
        m_job = snapshot.jobs[0];
        ImageJob sent = m_job;
        sent.attempts = 4;
        ASSERT_TRUE(StagedAnswers::stage(dataPath(), StagedAnswer{sent, LumerantWorkflow::faceSwap, outputPath(), std::nullopt}, m_paid));
    }

    std::unique_ptr<BatchViewModel> launch(const QString &data)
    {
        auto engine = std::make_unique<BatchViewModel>(m_library, LumerantWorkflow::faceSwap, Persistence(data), m_signOut,
                                                       m_accountStatus, m_fakes.services(data));
        QCoro::waitFor(engine->reloadPersistedStateIfPristine());
        return engine;
    }

    // What the user sees and pays after the answer's file is there: the job restored as done, and
    // a start that sends nothing for it.
    void expectDoneAndNeverBoughtAgain(const QString &data)
    {
        const auto engine = launch(data);
        restore(*engine);
        ASSERT_EQ(engine->jobs().size(), 1);
        EXPECT_EQ(engine->jobs().first().status, JobStatus::completed);
        EXPECT_EQ(engine->jobs().first().attempts, 4);
        makeReady(*engine);
        engine->start();
        EXPECT_TRUE(waitForRunEnd(*engine));
        expectOnceInItsFile();
        EXPECT_TRUE(waitFor([&data] { return QDir(StagedAnswers::folder(data)).isEmpty(); })) << "PendingResults keeps a file";
    }

    // The launch and the restore while the output folder is away, so that the answer waits; then
    // the folder comes back, unnoticed until something looks.
    void launchWhileTheFolderIsAway(std::unique_ptr<BatchViewModel> &engine)
    {
        const QString unplugged = outputPath() + QStringLiteral("-unplugged");
        ASSERT_TRUE(QDir().rename(outputPath(), unplugged));
        engine = launch(dataPath());
        restore(*engine);
        ASSERT_TRUE(waitFor([&engine] { return BatchViewModelTestAccess::passesDone(*engine); }));
        ASSERT_TRUE(QDir().rename(unplugged, outputPath()));
    }

    void expectOnceInItsFile()
    {
        EXPECT_EQ(readFile(m_reserved), m_paid);
        int copies = 0;
        for (QDirIterator it(outputPath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            copies += readFile(it.next()) == m_paid ? 1 : 0;
        EXPECT_EQ(copies, 1);
        for (const ScriptedBackend::Call &call : m_backend.calls)
            EXPECT_NE(call.options.imageJobID, m_job.id) << "the paid answer was bought again";
    }

    const QString m_reserved = outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_01.jpg");
    const QByteArray m_paid = encodedImage(QSize(20, 20), "jpeg");
    ImageJob m_job;
    QString stagedCopy() const { return StagedAnswers::answerPath(dataPath(), m_job); }
};

// The output folder is on a disk that is not there at the launch: the answer waits, says once
// where and for which folder, and reaches its file once the folder is back, whatever was done
// meanwhile.
TEST_F(PaidAnswerTest, WaitsForItsFolderThroughRestoreAndClear)
{
    const QString unplugged = outputPath() + QStringLiteral("-unplugged");
    ASSERT_TRUE(QDir().rename(outputPath(), unplugged));
    const auto engine = launch(dataPath());
    ASSERT_TRUE(engine->stagedAnswersNotice());
    EXPECT_EQ(engine->stagedAnswersNotice()->waiting, 1);
    EXPECT_EQ(engine->stagedAnswersNotice()->saved, 0);
    EXPECT_EQ(engine->stagedAnswersNotice()->waitingFolder, outputPath());
    EXPECT_EQ(engine->stagedAnswersNotice()->waitingPlace, stagingPath());
    engine->dismissStagedAnswersNotice();

    restore(*engine);
    ASSERT_EQ(engine->jobs().size(), 1);
    EXPECT_EQ(engine->jobs().first().status, JobStatus::waiting);
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    QTest::qWait(50);
    EXPECT_FALSE(engine->stagedAnswersNotice()) << "a waiting answer is told about once";

    ASSERT_TRUE(QDir().rename(unplugged, outputPath()));
    engine->clearBatch();
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    ASSERT_TRUE(waitFor([&engine] { return engine->stagedAnswersNotice().has_value(); }));
    EXPECT_EQ(engine->stagedAnswersNotice()->saved, 1);
    EXPECT_EQ(engine->stagedAnswersNotice()->waiting, 0);
    EXPECT_EQ(engine->stagedAnswersNotice()->savedFolder, QFileInfo(m_reserved).path());
    expectOnceInItsFile();
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
}

// A start while the answer's folder is still missing, another one chosen meanwhile, neither fails
// the job nor buys it again: the run puts the answer in the folder chosen since.
TEST_F(PaidAnswerTest, AStartWhileItsFolderIsMissingSavesItInTheFolderChosenSince)
{
    const QString unplugged = outputPath() + QStringLiteral("-unplugged");
    ASSERT_TRUE(QDir().rename(outputPath(), unplugged));
    const auto engine = launch(dataPath());
    restore(*engine);
    m_session.update(QStringLiteral("id-token"));
    AIDataConsentStore(m_preferences).accept(m_clock.wallNow());
    const QString elsewhere = m_root.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    chooseOutput(*engine, elsewhere);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0 && engine->activeWorkers() == 0; })) << "the run ends";

    const auto jobOf = [&engine, this] {
        return *std::find_if(engine->jobs().cbegin(), engine->jobs().cend(), [this](const ImageJob &job) { return job.id == m_job.id; });
    };
    ASSERT_TRUE(waitFor([&] { return jobOf().status == JobStatus::completed; }));
    const QString saved = jobOf().outputPath.value_or(QString());
    EXPECT_TRUE(saved.startsWith(elsewhere + u'/')) << saved.toStdString();
    EXPECT_EQ(readFile(saved), m_paid);
    EXPECT_FALSE(engine->failureNotice()) << "nothing failed";
    for (const ScriptedBackend::Call &call : m_backend.calls)
        EXPECT_NE(call.options.imageJobID, m_job.id) << "the paid answer was bought again";
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
}

// The staged copy is moved away by hand while the notice tells it waits: nothing is left to tell,
// and the notice goes instead of showing an empty message.
TEST_F(PaidAnswerTest, TheNoticeGoesOnceNothingIsLeftToTell)
{
    const QString unplugged = outputPath() + QStringLiteral("-unplugged");
    ASSERT_TRUE(QDir().rename(outputPath(), unplugged));
    const auto engine = launch(dataPath());
    ASSERT_TRUE(engine->stagedAnswersNotice());
    EXPECT_EQ(engine->stagedAnswersNotice()->waiting, 1);
    ASSERT_TRUE(QFile::rename(stagedCopy(), m_root.path() + QStringLiteral("/moved.jpg")));
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    EXPECT_TRUE(waitFor([&engine] { return !engine->stagedAnswersNotice(); }));
}

TEST_F(PaidAnswerTest, WaitsForItsFolderThroughAClearAndALaterLaunch)
{
    const QString unplugged = outputPath() + QStringLiteral("-unplugged");
    ASSERT_TRUE(QDir().rename(outputPath(), unplugged));
    auto engine = launch(dataPath());
    engine->clearBatch();
    EXPECT_TRUE(waitFor([this] { return !documentExists(Persistence::activeSnapshotName(LumerantWorkflow::faceSwap)); }));
    engine.reset();

    ASSERT_TRUE(QDir().rename(unplugged, outputPath()));
    engine = launch(dataPath());
    ASSERT_TRUE(engine->stagedAnswersNotice());
    EXPECT_EQ(engine->stagedAnswersNotice()->saved, 1);
    expectOnceInItsFile();
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
}

// The user's first write replaces the saved snapshot before the launch has read it, and never
// lands: the staged copy may go only because the answer's record keeps the commit.
TEST_F(PaidAnswerTest, TheReplacingWriteFails)
{
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    engine->setPrompt(QString(Persistence::maximumDocumentBytes, u'x'));
    EXPECT_EQ(awaitWrite(engine->saveSnapshotTask(QUrl::fromLocalFile(sourcesPath()))).kind(), PersistenceWriteResult::Kind::failed);
    ASSERT_TRUE(waitFor([this] { return readFile(m_reserved) == m_paid; }));
    QTest::qWait(50);
    EXPECT_EQ(BatchViewModel::loadSavedSnapshot(Persistence(dataPath()), LumerantWorkflow::faceSwap)->snapshot.jobs[0].status,
              JobStatus::generating);
    const std::optional<StagedAnswer> kept = StagedAnswers::record(dataPath(), m_job.id);
    ASSERT_TRUE(kept) << "the document still sends the job again";
    EXPECT_EQ(kept->committedPath, m_reserved);
    expectDoneAndNeverBoughtAgain(dataPath());
}

// The app is killed while the document writes wait for their pool (held here), after the answer
// reached its file: the data folder as the kill left it is the next launch's.
TEST_F(PaidAnswerTest, AKillWhileTheDocumentWritesWait)
{
    std::promise<void> documents = holdPool(BackgroundPriority::Utility);
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    engine->clearBatch();
    ASSERT_TRUE(waitFor([this] { return readFile(m_reserved) == m_paid && !QFileInfo::exists(stagedCopy()); }));

    const QString killed = m_root.path() + QStringLiteral("/data-after-the-kill");
    copyDataFolder(killed);
    documents.set_value();
    expectDoneAndNeverBoughtAgain(killed);
}

// The answer's folder is back while the window waits to be written, and every write fails (the
// prompt is too long for a document): one in flight, one that a later one supersedes. Neither
// wrote anything, so the document on disk still sends the job, and the record stays.
TEST_F(PaidAnswerTest, AWriteThatWroteNothingLetsNoRecordGo)
{
    const QString unplugged = outputPath() + QStringLiteral("-unplugged");
    ASSERT_TRUE(QDir().rename(outputPath(), unplugged));
    const auto engine = launch(dataPath());
    restore(*engine);
    ASSERT_EQ(engine->jobs().size(), 1);
    ASSERT_TRUE(waitFor([&engine] { return BatchViewModelTestAccess::passesDone(*engine); }));
    engine->setPrompt(QString(Persistence::maximumDocumentBytes, u'x'));

    std::promise<void> documents = holdPool(BackgroundPriority::Utility);
    ASSERT_TRUE(QDir().rename(unplugged, outputPath()));
    engine->commitWaitingAnswers();
    ASSERT_TRUE(waitFor([&engine] { return engine->jobs().first().status == JobStatus::completed; }));
    QTest::qWait(20);
    engine->saveSnapshotTask(engine->folder());
    const PersistenceWrite last = engine->saveSnapshotTask(engine->folder());
    QTest::qWait(20);
    documents.set_value();
    EXPECT_EQ(awaitWrite(last).kind(), PersistenceWriteResult::Kind::failed);
    QTest::qWait(50);
    const std::optional<StagedAnswer> kept = StagedAnswers::record(dataPath(), m_job.id);
    ASSERT_TRUE(kept) << "the document on disk still sends the job";
    EXPECT_EQ(kept->committedPath, m_reserved);
    expectDoneAndNeverBoughtAgain(dataPath());
}

// A kill between the two steps of a commit: the record names the file, and the copy is still there.
TEST_F(PaidAnswerTest, AKillBetweenTheCommitsTwoStepsLeavesNoCopyBehind)
{
    QDir().mkpath(QFileInfo(m_reserved).path());
    ASSERT_TRUE(writeFile(m_reserved, m_paid));
    StagedAnswer committed = *StagedAnswers::record(dataPath(), m_job.id);
    committed.committedPath = m_reserved;
    committed.job.outputPath = m_reserved;
    ASSERT_TRUE(StagedAnswers::writeRecord(dataPath(), committed));
    expectDoneAndNeverBoughtAgain(dataPath());
}

// The answer's folder is gone for good: the folder the user chooses takes it, under a name there.
TEST_F(PaidAnswerTest, AnAnswerWhoseFolderIsGoneGoesToTheFolderChosenSince)
{
    ASSERT_TRUE(QDir(outputPath()).removeRecursively());
    const auto engine = launch(dataPath());
    restore(*engine);
    const QString chosen = m_root.path() + QStringLiteral("/chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    chooseOutput(*engine, chosen);
    ASSERT_TRUE(waitFor([&engine] { return engine->jobs().first().status == JobStatus::completed; }));
    const QString saved = engine->jobs().first().outputPath.value_or(QString());
    EXPECT_TRUE(saved.startsWith(chosen + u'/')) << saved.toStdString();
    EXPECT_EQ(readFile(saved), m_paid);
    EXPECT_TRUE(m_backend.calls.isEmpty());
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
}

// An earlier version left the same batch under the older layout's name too. A Clear removes both,
// and the answer's record stays until they are gone: no later launch finds the job to send again.
TEST_F(PaidAnswerTest, AClearRemovesTheOlderLayoutsSnapshotToo)
{
    const QString own = Persistence::activeSnapshotName(LumerantWorkflow::faceSwap);
    const QString legacy = Persistence::legacyActiveSnapshotName();
    ASSERT_TRUE(QFile::copy(dataPath() + u'/' + own, dataPath() + u'/' + legacy));
    auto engine = launch(dataPath());
    ASSERT_TRUE(waitFor([this] { return readFile(m_reserved) == m_paid; }));
    engine->clearBatch();
    EXPECT_TRUE(waitFor([&] { return !documentExists(own) && !documentExists(legacy); }));
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
    engine.reset();
    const auto next = launch(dataPath());
    restore(*next);
    EXPECT_TRUE(next->jobs().isEmpty());
}

// A worker reaches a job whose staged answer a pass has taken: it leaves the answer to the pass
// until the pass is done, and then sends nothing for the job the pass completed, whose record is
// gone by then.
TEST_F(PaidAnswerTest, AWorkerWaitsForThePassThatHoldsItsJob)
{
    std::unique_ptr<BatchViewModel> engine;
    ASSERT_NO_FATAL_FAILURE(launchWhileTheFolderIsAway(engine));
    BatchViewModelTestAccess::holdAsPass(*engine, m_job.id);
    makeReady(*engine);
    engine->start();
    ASSERT_TRUE(waitFor([&] { return BatchViewModelTestAccess::admitted(*engine).contains(m_job.id); }));
    QTest::qWait(200);
    EXPECT_TRUE(QFileInfo::exists(stagedCopy())) << "the run took an answer a pass holds";
    EXPECT_NE(engine->jobs().first().status, JobStatus::completed);

    // What the pass does meanwhile: the answer reaches its file, its job shows done, its record goes.
    QDir().mkpath(QFileInfo(m_reserved).path());
    ASSERT_TRUE(writeFile(m_reserved, m_paid));
    const std::optional<StagedAnswer> taken = StagedAnswers::record(dataPath(), m_job.id);
    ASSERT_TRUE(taken);
    const StagedAnswer committed = StagedAnswers::markCommitted(dataPath(), *taken, m_reserved);
    StagedAnswers::forget(dataPath(), committed);
    QList<ImageJob> jobs = engine->jobs();
    committed.complete(jobs.first());
    BatchViewModelTestAccess::setJobs(*engine, jobs);
    BatchViewModelTestAccess::endHeldPass(*engine);
    ASSERT_TRUE(waitForRunEnd(*engine));
    EXPECT_EQ(engine->jobs().first().status, JobStatus::completed);
    expectOnceInItsFile();
}

// A run takes a job while a pass lists the answers folder: the listing began before the claim, so
// it found the job's answer free, but the run holds the job by the time the pass would take it,
// and the answer is the run's alone to commit.
TEST_F(PaidAnswerTest, AJobARunTakesWhileAPassListsIsLeftToTheRun)
{
    // Bytes as received: the run's commit converts them, on a pool held until the pass is over.
    std::optional<StagedAnswer> received = StagedAnswers::record(dataPath(), m_job.id);
    ASSERT_TRUE(received);
    received->converted = false;
    ASSERT_TRUE(StagedAnswers::writeRecord(dataPath(), *received));
    std::unique_ptr<BatchViewModel> engine;
    ASSERT_NO_FATAL_FAILURE(launchWhileTheFolderIsAway(engine));

    QPromise<void> listed;
    listed.start();
    BatchViewModelTestAccess::holdPassesOnceListed(*engine, listed.future());
    std::promise<void> conversions = holdPool(BackgroundPriority::ImageDecoding);
    // Choosing the folder sends a pass for the answer that waited for it.
    makeReady(*engine);
    ASSERT_FALSE(BatchViewModelTestAccess::passesDone(*engine));
    engine->start();
    ASSERT_TRUE(waitFor([&] { return BatchViewModelTestAccess::admitted(*engine).contains(m_job.id); }));
    listed.finish();
    ASSERT_TRUE(waitFor([&engine] { return BatchViewModelTestAccess::passesDone(*engine); }));
    conversions.set_value();
    ASSERT_TRUE(waitForRunEnd(*engine));
    EXPECT_EQ(engine->jobs().first().status, JobStatus::completed);
    // A pass that took the run's answer would tell it as an image generated earlier.
    EXPECT_FALSE(engine->stagedAnswersNotice());
    expectOnceInItsFile();
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
}

// A folder comes back, or a large batch was killed, with more answers waiting than a pass hands the
// window in one step; the user clears the batch or starts a new one between two steps. The pass
// goes on with what is left, the batch stays as the user left it, and every answer reaches its
// file once.
enum class UserAction { clear, newBatch };

class PassInterruptedTest : public PaidAnswerTest, public ::testing::WithParamInterface<UserAction>
{
};

TEST_P(PassInterruptedTest, AClearOrANewBatchBetweenAPasssStepsLeavesTheBatchAsTheUserLeftIt)
{
    const UserAction action = GetParam();
    ASSERT_TRUE(QDir(stagingPath()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_reserved).path()));
    constexpr int answers = 150;
    BatchSnapshot snapshot = snapshotFor(LumerantWorkflow::faceSwap, answers);
    for (int i = 0; i < answers; ++i) {
        ImageJob &job = snapshot.jobs[i];
        job.status = JobStatus::generating;
        job.outputPath = outputPath() + QStringLiteral("/AI_OUTPUT/GENERAL/jacket/jacket_GENERAL_AI_%1.jpg").arg(i + 1, 3, 10, QChar(u'0'));
        ASSERT_TRUE(StagedAnswers::stage(dataPath(), StagedAnswer{job, LumerantWorkflow::faceSwap, outputPath(), std::nullopt}, m_paid));
    }
    write(snapshot, Persistence::activeSnapshotName(LumerantWorkflow::faceSwap));

    QPromise<void> userActs;
    userActs.start();
    auto engine = std::make_unique<BatchViewModel>(m_library, LumerantWorkflow::faceSwap, Persistence(dataPath()), m_signOut,
                                                   m_accountStatus, m_fakes.services(dataPath()));
    BatchViewModelTestAccess::holdPassesBetweenSteps(*engine, userActs.future());
    // The launch ends with its pass, which the user interrupts.
    QCoro::Task<> launched = engine->reloadPersistedStateIfPristine();
    if (action == UserAction::newBatch)
        prepareNewBatch(*engine);
    const auto handedOver = [&engine] {
        const std::optional<BatchSnapshot> saved = BatchViewModelTestAccess::savedSnapshot(*engine);
        return saved ? std::count_if(saved->jobs.cbegin(), saved->jobs.cend(), [](const ImageJob &job) { return job.status == JobStatus::completed; })
                     : 0;
    };
    ASSERT_TRUE(waitFor([&] { return handedOver() == 100; })) << "the first step";
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    if (action == UserAction::clear)
        engine->clearBatch();
    else
        engine->start();
    ASSERT_TRUE(waitFor([&engine] { return !BatchViewModelTestAccess::savedSnapshot(*engine); }));
    userActs.finish();
    QCoro::waitFor(std::move(launched));
    if (action == UserAction::newBatch) {
        ASSERT_TRUE(waitFor([&] { return finished.count() > 0 && engine->activeWorkers() == 0; }));
    }
    ASSERT_TRUE(waitFor([&engine] { return BatchViewModelTestAccess::passesDone(*engine); }));

    EXPECT_EQ(engine->jobs().size(), action == UserAction::clear ? 0 : 1);
    int saved = 0;
    for (const ImageJob &job : std::as_const(snapshot.jobs))
        saved += readFile(*job.outputPath) == m_paid ? 1 : 0;
    EXPECT_EQ(saved, answers);
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
    engine.reset();
    const auto next = launch(dataPath());
    restore(*next);
    // The new batch ran to its end, which lets its snapshot go: neither batch is offered again.
    EXPECT_TRUE(next->jobs().isEmpty()) << "the launch after offers a batch the user left";
    EXPECT_EQ(m_backend.calls.size(), action == UserAction::clear ? 0 : 1) << "an answer was bought again";
}

INSTANTIATE_TEST_SUITE_P(ByTheUser, PassInterruptedTest, ::testing::Values(UserAction::clear, UserAction::newBatch),
                         [](const ::testing::TestParamInfo<UserAction> &row) {
                             return std::string(row.param == UserAction::clear ? "Clear" : "NewBatch");
                         });

// An answer a kill left on disk as it was received (its conversion never ran) is converted and
// committed by the launch, and never bought again; one whose image cannot be read fails its job,
// saying so, and its bytes are kept beside the records.
class ReceivedAnswerTest : public PaidAnswerTest
{
protected:
    std::unique_ptr<BatchViewModel> launchWithAnswerLeftAs(const QByteArray &bytes)
    {
        StagedAnswer answer = *StagedAnswers::record(dataPath(), m_job.id);
        answer.converted = false;
        EXPECT_TRUE(StagedAnswers::stage(dataPath(), answer, bytes));
        auto engine = launch(dataPath());
        restore(*engine);
        EXPECT_TRUE(waitFor([&engine] { return engine->jobs().value(0).status != JobStatus::waiting; }));
        makeReady(*engine);
        engine->start();
        EXPECT_TRUE(waitForRunEnd(*engine));
        for (const ScriptedBackend::Call &call : m_backend.calls)
            EXPECT_NE(call.options.imageJobID, m_job.id) << "the paid answer was bought again";
        return engine;
    }
};

TEST_F(ReceivedAnswerTest, ALaunchConvertsAnAnswerLeftAsReceived)
{
    const QByteArray received = encodedImage(QSize(20, 10), "png");
    const auto engine = launchWithAnswerLeftAs(received);
    const AnswerShape shape = BatchViewModelTestAccess::answerShape(*engine, m_job);
    EXPECT_EQ(engine->jobs().first().status, JobStatus::completed);
    EXPECT_EQ(readFile(m_reserved), ImageAnswer::convertedImage(received, shape.ratio, shape.format, shape.quality).value());
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
}

TEST_F(ReceivedAnswerTest, AnAnswerLeftAsReceivedThatIsNoImageFailsSayingWhereItIsKept)
{
    const QByteArray received("not an image at all");
    const auto engine = launchWithAnswerLeftAs(received);
    const ImageJob job = engine->jobs().first();
    EXPECT_EQ(job.status, JobStatus::failed);
    EXPECT_TRUE(job.error.value_or(QString()).contains(stagingPath()));
    EXPECT_EQ(readFile(StagedAnswers::receivedPath(dataPath(), m_job)), received);
    EXPECT_FALSE(StagedAnswers::record(dataPath(), m_job.id)) << "nothing tries it again";
}

// A copy found without a record of its own (an earlier version staged it, or its record was set
// aside) may be the image as received: it is converted as its job asks before its commit, which
// changes nothing of a copy converted already.
TEST_F(ReceivedAnswerTest, ACopyWithoutARecordReachesItsFileInTheFilesForm)
{
    ASSERT_TRUE(QFile::remove(StagedAnswers::recordPath(dataPath(), m_job.id)));
    const QByteArray received = encodedImage(QSize(20, 10), "png");
    ASSERT_TRUE(writeFile(stagedCopy(), received));
    const auto engine = launch(dataPath());
    restore(*engine);
    ASSERT_TRUE(waitFor([&engine] { return engine->jobs().value(0).status == JobStatus::completed; }));
    const AnswerShape shape = BatchViewModelTestAccess::answerShape(*engine, m_job);
    EXPECT_EQ(readFile(m_reserved), ImageAnswer::convertedImage(received, shape.ratio, shape.format, shape.quality).value());
    EXPECT_TRUE(m_backend.calls.isEmpty());
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
}

// Bytes an earlier version kept aside when it refused the job's image, and whose record it removed
// at once: the job was paid for, and the launch fails it instead of sending it.
TEST_F(ReceivedAnswerTest, BytesKeptAsideWithoutARecordFailTheirJobAtTheLaunch)
{
    ASSERT_TRUE(QFile::remove(StagedAnswers::recordPath(dataPath(), m_job.id)));
    ASSERT_TRUE(QFile::rename(stagedCopy(), StagedAnswers::receivedPath(dataPath(), m_job)));
    const auto engine = launch(dataPath());
    restore(*engine);
    ASSERT_EQ(engine->jobs().size(), 1);
    EXPECT_EQ(engine->jobs().first().status, JobStatus::failed);
    EXPECT_TRUE(engine->jobs().first().error.value_or(QString()).contains(stagingPath()));
    makeReady(*engine);
    engine->start();
    EXPECT_TRUE(waitForRunEnd(*engine));
    for (const ScriptedBackend::Call &call : m_backend.calls)
        EXPECT_NE(call.options.imageJobID, m_job.id) << "the refused answer was bought again";
    EXPECT_EQ(readFile(StagedAnswers::receivedPath(dataPath(), m_job)), m_paid);
    EXPECT_TRUE(waitFor([this] { return !StagedAnswers::record(dataPath(), m_job.id); })) << "the documents say it failed";
}

// "PendingResults" cannot be looked into at the launch, and no job waits for it: the words about it
// are taken back once it can be, all the same.
TEST_F(PaidAnswerTest, TheWordsAboutAnUnusableAnswersFolderGoOnceItIsBack)
{
    ASSERT_TRUE(QDir(stagingPath()).removeRecursively());
    ASSERT_TRUE(writeFile(stagingPath(), "not a folder"));
    const auto engine = launch(dataPath());
    ASSERT_TRUE(engine->stagedAnswersNotice());
    EXPECT_EQ(engine->stagedAnswersNotice()->unusablePlace, stagingPath());
    ASSERT_TRUE(QFile::remove(stagingPath()));
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    EXPECT_TRUE(waitFor([&engine] { return !engine->stagedAnswersNotice(); })) << "the words outlive their fault";
}

// "PendingResults" cannot be looked into (here: something else holds its name): the job, whose
// answer may lie there, is held instead of sent, the window says where once, and the next start
// after the folder is back sends it.
TEST_F(PaidAnswerTest, AJobWaitsWhileItsAnswersFolderCannotBeRead)
{
    ASSERT_TRUE(QDir(stagingPath()).removeRecursively());
    ASSERT_TRUE(writeFile(stagingPath(), "not a folder"));
    const auto engine = launch(dataPath());
    restore(*engine);
    makeReady(*engine);
    engine->start();
    EXPECT_TRUE(waitForRunEnd(*engine));
    EXPECT_TRUE(m_backend.calls.isEmpty()) << "sent while its answer may be there";
    EXPECT_EQ(engine->jobs().first().status, JobStatus::waiting);
    ASSERT_TRUE(engine->stagedAnswersNotice());
    EXPECT_EQ(engine->stagedAnswersNotice()->unusablePlace, stagingPath());

    ASSERT_TRUE(QFile::remove(stagingPath()));
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    ASSERT_TRUE(waitFor([&engine] { return !engine->stagedAnswersNotice(); })) << "the words are taken back";
    engine->start();
    ASSERT_TRUE(waitFor([&engine] { return engine->jobs().first().status == JobStatus::completed; }));
    EXPECT_EQ(m_backend.calls.size(), 1);
}

} // namespace
} // namespace lumerant::test
