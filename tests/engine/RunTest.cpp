#include <QSignalSpy>

#include "engine/EngineTestSupport.h"
#include "localisation/Localizer.h"
#include "model/ImageResourceValidator.h"
#include "model/JpegDecoder.h"
#include "model/ProductConsistencyChecker.h"
#include "service/ImageAnswer.h"
#include "support/LargeDecodePermitWaits.h"
#include "support/ScopedLargeDecodeBytes.h"

namespace lumerant::test {
namespace {

using namespace std::chrono_literals;

Result<QByteArray, ServiceError> failWith(const AppError &error)
{
    return ServiceError(error);
}

// What the backend client makes of a 200 that carries `image`: the checked image, or the refusal
// of an answer that was charged all the same.
Result<QByteArray, ServiceError> checkedAnswer(const QByteArray &image)
{
    const Result<QByteArray, ServiceError> checked = ImageAnswer::validatedImage(imageAnswer(image), AspectRatioOption::square,
                                                                                 ImageOutputFormat::jpeg, ImageOutputQuality::medium);
    if (!checked)
        return checked.error().answered();
    return checked;
}

class RunTest : public EngineFixture
{
protected:
    std::unique_ptr<BatchViewModel> promptEngine(const QString &prompt = QStringLiteral("a lighthouse"), qint64 count = 3)
    {
        auto engine = makeEngine(LumerantWorkflow::promptOnly);
        makeReady(*engine);
        engine->setPrompt(prompt);
        engine->setPerImage(count);
        settleDraft();
        return engine;
    }

    std::unique_ptr<BatchViewModel> sourceEngine(LumerantWorkflow workflow, int images, qint64 count)
    {
        auto engine = makeEngine(workflow);
        makeReady(*engine);
        QList<QUrl> urls;
        for (int i = 0; i < images; ++i)
            urls.append(image(QStringLiteral("src%1.png").arg(i)));
        engine->loadItems(urls);
        EXPECT_TRUE(waitForScan(*engine));
        engine->setPerImage(count);
        return engine;
    }

    // A prompt-only run of three at concurrency two, with its first two requests on the wire and
    // their answers held.
    std::unique_ptr<BatchViewModel> runWithTwoOnTheWire()
    {
        m_concurrency.update(2);
        m_backend.hold = true;
        auto engine = promptEngine(QStringLiteral("rain"), 3);
        engine->start();
        EXPECT_TRUE(waitFor([this] { return m_backend.inFlight() == 2; }));
        return engine;
    }

    // A prompt-only window launched on the data folder a kill left in `data`, restored.
    std::unique_ptr<BatchViewModel> relaunchOn(const QString &data)
    {
        auto engine = std::make_unique<BatchViewModel>(m_library, LumerantWorkflow::promptOnly, Persistence(data), m_signOut,
                                                       m_accountStatus, m_fakes.services(data));
        QCoro::waitFor(engine->reloadPersistedStateIfPristine());
        engine->restore();
        EXPECT_TRUE(waitFor([&engine] { return !engine->isRestoring(); }));
        return engine;
    }

    // One prompt-only job on the wire, its answer held.
    std::unique_ptr<BatchViewModel> oneJobOnTheWire()
    {
        m_concurrency.update(1);
        m_backend.hold = true;
        auto engine = promptEngine(QStringLiteral("rain"), 1);
        engine->start();
        EXPECT_TRUE(waitFor([this] { return m_backend.inFlight() == 1; }));
        return engine;
    }

    QStringList stagedAnswers() const
    {
        return QDir(stagingPath()).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files);
    }

    // A product run of `source` whose paid answer is staged and waits for its check, while the
    // test holds every large-decode place.
    std::unique_ptr<BatchViewModel> runWithItsAnswerInTheCheck(const QString &source)
    {
        auto engine = makeEngine(LumerantWorkflow::productModel);
        makeReady(*engine);
        engine->loadItems({QUrl::fromLocalFile(source)});
        EXPECT_TRUE(waitForScan(*engine));
        engine->start();
        EXPECT_TRUE(waitFor([this] { return stagedAnswers().size() == 1; }));
        return engine;
    }

    // Lets the debounced draft save run, so that the clock's only sleepers are the run's.
    void settleDraft() { m_clock.advance(1s); }

    // Runs a started batch to its very end (record, snapshot clear, notification).
    static bool finish(BatchViewModel &engine, QSignalSpy &finished)
    {
        return waitFor([&] { return finished.count() > 0 && engine.activeWorkers() == 0; });
    }

    QList<qint64> indexes(const BatchViewModel &engine) const
    {
        QList<qint64> list;
        for (const ImageJob &job : engine.jobs())
            list.append(job.outputIndex);
        return list;
    }

    // Moves virtual time in steps, letting the event loop deliver what each step wakes.
    void advance(std::chrono::milliseconds total)
    {
        m_clock.advance(total);
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
};

TEST_F(RunTest, APromptOnlyBatchRunsToItsHistoryRecord)
{
    m_concurrency.update(3);
    m_resolver.answer = PromptSubjectIdentity{PromptSubjectKind::knownCharacter, QStringLiteral("SKY_SAGA"),
                                              QStringLiteral("ARIA"), QStringLiteral("Aria from Sky Saga."), std::nullopt};
    const auto engine = promptEngine();
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(m_concurrency.activeSessions(), 1);
    ASSERT_TRUE(finish(*engine, finished));

    EXPECT_EQ(m_resolver.prompts, QStringList{QStringLiteral("a lighthouse")}) << "one resolution per prompt";
    ASSERT_EQ(m_backend.calls.size(), 3);
    for (const ScriptedBackend::Call &call : m_backend.calls) {
        EXPECT_FALSE(call.isEdit);
        EXPECT_TRUE(call.prompt.contains(QStringLiteral("CHARACTER IDENTITY LOCK: Aria from Sky Saga.")));
        EXPECT_TRUE(call.prompt.startsWith(QStringLiteral("Create one polished anime-style illustration")));
    }
    const QString dated = QStringLiteral("AI_GENERATED/") + engine->jobs().first().outputDateFolder.value();
    EXPECT_EQ(outputFiles(dated), (QStringList{QStringLiteral("AI_GEN_ANIME_01.jpg"), QStringLiteral("AI_GEN_ANIME_02.jpg"),
                                               QStringLiteral("AI_GEN_ANIME_03.jpg")}));
    for (const ImageJob &job : engine->jobs()) {
        EXPECT_EQ(job.status, JobStatus::completed);
        EXPECT_EQ(job.attempts, 1);
    }
    ASSERT_EQ(m_library.history().size(), 1);
    const HistoryRecord &record = m_library.history().first();
    EXPECT_EQ(record.imageCount, 0);
    EXPECT_EQ(record.requestedCount, 3);
    EXPECT_EQ(record.successes, 3);
    EXPECT_EQ(record.outputFolder, outputPath() + QStringLiteral("/AI_GENERATED"));
    EXPECT_EQ(record.outputPaths->size(), 3);
    EXPECT_EQ(record.workflow, LumerantWorkflow::promptOnly);
    EXPECT_EQ(m_concurrency.activeSessions(), 0);
    EXPECT_EQ(m_accountStatus.calls, 1);
    EXPECT_TRUE(waitFor([this] { return !documentExists(Persistence::activeSnapshotName(LumerantWorkflow::promptOnly)); }));
    EXPECT_TRUE(QDir(stagingPath()).isEmpty());
}

TEST_F(RunTest, AFailedSubjectResolutionEndsTheRunWithItsTextAndAStopEndsItSilently)
{
    m_resolver.failure = AppError::dataConsentRequired();
    const auto engine = promptEngine();
    engine->start();
    ASSERT_TRUE(waitFor([&] { return !engine->isRunning(); }));
    EXPECT_EQ(engine->alert(), AppError::dataConsentRequired().errorDescription());
    EXPECT_EQ(engine->waiting(), 3);
    EXPECT_TRUE(m_backend.calls.isEmpty());
    EXPECT_EQ(m_concurrency.activeSessions(), 0);

    engine->dismissAlert();
    engine->stop();
    engine->start();
    EXPECT_TRUE(engine->isRunning());
    engine->stop();
    QTest::qWait(20);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->alert()) << "a stop during the resolution shows nothing";
    EXPECT_TRUE(m_backend.calls.isEmpty());
}

TEST_F(RunTest, StartChecksInputThenSignInThenConsentAndFolder)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    engine->start();
    EXPECT_EQ(engine->alert(), Localizer::textFor(m_preferences, QStringLiteral("missingPromptInput")));
    EXPECT_FALSE(engine->alertLocalizationKey());
    EXPECT_FALSE(engine->requiresSignIn());

    // Signed out, sign-in is asked for before the consent question and the folder panel.
    engine->dismissAlert();
    engine->setPrompt(QStringLiteral("moon"));
    engine->start();
    EXPECT_TRUE(engine->requiresSignIn());
    EXPECT_FALSE(engine->showAIDataDisclosure());
    EXPECT_TRUE(m_desktop.outputPanelStarts.isEmpty());

    engine->setRequiresSignIn(false);
    m_session.update(QStringLiteral("id-token"));
    m_backend.hold = true;
    engine->start();
    EXPECT_TRUE(engine->showAIDataDisclosure());
    EXPECT_FALSE(engine->requiresSignIn());

    // No folder yet: the press opens the panel and returns before the user answers it (the caller
    // may be a sheet's button that is gone by then); a second press meanwhile opens no second panel.
    AIDataConsentStore(m_preferences).accept(m_clock.wallNow());
    m_desktop.holdPanels = true;
    engine->start();
    engine->start();
    EXPECT_EQ(m_desktop.openPanels(), 1);
    EXPECT_EQ(m_desktop.outputPanelStarts.size(), 1) << "the folder panel was asked for";
    EXPECT_TRUE(engine->jobs().isEmpty());
    m_desktop.answerPanels();
    ASSERT_TRUE(waitFor([&] { return m_desktop.openPanels() == 0; }));
    EXPECT_TRUE(engine->jobs().isEmpty()) << "a cancelled panel starts nothing";

    // Picked: the run starts from the press that opened the panel.
    engine->start();
    m_desktop.outputAnswers.append(QUrl::fromLocalFile(outputPath()));
    m_desktop.answerPanels();
    ASSERT_TRUE(waitFor([&] { return engine->isRunning(); }));
    EXPECT_FALSE(engine->jobs().isEmpty());
    EXPECT_EQ(engine->outputLocation(), QUrl::fromLocalFile(outputPath()));
    engine->stop();
}

TEST_F(RunTest, APanelAnsweredAfterItsEngineIsGoneChangesNothing)
{
    auto engine = makeEngine(LumerantWorkflow::promptOnly);
    m_session.update(QStringLiteral("id-token"));
    AIDataConsentStore(m_preferences).accept(m_clock.wallNow());
    engine->setPrompt(QStringLiteral("moon"));
    m_desktop.holdPanels = true;
    engine->start();
    engine->chooseItems();
    engine->chooseReferences();
    ASSERT_EQ(m_desktop.openPanels(), 3);
    engine.reset();
    m_desktop.outputAnswers.append(QUrl::fromLocalFile(outputPath()));
    m_desktop.sourceAnswers.append(QList<QUrl>{image(QStringLiteral("late.png"))});
    m_desktop.answerPanels();
    EXPECT_TRUE(waitFor([&] { return m_desktop.openPanels() == 0; }));
    EXPECT_TRUE(m_backend.calls.isEmpty());
}

TEST_F(RunTest, OutputIndexesContinueAcrossBatches)
{
    m_session.update(QStringLiteral("id-token"));
    m_backend.hold = true;
    const auto engine = sourceEngine(LumerantWorkflow::faceSwap, 2, 3);
    engine->setPrompt(QStringLiteral("freckles"));
    engine->start();
    EXPECT_EQ(indexes(*engine), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    const QUuid firstBatch = *engine->currentPreviewBatchID();
    // A start during the run joins it: same batch, no second session.
    engine->start();
    EXPECT_EQ(indexes(*engine).mid(6), (QList<qint64>{7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(engine->jobs().last().batchID, firstBatch);
    EXPECT_EQ(m_concurrency.activeSessions(), 1);
    engine->stop();
}

TEST_F(RunTest, TheVariantCounterNumbersProductModelBatches)
{
    m_preferences.setInteger(BatchViewModel::productModelVariantSequenceKey, 40);
    const auto engine = sourceEngine(LumerantWorkflow::productModel, 3, 2);
    ImageJob old = makeJob(QStringLiteral("/gone.png"), JobStatus::completed);
    old.outputIndex = 12;
    BatchViewModelTestAccess::setJobs(*engine, {old});
    EXPECT_EQ(engine->allocateProductModelVariantBase(6), 41);
    EXPECT_EQ(m_preferences.integer(BatchViewModel::productModelVariantSequenceKey), 46);

    m_preferences.setInteger(BatchViewModel::productModelVariantSequenceKey, -5);
    BatchViewModelTestAccess::setJobs(*engine, {});
    EXPECT_EQ(engine->allocateProductModelVariantBase(1), 1);
    EXPECT_EQ(m_preferences.integer(BatchViewModel::productModelVariantSequenceKey), 1);

    // Near the top of the range the counter starts over instead of overflowing.
    m_preferences.setInteger(BatchViewModel::productModelVariantSequenceKey, std::numeric_limits<qint64>::max() - 1);
    EXPECT_EQ(engine->allocateProductModelVariantBase(3), 1);

    m_preferences.setInteger(BatchViewModel::productModelVariantSequenceKey, 40);
    m_backend.hold = true;
    engine->setSuiteMode(true);
    engine->setCommercePlatform(CommercePlatform::naver);
    m_preferences.setString(QStringLiteral("aiImageFormat"), QStringLiteral("PNG"));
    engine->start();
    ASSERT_EQ(engine->jobs().size(), 18);
    const ImageJob &secondHero = engine->jobs()[6];
    EXPECT_EQ(secondHero.outputIndex, 47);
    EXPECT_EQ(secondHero.suiteShot, SuiteShot::hero);
    EXPECT_EQ(engine->jobs()[11].suiteShot, SuiteShot::social);
    EXPECT_EQ(secondHero.platform, CommercePlatform::naver);
    EXPECT_EQ(secondHero.outputFormat, ImageOutputFormat::jpeg);
    engine->stop();
}

TEST_F(RunTest, RateLimitedJobsWaitTheNamedDelayAndShowIt)
{
    m_backend.answer = [](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
        if (index == 0)
            return failWith(AppError::rateLimited(QStringLiteral("slow down"), 15));
        return encodedImage(QSize(12, 12), "png");
    };
    const auto engine = promptEngine(QStringLiteral("rain"), 1);
    engine->setIsFreeMode(true);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([&] { return engine->jobs().first().error.has_value(); }));
    EXPECT_EQ(engine->jobs().first().status, JobStatus::waiting);
    EXPECT_EQ(engine->jobs().first().error, Localizer::textFor(m_preferences, QStringLiteral("rateLimitedRetrying")));
    advance(15'499ms);
    EXPECT_EQ(m_backend.calls.size(), 1);
    advance(1ms);
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_EQ(m_backend.calls.size(), 2);
    EXPECT_EQ(engine->jobs().first().status, JobStatus::completed);
    EXPECT_EQ(engine->jobs().first().attempts, 2);
    EXPECT_FALSE(engine->jobs().first().error);
}

TEST_F(RunTest, NetworkErrorsBackOffAndFailAfterTheSeventhSend)
{
    m_backend.answer = [](const ScriptedBackend::Call &, int) { return failWith(AppError::network(QStringLiteral("offline"))); };
    const auto engine = promptEngine(QStringLiteral("rain"), 1);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 1 && m_clock.pendingSleepers() == 1; }));
    const QList<int> waits{2, 4, 8, 16, 32, 60};
    for (int i = 0; i < waits.size(); ++i) {
        SCOPED_TRACE(i);
        advance(std::chrono::seconds(waits[i]) - 1ms);
        EXPECT_EQ(m_backend.calls.size(), i + 1);
        EXPECT_TRUE(BatchViewModelTestAccess::admitted(*engine).contains(engine->jobs().first().id)) << "claimed while waiting";
        advance(1ms);
        ASSERT_TRUE(waitFor([&] { return m_backend.calls.size() == i + 2; }));
    }
    ASSERT_TRUE(finish(*engine, finished));
    const ImageJob &job = engine->jobs().first();
    EXPECT_EQ(job.status, JobStatus::failed);
    EXPECT_EQ(job.attempts, 7);
    EXPECT_EQ(job.error, AppError::network(QStringLiteral("offline")).errorDescription());
    ASSERT_TRUE(engine->failureNotice());
    EXPECT_EQ(engine->failureNotice()->failures.size(), 1);
    EXPECT_EQ(m_library.history().first().failures, 1);
}

struct ErrorCase
{
    const char *name;
    AppError error;
    bool retried;
};

TEST_F(RunTest, ServerErrorsAreRetriedAndClientErrorsFailAtOnce)
{
    const QList<ErrorCase> cases{
        {"503", AppError::api(503, QStringLiteral("unavailable"), QString()), true},
        {"400", AppError::api(400, QStringLiteral("bad_request"), QString()), false},
        {"403", AppError::api(403, QStringLiteral("forbidden"), QString()), false},
        {"401 other code", AppError::api(401, QStringLiteral("quota"), QString()), false},
        {"invalid image", AppError::invalidImage(), false},
    };
    for (const ErrorCase &row : cases) {
        SCOPED_TRACE(row.name);
        m_backend.calls.clear();
        const AppError error = row.error;
        m_backend.answer = [error](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
            if (index == 0)
                return failWith(error);
            return encodedImage(QSize(12, 12), "png");
        };
        const auto engine = promptEngine(QStringLiteral("rain"), 1);
        QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
        engine->start();
        // Under load the failed send's answer can land after a blind advance, leaving its retry
        // asleep for good: move time only once the retry waits on the clock.
        ASSERT_TRUE(waitFor([&] {
            return m_clock.pendingSleepers() == 1 || engine->jobs().first().status == JobStatus::failed;
        }));
        advance(3s);
        ASSERT_TRUE(finish(*engine, finished));
        EXPECT_EQ(engine->jobs().first().status, row.retried ? JobStatus::completed : JobStatus::failed);
        EXPECT_EQ(m_backend.calls.size(), row.retried ? 2 : 1);
        EXPECT_FALSE(engine->requiresSignIn());
    }
}

TEST_F(RunTest, AnAuthenticationFailureSignsOutAndStopsTheRunButKeepsTheAnswerOnTheWire)
{
    m_concurrency.update(2);
    m_backend.answer = [](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
        if (index == 0)
            return failWith(AppError::api(401, QStringLiteral("invalid_authentication"), QString()));
        return encodedImage(QSize(12, 12), "png");
    };
    m_backend.hold = true;
    const auto engine = promptEngine(QStringLiteral("rain"), 3);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 2; }));
    const QUuid refused = *m_backend.calls[0].options.imageJobID;
    const QUuid onTheWire = *m_backend.calls[1].options.imageJobID;
    m_backend.release(1);
    ASSERT_TRUE(waitFor([&] { return engine->requiresSignIn(); }));
    EXPECT_EQ(m_signOut.calls, 1);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(m_concurrency.activeSessions(), 0);
    EXPECT_FALSE(engine->failureNotice());
    const auto job = [&engine](const QUuid &id) {
        return *std::find_if(engine->jobs().begin(), engine->jobs().end(), [&id](const ImageJob &j) { return j.id == id; });
    };
    EXPECT_EQ(job(refused).status, JobStatus::waiting);
    EXPECT_EQ(job(refused).attempts, 0) << "the refused send does not count";
    EXPECT_EQ(job(onTheWire).status, JobStatus::generating) << "its answer is still coming";

    // The backend did that work and charged it: the answer becomes the job's file.
    m_backend.release();
    ASSERT_TRUE(waitFor([&] { return job(onTheWire).status == JobStatus::completed; }));
    EXPECT_TRUE(QFile::exists(*job(onTheWire).outputPath));
    EXPECT_EQ(job(onTheWire).attempts, 1);
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); }));
    EXPECT_EQ(engine->waiting(), 2);
    EXPECT_EQ(m_backend.calls.size(), 2);
    EXPECT_TRUE(m_library.history().isEmpty());
}

TEST_F(RunTest, StopKeepsTheAnswersAlreadyOnTheWire)
{
    m_backend.answer = [](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
        if (index == 1)
            return failWith(AppError::api(503, QStringLiteral("unavailable"), QString()));
        return encodedImage(QSize(12, 12), "png");
    };
    const auto engine = runWithTwoOnTheWire();
    EXPECT_EQ(engine->running(), 2);
    engine->stop();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(m_concurrency.activeSessions(), 0);
    EXPECT_EQ(engine->running(), 2) << "requests on the wire are not aborted";
    EXPECT_EQ(engine->waiting(), 1);

    m_backend.release();
    ASSERT_TRUE(waitFor([&] { return engine->running() == 0; }));
    const ImageJob paid = engine->jobs()[0];
    EXPECT_EQ(paid.status, JobStatus::completed);
    ASSERT_TRUE(paid.outputPath);
    EXPECT_TRUE(QFile::exists(*paid.outputPath));
    EXPECT_EQ(paid.attempts, 1);
    // A server error that comes after the stop leaves its job waiting for the next start, the send
    // it used counted.
    EXPECT_EQ(engine->jobs()[1].status, JobStatus::waiting);
    EXPECT_EQ(engine->jobs()[1].attempts, 1);
    EXPECT_FALSE(engine->failureNotice());
    EXPECT_EQ(m_clock.pendingSleepers(), 0) << "a stopped job waits for no retry";
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); }));
    EXPECT_EQ(m_backend.calls.size(), 2);
    EXPECT_TRUE(m_library.history().isEmpty());
}

// What a stopped run had on the wire is still paid work: it counts as work in flight until its
// answer is committed and the snapshot that records it is on disk, and once the last answer is in,
// the credits are read again.
TEST_F(RunTest, AStoppedRunsAnswersAreWorkInFlightAndTheLastOneRefreshesTheCredits)
{
    const PendingWrites &inFlight = m_fakes.answersInFlight;
    const auto engine = runWithTwoOnTheWire();
    EXPECT_EQ(inFlight.count(), 2);
    engine->stop();
    EXPECT_EQ(inFlight.count(), 2) << "a stop ends no request on the wire";

    m_backend.release(1);
    ASSERT_TRUE(waitFor([&] { return inFlight.count() == 1; }));
    EXPECT_EQ(engine->jobs()[0].status, JobStatus::completed);
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).entryList(QDir::Files).isEmpty(); }))
        << "its record goes once the snapshot recording it is written";
    EXPECT_EQ(m_accountStatus.calls, 0) << "an answer is still coming";

    m_backend.release();
    ASSERT_TRUE(waitFor([&] { return inFlight.count() == 0; }));
    EXPECT_TRUE(waitFor([this] { return m_accountStatus.calls == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(m_accountStatus.calls, 1) << "once";
    EXPECT_TRUE(m_library.history().isEmpty());
}

// Clear after a stop empties the queue, but the two requests on the wire were charged: a quit
// still waits for them, each answer becomes a file under the name its job had, no staged copy is
// left behind, and the run reads the credits once the last one is in.
TEST_F(RunTest, ClearingAStoppedRunKeepsItsAnswersOnTheWire)
{
    const PendingWrites &inFlight = m_fakes.answersInFlight;
    const auto engine = runWithTwoOnTheWire();
    QStringList names;
    for (const ImageJob &job : engine->jobs()) {
        if (job.status == JobStatus::generating)
            names.append(job.outputPath.value_or(QString()));
    }
    const QString dateFolder = QStringLiteral("AI_GENERATED/") + engine->jobs().first().outputDateFolder.value();
    engine->stop();
    engine->clearBatch();
    EXPECT_TRUE(engine->jobs().isEmpty());
    EXPECT_EQ(inFlight.count(), 2) << "a quit still waits for both";

    m_backend.release();
    ASSERT_TRUE(waitFor([&] { return inFlight.count() == 0; }));
    EXPECT_TRUE(waitFor([this] { return m_accountStatus.calls == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(m_accountStatus.calls, 1) << "once";
    ASSERT_EQ(names.size(), 2);
    for (const QString &name : names)
        EXPECT_TRUE(QFile::exists(name)) << qPrintable(name);
    EXPECT_EQ(outputFiles(dateFolder).size(), 2);
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).entryList(QDir::Files).isEmpty(); }));
    EXPECT_EQ(m_backend.calls.size(), 2);
    EXPECT_TRUE(m_library.history().isEmpty());
}

// A stop with nothing on the wire ends the run at once: when it had been charged (two answers in,
// the other two waiting out a retry), the credits are read again then, once; a run charged nothing
// leaves them alone. An answer refused as no safe image arrived, so it was charged as well.
TEST_F(RunTest, AStoppedRunThatWasChargedReadsTheCreditsOnceEvenWithNothingOnTheWire)
{
    using Answer = std::function<Result<QByteArray, ServiceError>()>;
    const Answer image = [] { return Result<QByteArray, ServiceError>(encodedImage(QSize(12, 12), "png")); };
    const Answer refused = [] { return Result<QByteArray, ServiceError>(ServiceError(AppError::invalidResponse()).answered()); };
    struct Row { const char *name; Answer firstTwo; JobStatus firstTwoEnd; int reads; };
    const Row rows[] = {{"two paid answers", image, JobStatus::completed, 1},
                        {"two paid answers refused as no safe image", refused, JobStatus::failed, 1},
                        {"none paid", {}, JobStatus::waiting, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_accountStatus.calls = 0;
        m_concurrency.update(2);
        const int paid = row.firstTwo ? 2 : 0;
        m_backend.answer = [&row, paid](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
            if (index < paid)
                return row.firstTwo();
            return failWith(AppError::api(503, QStringLiteral("unavailable"), QString()));
        };
        m_backend.calls.clear();
        const auto engine = promptEngine(QStringLiteral("rain"), 2 + paid);
        engine->start();
        const auto count = [&engine](JobStatus status, qint64 attempts) {
            return std::count_if(engine->jobs().cbegin(), engine->jobs().cend(), [&](const ImageJob &job) {
                return job.status == status && job.attempts == attempts;
            });
        };
        ASSERT_TRUE(waitFor([&] { return (paid == 0 || count(row.firstTwoEnd, 1) == paid) && count(JobStatus::waiting, 1) == 2; }))
            << "the unpaid jobs wait out their retry";
        engine->stop();
        EXPECT_TRUE(waitFor([&] { return m_accountStatus.calls == row.reads; }));
        QTest::qWait(20);
        EXPECT_EQ(m_accountStatus.calls, row.reads);
        EXPECT_TRUE(m_library.history().isEmpty());
    }
}

// What happened to a request decides its job's fate, not the stop that came while it was on the
// wire. A paid answer that the checks refuse ends its job failed and counted, the run reads the
// credits once, and the next start does not buy it again; so does a definite refusal. A busy or
// failing server counts the send and leaves the job to the next start, without a retry wait or
// its text; a refused sign-in is no send.
TEST_F(RunTest, AStoppedRunsLateAnswerDecidesItsJobByWhatHappenedToTheRequest)
{
    const AppError badRequest = AppError::api(400, QStringLiteral("bad_request"), QString());
    const QString refusedAnswer = AppError::invalidResponse().errorDescription();
    struct Row
    {
        const char *name;
        Result<QByteArray, ServiceError> answer;
        JobStatus status;
        qint64 attempts;
        std::optional<QString> error;
        int creditReads;
    };
    const Row rows[] = {
        {"a 200 whose body is no image", checkedAnswer("no image at all"), JobStatus::failed, 1, refusedAnswer, 1},
        {"a 200 carrying a JPEG of too many scans",
         checkedAnswer(progressiveGreyJpeg(QSize(64, 64), JpegDecoder::maximumScans + 1)), JobStatus::failed, 1, refusedAnswer, 1},
        {"a 400", failWith(badRequest), JobStatus::failed, 1, badRequest.errorDescription(), 0},
        {"a 503", failWith(AppError::api(503, QStringLiteral("unavailable"), QString())), JobStatus::waiting, 1, std::nullopt, 0},
        {"a 429", failWith(AppError::rateLimited(QStringLiteral("busy"), 15)), JobStatus::waiting, 1, std::nullopt, 0},
        {"a network error", failWith(AppError::network(QStringLiteral("reset"))), JobStatus::waiting, 1, std::nullopt, 0},
        {"a refused sign-in", failWith(AppError::api(401, QStringLiteral("invalid_authentication"), QString())),
         JobStatus::waiting, 0, std::nullopt, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.answer.ok()) << "the answer is refused";
        m_accountStatus.calls = 0;
        m_backend.calls.clear();
        m_backend.hold = true;
        m_backend.answer = [&row](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
            return index == 0 ? row.answer : Result<QByteArray, ServiceError>(encodedImage(QSize(12, 12), "png"));
        };
        const auto engine = promptEngine(QStringLiteral("rain"), 1);
        QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
        engine->start();
        ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 1; }));
        const QUuid sent = *m_backend.calls.first().options.imageJobID;
        engine->stop();
        m_backend.release();
        ASSERT_TRUE(waitFor([&] { return engine->running() == 0 && m_fakes.answersInFlight.count() == 0; }));

        const ImageJob job = engine->jobs().first();
        const bool failed = row.status == JobStatus::failed;
        EXPECT_EQ(job.status, row.status);
        EXPECT_EQ(job.attempts, row.attempts);
        EXPECT_EQ(job.error, row.error);
        EXPECT_EQ(engine->previewFailed(), failed ? 1 : 0);
        ASSERT_EQ(engine->hasFailureNotice(), failed) << "the failure window and Retry failed follow the notice";
        if (failed) {
            EXPECT_EQ(engine->failureNotice()->failures.first().jobID, sent);
        }
        EXPECT_EQ(m_clock.pendingSleepers(), 0) << "a stopped job waits for no retry";
        EXPECT_TRUE(waitFor([&] { return m_accountStatus.calls == row.creditReads; }));

        m_backend.hold = false;
        engine->start();
        ASSERT_TRUE(finish(*engine, finished));
        const auto sends = std::count_if(m_backend.calls.cbegin(), m_backend.calls.cend(), [&sent](const ScriptedBackend::Call &call) {
            return call.options.imageJobID == sent;
        });
        EXPECT_EQ(sends, failed ? 1 : 2) << "a job whose answer came is never sent again by a start";
        EXPECT_EQ(engine->jobs().first().status, failed ? JobStatus::failed : JobStatus::completed);
        EXPECT_EQ(m_accountStatus.calls, row.creditReads + 1) << "and the new run's end reads the credits once more";
    }
}

// A paid answer is on disk before the consistency check of its source photo begins (here the
// check waits for the large-decode permit the test holds): a kill meanwhile loses nothing, and
// left alone the check scores its converted form, which is committed. A quit, a Clear or the removal
// of the job's source ends the check: the answer is committed at once, without a score, while the
// check would still be waiting.
TEST_F(RunTest, APaidAnswerIsStagedBeforeItsCheckWhichEndsWhenNobodyWaitsForItsScore)
{
    m_concurrency.update(1);
    // A 16-bit image decodes in full before it is scaled: 2 MiB here, over a limit of 1 MiB.
    const QString source = sourcesPath() + QStringLiteral("/large.png");
    ASSERT_TRUE(writeFile(source, blackPng({512, 512}, 16, 2, false)));
    const QByteArray answer = encodedImage(QSize(12, 12), "png");
    const ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    struct Row
    {
        const char *name;
        std::function<void(BatchViewModel &)> goAway;
    };
    const Row rows[] = {
        {"left alone", {}},
        {"the application quits", [](BatchViewModel &engine) { engine.stopForQuit(); }},
        {"Clear after Stop", [](BatchViewModel &engine) {
             engine.stop();
             engine.clearBatch();
         }},
        {"its source removed after Stop", [&source](BatchViewModel &engine) {
             engine.stop();
             engine.removeSource(QUrl::fromLocalFile(source));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<LargeDecodePermit::Lease> held = test::holdEveryPlace();
        const auto engine = runWithItsAnswerInTheCheck(source);
        ASSERT_FALSE(engine->jobs().isEmpty());
        const ImageJob sent = engine->jobs().first();
        EXPECT_EQ(sent.status, JobStatus::generating) << "committed before its check";
        // The file's form of the answer, which the check scores: the bytes as received are staged
        // first and replaced by it.
        const AnswerShape shape = BatchViewModelTestAccess::answerShape(*engine, sent);
        const QByteArray converted = ImageAnswer::convertedImage(answer, shape.ratio, shape.format, shape.quality).value();
        const QByteArray staged = readFile(engine->stagedResultURL(sent).toLocalFile());
        EXPECT_TRUE(staged == answer || staged == converted);
        const QString name = sent.outputPath.value();

        if (row.goAway) {
            row.goAway(*engine);
            ASSERT_TRUE(waitFor([this] { return m_fakes.answersInFlight.count() == 0; })) << "the commit waited for the check";
        }
        held.clear();
        const std::optional<ConsistencyReport> expected = ProductConsistencyChecker::evaluateBlocking(source, converted);
        ASSERT_TRUE(expected);
        // The copy goes with the commit. After a source's removal its record stays: the snapshot on
        // disk still names the job unfinished, and the record keeps a restore from buying it again.
        ASSERT_TRUE(waitFor([&] { return m_fakes.answersInFlight.count() == 0 && stagedAnswers().isEmpty(); }));
        EXPECT_EQ(readFile(name), converted);
        if (!row.goAway) {
            ASSERT_TRUE(waitFor([&] { return engine->jobs().first().status == JobStatus::completed; }));
            EXPECT_EQ(engine->jobs().first().consistencyScore, expected->score);
        } else if (!engine->jobs().isEmpty()) {
            EXPECT_EQ(engine->jobs().first().status, JobStatus::completed);
            EXPECT_FALSE(engine->jobs().first().consistencyScore);
        }
        ASSERT_TRUE(waitForRunEnd(*engine));
    }
}

// A pass runs beside a run whose answer waits for its check: the answer is the run's to commit,
// once, with its score.
TEST_F(RunTest, APassLeavesAnAnswerItsRunHoldsToTheRun)
{
    m_concurrency.update(1);
    const QString source = sourcesPath() + QStringLiteral("/large.png");
    ASSERT_TRUE(writeFile(source, blackPng({512, 512}, 16, 2, false)));
    const ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    std::vector<LargeDecodePermit::Lease> held = test::holdEveryPlace();
    const auto engine = runWithItsAnswerInTheCheck(source);

    engine->commitWaitingAnswers();
    ASSERT_TRUE(waitFor([&engine] { return BatchViewModelTestAccess::passesDone(*engine); }));
    EXPECT_EQ(stagedAnswers().size(), 1) << "the pass took the run's answer";
    EXPECT_FALSE(engine->stagedAnswersNotice());

    held.clear();
    ASSERT_TRUE(waitForRunEnd(*engine));
    const ImageJob done = engine->jobs().first();
    EXPECT_EQ(done.status, JobStatus::completed);
    EXPECT_TRUE(done.consistencyScore);
    int copies = 0;
    for (QDirIterator it(outputPath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        copies += readFile(it.next()) == readFile(*done.outputPath) ? 1 : 0;
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(stagedAnswers().isEmpty());
    EXPECT_EQ(m_backend.calls.size(), 1);
}

// Jobs that join a run may go out before the snapshot that names them is on disk. A kill once
// that snapshot is written and before the next one is: the record of the joined job's answer,
// kept while that snapshot was on its way, is what completes the job at the next launch.
TEST_F(RunTest, AJoinedJobsRecordOutlivesTheSnapshotOnItsWay)
{
    // Two jobs on the wire; the first is refused, which frees its worker for the joined job.
    m_concurrency.update(2);
    m_backend.hold = true;
    m_backend.answer = [](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
        return index == 0 ? failWith(AppError::api(400, QString(), QString())) : encodedImage(QSize(12, 12), "png");
    };
    const auto engine = promptEngine(QStringLiteral("rain"), 2);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 2; }));
    std::promise<void> documents = holdPool(BackgroundPriority::Utility);
    engine->setPerImage(1);
    engine->start();
    ASSERT_EQ(engine->jobs().size(), 3);
    const QUuid joined = engine->jobs().last().id;
    ASSERT_TRUE(waitFor([&] { return !BatchViewModelTestAccess::admitted(*engine).contains(joined); })) << "named and resolved";
    m_backend.release(1);
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 2 && m_backend.calls.size() == 3; }));
    m_backend.release();
    ASSERT_TRUE(waitFor([&] { return engine->jobs().last().status == JobStatus::completed; }));

    // The snapshot that names the joined job lands; the kill comes before the next one can.
    documents.set_value();
    backgroundPool(BackgroundPriority::Utility).waitForDone();
    const QString killed = m_root.path() + QStringLiteral("/data-after-the-kill");
    copyDataFolder(killed);
    ASSERT_TRUE(waitForRunEnd(*engine));

    BatchViewModel relaunched(m_library, LumerantWorkflow::promptOnly, Persistence(killed), m_signOut, m_accountStatus,
                              m_fakes.services(killed));
    QCoro::waitFor(relaunched.reloadPersistedStateIfPristine());
    relaunched.restore();
    ASSERT_TRUE(waitFor([&] { return !relaunched.isRestoring(); }));
    ASSERT_EQ(relaunched.jobs().size(), 3);
    EXPECT_EQ(relaunched.jobs().last().id, joined);
    EXPECT_EQ(relaunched.jobs().last().status, JobStatus::completed) << "a start would buy the joined job again";
}

// The answer's bytes reach the disk while every other pool is busy: conversions, checks, previews,
// thumbnails, saves and commits can hold none of it up.
TEST_F(RunTest, APaidAnswerIsStagedWhileEveryOtherPoolIsBusy)
{
    const auto engine = oneJobOnTheWire();
    std::vector<std::promise<void>> busy;
    for (const BackgroundPriority other : {BackgroundPriority::Utility, BackgroundPriority::UserInitiated,
                                           BackgroundPriority::ImageDecoding, BackgroundPriority::Thumbnail})
        busy.push_back(holdPool(other));
    m_backend.release();
    const QUuid id = engine->jobs().first().id;
    EXPECT_TRUE(waitFor([&] { return stagedAnswers().size() == 1 && StagedAnswers::record(dataPath(), id); }))
        << "the answer waited behind other work";
    for (std::promise<void> &pool : busy)
        pool.set_value();
    ASSERT_TRUE(waitForRunEnd(*engine));
    EXPECT_EQ(engine->jobs().first().status, JobStatus::completed);
}

// A kill after the answer was staged as received and before its conversion ran: the launch
// converts it, as the job's settings ask, before it reaches its file.
TEST_F(RunTest, AnAnswerKilledBeforeItsConversionIsConvertedAtTheLaunch)
{
    const QByteArray received = encodedImage(QSize(20, 10), "png");
    m_backend.answer = [&received](const ScriptedBackend::Call &, int) -> Result<QByteArray, ServiceError> { return received; };
    const auto engine = oneJobOnTheWire();
    std::promise<void> conversions = holdPool(BackgroundPriority::ImageDecoding);
    m_backend.release();
    ASSERT_TRUE(waitFor([this] { return stagedAnswers().size() == 1; }));
    const ImageJob job = engine->jobs().first();
    ASSERT_TRUE(waitFor([&] { return StagedAnswers::record(dataPath(), job.id).has_value(); }));
    const QString killed = m_root.path() + QStringLiteral("/data-after-the-kill");
    copyDataFolder(killed);
    conversions.set_value();
    ASSERT_TRUE(waitForRunEnd(*engine));
    const AnswerShape shape = BatchViewModelTestAccess::answerShape(*engine, job);
    const QByteArray converted = ImageAnswer::convertedImage(received, shape.ratio, shape.format, shape.quality).value();
    ASSERT_NE(converted, received);
    ASSERT_TRUE(QFile::remove(*job.outputPath));
    engine->clearBatch();

    const auto relaunched = relaunchOn(killed);
    ASSERT_TRUE(waitFor([&] { return relaunched->jobs().value(0).status == JobStatus::completed; }));
    EXPECT_EQ(readFile(relaunched->jobs().first().outputPath.value_or(QString())), converted);
    EXPECT_EQ(m_backend.calls.size(), 1);
}

// An image refused after it was paid for fails its job; a kill before the documents say so leaves
// its record, which fails the job again at the launch instead of sending it.
TEST_F(RunTest, ARefusedAnswerKilledBeforeItsDocumentIsNeverBoughtAgain)
{
    m_backend.answer = [](const ScriptedBackend::Call &, int) -> Result<QByteArray, ServiceError> { return QByteArray("no image"); };
    const auto engine = oneJobOnTheWire();
    const ImageJob job = engine->jobs().first();
    std::promise<void> documents = holdPool(BackgroundPriority::Utility);
    m_backend.release();
    ASSERT_TRUE(waitFor([&] { return engine->jobs().first().status == JobStatus::failed; }));
    EXPECT_TRUE(engine->jobs().first().error.value_or(QString()).contains(stagingPath()));
    EXPECT_EQ(readFile(StagedAnswers::receivedPath(dataPath(), job)), QByteArray("no image"));
    const std::optional<StagedAnswer> refused = StagedAnswers::record(dataPath(), job.id);
    ASSERT_TRUE(refused) << "the record went before any document said the job failed";
    EXPECT_TRUE(refused->refused);
    const QString killed = m_root.path() + QStringLiteral("/data-after-the-kill");
    copyDataFolder(killed);
    documents.set_value();
    ASSERT_TRUE(waitForRunEnd(*engine));
    EXPECT_TRUE(waitFor([&] { return !StagedAnswers::record(dataPath(), job.id); })) << "the written document lets the record go";
    engine->clearBatch();

    m_backend.hold = false;
    const auto relaunched = relaunchOn(killed);
    ASSERT_EQ(relaunched->jobs().size(), 1);
    EXPECT_EQ(relaunched->jobs().first().status, JobStatus::failed);
    relaunched->start();
    ASSERT_TRUE(waitForRunEnd(*relaunched));
    EXPECT_EQ(std::count_if(m_backend.calls.cbegin(), m_backend.calls.cend(),
                            [&job](const ScriptedBackend::Call &call) { return call.options.imageJobID == job.id; }),
              1)
        << "the refused answer was bought again";
    EXPECT_TRUE(waitFor([&] { return !StagedAnswers::record(killed, job.id); }));
    EXPECT_EQ(readFile(StagedAnswers::receivedPath(killed, job)), QByteArray("no image"));
}

// The data disk fails the answer's conversion in place (here its record cannot be rewritten): the
// job fails saying so and where the answer is kept, and retrying it saves that answer instead of
// buying another.
TEST_F(RunTest, AnAnswerTheDataDiskCannotConvertInPlaceFailsSayingSoAndARetrySavesIt)
{
    const QByteArray received = encodedImage(QSize(20, 10), "png");
    m_backend.answer = [&received](const ScriptedBackend::Call &, int) -> Result<QByteArray, ServiceError> { return received; };
    const auto engine = oneJobOnTheWire();
    const ImageJob job = engine->jobs().first();
    std::promise<void> conversions = holdPool(BackgroundPriority::ImageDecoding);
    m_backend.release();
    ASSERT_TRUE(waitFor([&] { return stagedAnswers().size() == 1 && StagedAnswers::record(dataPath(), job.id); }));
    const QString record = StagedAnswers::recordPath(dataPath(), job.id);
    ASSERT_TRUE(QFile::remove(record) && QDir().mkdir(record));
    conversions.set_value();
    ASSERT_TRUE(waitForRunEnd(*engine));
    const ImageJob failed = engine->jobs().first();
    EXPECT_EQ(failed.status, JobStatus::failed);
    EXPECT_TRUE(failed.error.value_or(QString()).contains(stagingPath())) << failed.error.value_or(QString()).toStdString();
    ASSERT_TRUE(engine->failureNotice());
    EXPECT_EQ(stagedAnswers().size(), 1) << "the paid answer was not kept";

    ASSERT_TRUE(QDir().rmdir(record));
    engine->retryFailed();
    ASSERT_TRUE(waitFor([&engine] { return engine->jobs().first().status == JobStatus::completed; }));
    ASSERT_TRUE(waitForRunEnd(*engine));
    const AnswerShape shape = BatchViewModelTestAccess::answerShape(*engine, job);
    EXPECT_EQ(readFile(engine->jobs().first().outputPath.value_or(QString())),
              ImageAnswer::convertedImage(received, shape.ratio, shape.format, shape.quality).value());
    EXPECT_EQ(m_backend.calls.size(), 1) << "the paid answer was bought again";
}

// A square cut saved as PNG can be larger than anything the backend may send: it reaches its file
// all the same, with nothing held, told or left behind.
TEST_F(RunTest, AConvertedAnswerLargerThanAnyReceivedOneReachesItsFile)
{
    m_preferences.setString(QStringLiteral("aiImageFormat"), QStringLiteral("png"));
    const QByteArray received = encode(noise(QSize(2960, 3100)), "jpeg", 75);
    ASSERT_LE(received.size(), ImageAnswer::maximumImageBytes);
    m_backend.answer = [&received](const ScriptedBackend::Call &, int) -> Result<QByteArray, ServiceError> { return received; };
    const auto engine = promptEngine(QStringLiteral("rain"), 1);
    engine->setRatio(AspectRatioOption::square);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(finish(*engine, finished));
    const ImageJob job = engine->jobs().first();
    ASSERT_EQ(job.status, JobStatus::completed);
    const QByteArray saved = readFile(job.outputPath.value_or(QString()));
    EXPECT_GT(saved.size(), ImageAnswer::maximumImageBytes);
    EXPECT_EQ(saved, ImageAnswer::convertedImage(received, AspectRatioOption::square, ImageOutputFormat::png, job.generationSettings
                                                     ? job.generationSettings->quality : ImageOutputQuality::medium).value());
    EXPECT_FALSE(engine->failureNotice());
    EXPECT_FALSE(engine->stagedAnswersNotice());
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); })) << "PendingResults keeps a file";
}

// The anchor request is on the wire when the user stops and starts again at once. Its late answer
// is its job's result and nothing more: the new run anchors on its own first result, which brings
// the run's other two workers.
TEST_F(RunTest, AStoppedRunsLateAnchorLeavesTheNewRunItsOwnAnchorAndWorkers)
{
    m_concurrency.update(3);
    m_backend.hold = true;
    const auto engine = sourceEngine(LumerantWorkflow::productModel, 1, 1);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 1; }));
    engine->stop();
    engine->setPerImage(4);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 2; }));

    m_backend.release(1);
    ASSERT_TRUE(waitFor([&] { return engine->jobs().first().status == JobStatus::completed; }));
    EXPECT_FALSE(engine->batchAnchorPath()) << "the stopped run's answer anchors nothing";
    QTest::qWait(20);
    EXPECT_EQ(m_backend.inFlight(), 1) << "and brings no workers";

    m_backend.release(1);
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 3; })) << "three requests after the new anchor";
    const ImageJob &anchor = engine->jobs()[1];
    EXPECT_EQ(anchor.batchID, engine->currentPreviewBatchID());
    EXPECT_EQ(engine->batchAnchorPath(), anchor.outputPath);
    for (const ScriptedBackend::Call &call : m_backend.calls.mid(2))
        EXPECT_EQ(call.references, QStringList{*anchor.outputPath});
    m_backend.hold = false;
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
}

// Product Model Studio with 28 sources, one image each, at concurrency three: Stop with five images
// done, three on the wire and twenty waiting, then Generate again. The press sends what its button
// counted, an image for every source and the twenty that waited; the run it starts shows, counts
// and records all 48, while the figure of the running line is what a further press would add.
TEST_F(RunTest, GenerateAgainAfterAStopCountsWhatItSends)
{
    m_concurrency.update(3);
    m_backend.hold = true;
    const auto engine = sourceEngine(LumerantWorkflow::productModel, 28, 1);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 1; })) << "the anchor first";
    m_backend.release(1);
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 3; }));
    m_backend.release(3);
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 7 && m_backend.inFlight() == 3; }));
    m_backend.release(1);
    ASSERT_TRUE(waitFor([&] { return engine->previewCompleted() == 5 && m_backend.inFlight() == 3; }));
    EXPECT_EQ(m_backend.calls.size(), 8);

    struct Figures
    {
        qint64 outputs, credits;
        int running, total, completed, generating, waiting;
    };
    const auto figures = [&engine] {
        return Figures{engine->estimatedOutputCount(), engine->estimatedCreditUnits(), engine->running(), engine->previewTotal(),
                       engine->previewCompleted(), engine->previewRunning(), engine->previewWaiting()};
    };
    const auto expectFigures = [&figures](const Figures &expected) {
        const Figures shown = figures();
        EXPECT_EQ(shown.outputs, expected.outputs) << "images";
        EXPECT_EQ(shown.credits, expected.credits) << "credits";
        EXPECT_EQ(shown.running, expected.running) << "running";
        EXPECT_EQ(shown.total, expected.total) << "total";
        EXPECT_EQ(shown.completed, expected.completed) << "completed";
        EXPECT_EQ(shown.generating, expected.generating) << "generating";
        EXPECT_EQ(shown.waiting, expected.waiting) << "waiting";
    };
    {
        SCOPED_TRACE("running: a further press adds an image for every source");
        expectFigures({28, 56, 3, 28, 5, 3, 20});
    }
    engine->stop();
    {
        SCOPED_TRACE("stopped: the press sends 28 new images and the 20 that wait; three answers are still coming");
        EXPECT_EQ(engine->promptGenerateTitleKey(), QStringLiteral("promptGenerateAgain"));
        expectFigures({48, 96, 3, 28, 5, 3, 20});
    }
    engine->start();
    {
        SCOPED_TRACE("generating again: the run shows all it sends");
        ASSERT_TRUE(engine->isRunning());
        expectFigures({28, 56, 3, 48, 0, 0, 48});
    }
    m_backend.hold = false;
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 0; }));
    EXPECT_EQ(m_backend.calls.size(), 8 + 48) << "the press sent 48";
    ASSERT_EQ(m_library.history().size(), 1);
    EXPECT_EQ(m_library.history().first().requestedCount, 48);
    EXPECT_EQ(m_library.history().first().successes, 48);
    EXPECT_EQ(m_library.history().first().outputPaths.value_or(QStringList()).size(), 48);
}

// A regeneration after a stop sends the job the stopped run left waiting as well, so its batch
// holds that job too.
TEST_F(RunTest, ARegenerationAfterAStopCountsTheWaitingJobItSends)
{
    const auto engine = runWithTwoOnTheWire();
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->stop();
    ASSERT_EQ(engine->waiting(), 1);
    engine->regenerateSources({ImageJob::promptOnlySourcePath}, 1);
    ASSERT_TRUE(engine->isRunning());
    EXPECT_EQ(engine->previewTotal(), 2);
    EXPECT_EQ(engine->previewWaiting(), 2);
    m_backend.hold = false;
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_EQ(m_backend.calls.size(), 2 + 2);
    ASSERT_EQ(m_library.history().size(), 1);
    EXPECT_EQ(m_library.history().first().requestedCount, 2);
}

// Job 1 is on the wire when the user stops and starts again at once: the new run must leave it to
// the task that sent it, whose answer is still coming.
TEST_F(RunTest, AJobAnOldRunStillOwnsIsNotSentAgain)
{
    m_concurrency.update(1);
    m_backend.hold = true;
    const auto engine = promptEngine(QStringLiteral("rain"), 2);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.inFlight() == 1; }));
    engine->stop();
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 2; }));
    m_backend.hold = false;
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_TRUE(waitFor([this] { return QDir(stagingPath()).isEmpty(); }));

    QHash<QUuid, int> sends;
    for (const ScriptedBackend::Call &call : m_backend.calls)
        ++sends[*call.options.imageJobID];
    // The second start made two jobs of its own.
    ASSERT_EQ(engine->jobs().size(), 4);
    for (const ImageJob &job : engine->jobs()) {
        EXPECT_EQ(sends.value(job.id), 1) << "one send per job";
        EXPECT_EQ(job.status, JobStatus::completed);
    }
    EXPECT_EQ(m_backend.calls.size(), 4);
    EXPECT_EQ(outputFiles(QStringLiteral("AI_GENERATED/") + engine->jobs().first().outputDateFolder.value()).size(), 4);
}

TEST_F(RunTest, PauseSendsNothingThatHasNotLeft)
{
    m_concurrency.update(1);
    m_backend.holdStarts = true;
    const auto engine = promptEngine(QStringLiteral("rain"), 2);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.waitingToStart() == 1; }));
    engine->setIsPaused(true);
    m_backend.letStart();
    ASSERT_TRUE(waitFor([&] { return engine->waiting() == 2 && m_clock.pendingSleepers() == 1; }));
    advance(900ms);
    EXPECT_TRUE(m_backend.calls.isEmpty()) << "a job taken before the pause went out after it";
    EXPECT_EQ(engine->waiting(), 2);
    EXPECT_EQ(engine->jobs().first().attempts, 0);

    m_backend.holdStarts = false;
    engine->setIsPaused(false);
    advance(300ms);
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_EQ(m_backend.calls.size(), 2);
}

TEST_F(RunTest, PauseHoldsNewJobsBack)
{
    m_concurrency.update(1);
    m_backend.hold = true;
    const auto engine = promptEngine(QStringLiteral("rain"), 2);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 1; }));
    engine->setIsPaused(true);
    m_backend.release();
    ASSERT_TRUE(waitFor([&] {
        return engine->jobs().first().status == JobStatus::completed && m_clock.pendingSleepers() == 1;
    }));
    advance(900ms);
    EXPECT_EQ(m_backend.calls.size(), 1) << "a paused run started a job";
    engine->setIsPaused(false);
    advance(300ms);
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 2; }));
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
}

TEST_F(RunTest, RetryRunsExactlyTheFailedJobsAgain)
{
    m_backend.answer = [](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
        if (index < 2)
            return failWith(AppError::invalidImage());
        return encodedImage(QSize(12, 12), "png");
    };
    m_concurrency.update(1);
    const auto engine = promptEngine(QStringLiteral("rain"), 3);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(finish(*engine, finished));
    ASSERT_EQ(engine->failureNotice()->failures.size(), 2);
    QSet<QUuid> failed;
    for (const GenerationFailureItem &item : engine->failureNotice()->failures)
        failed.insert(item.jobID);

    engine->retry(failed);
    ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
    EXPECT_EQ(engine->jobs().size(), 3);
    EXPECT_EQ(m_backend.calls.size(), 5);
    for (const ImageJob &job : engine->jobs())
        EXPECT_EQ(job.status, JobStatus::completed);
    EXPECT_EQ(m_library.history().size(), 1) << "the batch's record is replaced, not added";
    EXPECT_EQ(m_library.history().first().successes, 3);

    // Nothing failed and nothing waits: no run.
    engine->retryFailed();
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(RunTest, TheFirstProductResultBecomesTheAnchorAndWidensThePool)
{
    m_concurrency.update(3);
    m_backend.hold = true;
    const auto engine = sourceEngine(LumerantWorkflow::productModel, 1, 4);
    engine->addReferences({image(QStringLiteral("ref/person.png"))});
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 1; }));
    EXPECT_EQ(engine->activeWorkers(), 1);
    EXPECT_EQ(m_backend.calls.first().references.size(), 1) << "the user's reference before the anchor exists";
    m_backend.release();
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 4; }));
    EXPECT_EQ(engine->activeWorkers(), 3);
    const QString anchor = *engine->jobs().first().outputPath;
    EXPECT_EQ(engine->batchAnchorPath(), anchor);
    for (const ScriptedBackend::Call &call : m_backend.calls.mid(1)) {
        EXPECT_EQ(call.references, QStringList{anchor});
        EXPECT_TRUE(call.prompt.contains(QStringLiteral("\nBATCH ANCHOR:")));
        EXPECT_TRUE(call.prompt.contains(QStringLiteral("BACKGROUND ONLY:")));
        EXPECT_TRUE(call.prompt.contains(QStringLiteral("Do not copy reference clothing")));
    }
    m_backend.hold = false;
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
    for (const ImageJob &job : engine->jobs())
        EXPECT_TRUE(job.consistencyScore.has_value());
}

// Every way a job's execution ends gives its claim back, so a later run may take the job again.
TEST_F(RunTest, EveryEndOfAnExecutionGivesItsClaimBack)
{
    struct Row
    {
        const char *name;
        std::optional<AppError> failure;
        // Stops the run while the job waits to be sent again.
        bool stopWhileWaiting;
    };
    const Row rows[] = {
        {"an answer", std::nullopt, false},
        {"a client error", AppError::api(400, QStringLiteral("bad_request"), QString()), false},
        {"a refused session", AppError::api(401, QStringLiteral("invalid_authentication"), QString()), false},
        {"a stop during the back-off", AppError::api(503, QStringLiteral("unavailable"), QString()), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_backend.calls.clear();
        const std::optional<AppError> failure = row.failure;
        m_backend.answer = [failure](const ScriptedBackend::Call &, int) -> Result<QByteArray, ServiceError> {
            if (failure)
                return failWith(*failure);
            return encodedImage(QSize(12, 12), "png");
        };
        const auto engine = promptEngine(QStringLiteral("rain"), 1);
        engine->start();
        ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 1; }));
        if (row.stopWhileWaiting) {
            ASSERT_TRUE(waitFor([this] { return m_clock.pendingSleepers() == 1; }));
            engine->stop();
        }
        EXPECT_TRUE(waitForRunEnd(*engine));
        EXPECT_TRUE(waitFor([&engine] { return BatchViewModelTestAccess::admitted(*engine).isEmpty(); }));
    }
}

TEST_F(RunTest, AJobWithItsSendsUsedUpFailsInsteadOfSpinning)
{
    const auto engine = promptEngine(QStringLiteral("rain"), 1);
    engine->setIsFreeMode(true);
    chooseOutput(*engine, outputPath());
    ImageJob spent = makeJob(ImageJob::promptOnlySourcePath);
    spent.attempts = 7;
    spent.generationSettings = engine->captureGenerationSettings();
    spent.batchID = QUuid::createUuid();
    BatchViewModelTestAccess::setJobs(*engine, {spent});
    BatchViewModelTestAccess::setFolder(*engine, QUrl::fromLocalFile(outputPath()));
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->retryFailed(); // nothing failed: the waiting job runs as it is
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_TRUE(m_backend.calls.isEmpty());
    EXPECT_EQ(engine->jobs().first().status, JobStatus::failed);
    EXPECT_EQ(engine->jobs().first().attempts, 7);
}

TEST_F(RunTest, SevenRateLimitsEndTheJobWithoutALastWait)
{
    m_backend.answer = [](const ScriptedBackend::Call &, int) { return failWith(AppError::rateLimited(QString(), 300)); };
    const auto engine = promptEngine(QStringLiteral("rain"), 1);
    engine->setIsFreeMode(true);
    settleDraft();
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(waitFor([&] { return m_backend.calls.size() == i + 1 && m_clock.pendingSleepers() == 1; }));
        advance(301s);
    }
    // The seventh answer ends the job at once: no send is left to wait for.
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_EQ(m_backend.calls.size(), 7);
    EXPECT_EQ(engine->jobs().first().status, JobStatus::failed);
    EXPECT_EQ(engine->jobs().first().attempts, 7);
}

TEST_F(RunTest, ARunWhoseOutputFolderVanishedStillEnds)
{
    m_backend.hold = true;
    const auto engine = promptEngine(QStringLiteral("rain"), 1);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 1; }));
    m_backend.answer = [](const ScriptedBackend::Call &, int) { return failWith(AppError::invalidImage()); };
    QDir(outputPath()).removeRecursively();
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(m_concurrency.activeSessions(), 0);
    EXPECT_EQ(engine->alertLocalizationKey(), QStringLiteral("outputLocationInvalid"));
}

TEST_F(RunTest, ASecondStartBeforeTheFirstSnapshotIsWrittenStillRuns)
{
    const auto engine = promptEngine(QStringLiteral("rain"), 1);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    engine->start(); // the first snapshot write is still queued and is superseded by this one's
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_EQ(engine->jobs().size(), 2);
    for (const ImageJob &job : engine->jobs())
        EXPECT_EQ(job.status, JobStatus::completed);
}

TEST_F(RunTest, JobsJoiningARunGetTheirSubjectBeforeTheyAreSent)
{
    m_concurrency.update(3);
    m_backend.hold = true;
    const auto engine = promptEngine(QStringLiteral("first"), 1);
    engine->start();
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 1; }));
    m_resolver.answer = PromptSubjectIdentity{PromptSubjectKind::knownCharacter, QStringLiteral("SAGA"), QStringLiteral("NOVA"),
                                              QStringLiteral("Nova from Saga."), std::nullopt};
    engine->setPrompt(QStringLiteral("second"));
    m_backend.hold = false;
    engine->start();
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
    ASSERT_EQ(m_backend.calls.size(), 2);
    EXPECT_TRUE(m_backend.calls.last().prompt.contains(QStringLiteral("CHARACTER IDENTITY LOCK: Nova from Saga.")));
}

TEST_F(RunTest, AStartReservesItsNamesOffTheClickAllOrNothing)
{
    m_concurrency.update(3);
    m_backend.hold = true;
    const auto engine = promptEngine(QStringLiteral("rain"), 2);
    engine->start();
    // The click itself touches no file: nothing is sent before the names are held.
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(engine->reservedOutputPaths().isEmpty());
    EXPECT_TRUE(m_backend.calls.isEmpty());
    ASSERT_TRUE(waitFor([this] { return m_backend.calls.size() == 2; }));
    const QSet<QString> first = engine->reservedOutputPaths();
    EXPECT_EQ(first.size(), 2);

    // A day later the joining jobs' dated folder cannot be made: none of them gets a name, and
    // none is ever sent; the run goes on with the names it had.
    engine->setPerImage(3);
    m_clock.setWallNow(m_clock.wallNow().addDays(2));
    const QString blocked = outputPath() + QStringLiteral("/AI_GENERATED/") + engine->currentDateFolder();
    ASSERT_TRUE(writeFile(blocked, "in the way"));
    engine->start();
    ASSERT_TRUE(waitFor([&] { return engine->alert().has_value(); }));
    EXPECT_EQ(engine->alert(), AppError::outputUnavailable().errorDescription());
    EXPECT_EQ(engine->reservedOutputPaths(), first);
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(QDir(outputPath() + QStringLiteral("/AI_GENERATED")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    m_backend.hold = false;
    m_backend.release();
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_EQ(m_backend.calls.size(), 2);
    ASSERT_EQ(engine->jobs().size(), 5);
    for (const ImageJob &job : engine->jobs().mid(2)) {
        EXPECT_EQ(job.status, JobStatus::failed);
        EXPECT_FALSE(job.outputPath.has_value());
    }
}

TEST_F(RunTest, AFailedHistoryWriteShowsTheLibrarysMessage)
{
    // A folder where the history document belongs makes its write fail.
    QDir().mkpath(dataPath() + QStringLiteral("/history.json"));
    QDir().mkpath(dataPath() + QStringLiteral("/history.json.backup"));
    m_preferences.setBoolean(GenerationNotificationManager::enabledKey, true);
    const auto engine = promptEngine(QStringLiteral("rain"), 1);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(finish(*engine, finished));
    EXPECT_TRUE(engine->alert().has_value());
    EXPECT_FALSE(engine->alertLocalizationKey());
    EXPECT_TRUE(documentExists(Persistence::activeSnapshotName(LumerantWorkflow::promptOnly))) << "the snapshot stays";
}


// The data folder refuses the staged copy (here a folder holds its record's name): the paid answer
// goes straight to its file and is bought once. When its output folder refuses it too, the job
// fails, saying it was paid for and which folder refused it.
TEST_F(RunTest, AnAnswerTheDataFolderRefusesGoesStraightToItsFile)
{
    m_concurrency.update(1);
    const QString source = sourcesPath() + QStringLiteral("/shoe.png");
    ASSERT_TRUE(writeFile(source, encodedImage(QSize(40, 40), "png")));
    for (const bool outputRefuses : {false, true}) {
        SCOPED_TRACE(outputRefuses ? "the output folder refuses it too" : "the output folder takes it");
        m_backend.calls.clear();
        m_backend.answer = [this, outputRefuses](const ScriptedBackend::Call &call, int) -> Result<QByteArray, ServiceError> {
            QDir().mkpath(StagedAnswers::recordPath(dataPath(), *call.options.imageJobID));
            if (outputRefuses) {
                QDir(outputPath()).removeRecursively();
                writeFile(outputPath(), "not a folder");
            }
            return encodedImage(QSize(12, 12), "png");
        };
        const auto engine = makeEngine(LumerantWorkflow::productModel);
        makeReady(*engine);
        engine->loadItems({QUrl::fromLocalFile(source)});
        ASSERT_TRUE(waitForScan(*engine));
        QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
        engine->start();
        ASSERT_TRUE(finish(*engine, finished));
        ASSERT_EQ(m_backend.calls.size(), 1);
        const ImageJob job = engine->jobs().first();
        EXPECT_FALSE(StagedAnswers::hasAnswer(dataPath(), job));
        if (!outputRefuses) {
            EXPECT_EQ(job.status, JobStatus::completed);
            const AnswerShape shape = BatchViewModelTestAccess::answerShape(*engine, job);
            EXPECT_EQ(readFile(job.outputPath.value_or(QString())),
                      ImageAnswer::convertedImage(encodedImage(QSize(12, 12), "png"), shape.ratio, shape.format, shape.quality).value());
        } else {
            EXPECT_EQ(job.status, JobStatus::failed);
            EXPECT_TRUE(job.error.value_or(QString()).startsWith(QStringLiteral("This image was paid for"))) << job.error->toStdString();
            EXPECT_TRUE(job.error.value_or(QString()).contains(outputPath())) << job.error->toStdString();
        }
        engine->clearBatch();
    }
}

} // namespace
} // namespace lumerant::test
