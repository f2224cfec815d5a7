/*
 * Checks the readouts of BatchViewModel: prompt-only preview counters, estimated outputs and
 * credit units, the standby count, and source selection. Each test builds an engine with the
 * fixture, injects jobs, the preview batch or a running batch through BatchViewModelTestAccess,
 * and changes preferences through m_preferences. The expected numbers follow from the number of
 * loaded images, perImage, and the status of each injected job.
 */
#include "engine/EngineTestSupport.h"

namespace lumerant::test {
namespace {

class ReadoutsTest : public EngineFixture
{
protected:
    // Loads count images named img0.png, img1.png, and so on, then waits for the scan. A failed
    // ASSERT here only returns from this helper, not from the test.
    void loadImages(BatchViewModel &engine, int count)
    {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls.append(image(QStringLiteral("img%1.png").arg(i)));
        engine.loadItems(urls);
        ASSERT_TRUE(waitForScan(engine));
    }
};

TEST_F(ReadoutsTest, PromptOnlyCountersGoStaleWhenThePromptChanges)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    const QUuid batch = QUuid::createUuid();
    // Two jobs share one batch and a third belongs to another, so selecting a preview batch
    // narrows the counters from 3 to 2.
    ImageJob done = makeJob(ImageJob::promptOnlySourcePath, JobStatus::completed);
    done.batchID = batch;
    ImageJob failed = makeJob(ImageJob::promptOnlySourcePath, JobStatus::failed);
    failed.batchID = batch;
    ImageJob older = makeJob(ImageJob::promptOnlySourcePath, JobStatus::waiting);
    older.batchID = QUuid::createUuid();
    BatchViewModelTestAccess::setJobs(*engine, {older, done, failed});
    BatchViewModelTestAccess::setLastStartedPrompt(*engine, QStringLiteral("a cat"));
    engine->setPrompt(QStringLiteral("a cat"));
    EXPECT_EQ(engine->previewTotal(), 3) << "no preview batch: every job counts";
    BatchViewModelTestAccess::setPreview(*engine, batch);
    EXPECT_EQ(engine->previewTotal(), 2);
    EXPECT_EQ(engine->previewCompleted(), 1);
    EXPECT_EQ(engine->previewFailed(), 1);
    // The prompt equals the last started one, so the title offers to generate again.
    EXPECT_EQ(engine->promptGenerateTitleKey(), QStringLiteral("promptGenerateAgain"));

    engine->setPrompt(QStringLiteral("a dog"));
    // A different prompt makes the counters stale: they drop to zero and the title switches to the
    // changed key.
    EXPECT_EQ(engine->previewTotal(), 0);
    EXPECT_EQ(engine->previewFailed(), 0);
    EXPECT_EQ(engine->promptGenerateTitleKey(), QStringLiteral("promptGenerateChanged"));
    // The comparison ignores surrounding whitespace, so "  a cat \n" matches "a cat" again.
    engine->setPrompt(QStringLiteral("  a cat \n"));
    EXPECT_EQ(engine->previewTotal(), 2);

    engine->setPrompt(QStringLiteral("a dog"));
    BatchViewModelTestAccess::setRunning(*engine, QUuid::createUuid());
    // A running batch keeps its counters even though the prompt differs.
    EXPECT_EQ(engine->previewTotal(), 2) << "a running batch is always shown";
}

TEST_F(ReadoutsTest, EstimatesFollowCountsSafeModeAndQuality)
{
    const auto engine = makeEngine(LumerantWorkflow::productModel);
    loadImages(*engine, 3);
    engine->setPerImage(15);
    // Three images at perImage 15 give 30, which is 10 per image while customer safe mode is on.
    EXPECT_EQ(engine->estimatedOutputCount(), 30);
    m_preferences.setBoolean(QStringLiteral("customerSafeMode"), false);
    // With safe mode off, all 15 count: 3 × 15 = 45. Suite mode then gives 18, which is 6 per
    // image.
    EXPECT_EQ(engine->estimatedOutputCount(), 45);
    engine->setSuiteMode(true);
    EXPECT_EQ(engine->estimatedOutputCount(), 18);

    const auto twoOutputs = makeEngine(LumerantWorkflow::faceSwap);
    loadImages(*twoOutputs, 1);
    twoOutputs->setPerImage(2);
    m_preferences.setString(QStringLiteral("aiImageQuality"), QStringLiteral("high"));
    // At high quality, two face-swap outputs cost 10 units (5 each) and two prompt-only outputs
    // cost 8 (4 each). At medium they cost 4 and 2, so the source image adds one unit per output.
    EXPECT_EQ(twoOutputs->estimatedCreditUnits(), 10);
    const auto promptOnly = makeEngine(LumerantWorkflow::promptOnly);
    promptOnly->setPerImage(2);
    promptOnly->setPrompt(QStringLiteral("sky"));
    EXPECT_EQ(promptOnly->estimatedCreditUnits(), 8);
    m_preferences.setString(QStringLiteral("aiImageQuality"), QStringLiteral("medium"));
    EXPECT_EQ(twoOutputs->estimatedCreditUnits(), 4);
    EXPECT_EQ(promptOnly->estimatedCreditUnits(), 2);
    promptOnly->setPrompt(QString());
    // A prompt-only engine with an empty prompt estimates nothing.
    EXPECT_EQ(promptOnly->estimatedOutputCount(), 0);
}

// The label of the Create button reads what the press sends: the jobs it makes (new sources only,
// when some are new) and the waiting jobs it runs with them.
TEST_F(ReadoutsTest, TheEstimateCountsEveryJobThePressSends)
{
    const auto engine = makeEngine(LumerantWorkflow::productModel);
    loadImages(*engine, 3);
    engine->setPerImage(2);
    const QString a = engine->images().at(0).toLocalFile();
    const QString b = engine->images().at(1).toLocalFile();
    const QString c = engine->images().at(2).toLocalFile();
    struct Row
    {
        const char *name;
        QList<ImageJob> jobs;
        qint64 outputs;
    };
    // Sources with no job get perImage new jobs, and waiting jobs are added on top. In "one source
    // new", only c has no job: 1 × 2 new plus a's 2 waiting jobs gives 4. A completed or failed
    // job is not sent. When every source already has a job, all three get new jobs.
    const QList<Row> rows{
        {"nothing queued", {}, 3 * 2},
        {"one source new", {makeJob(a), makeJob(a), makeJob(b, JobStatus::completed)}, 1 * 2 + 2},
        {"every source queued, nine waiting",
         {makeJob(a), makeJob(a), makeJob(a), makeJob(b), makeJob(b), makeJob(b), makeJob(c), makeJob(c), makeJob(c)},
         3 * 2 + 9},
        {"failed jobs are not sent", {makeJob(a, JobStatus::failed), makeJob(b), makeJob(c)}, 3 * 2 + 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        BatchViewModelTestAccess::setJobs(*engine, row.jobs);
        EXPECT_EQ(engine->estimatedOutputCount(), row.outputs);
        // Here each output costs 2 units.
        EXPECT_EQ(engine->estimatedCreditUnits(), row.outputs * 2) << "each with its source image";
    }
    // During a run the waiting jobs go anyway: a press adds only its new jobs.
    BatchViewModelTestAccess::setRunning(*engine, QUuid::createUuid());
    // During a run, waiting jobs are not counted again, so only the 3 × 2 new jobs remain.
    EXPECT_EQ(engine->estimatedOutputCount(), 3 * 2);

    const auto prompts = makeEngine(LumerantWorkflow::promptOnly);
    prompts->setPrompt(QStringLiteral("sky"));
    prompts->setPerImage(3);
    BatchViewModelTestAccess::setJobs(*prompts, {makeJob(ImageJob::promptOnlySourcePath), makeJob(ImageJob::promptOnlySourcePath),
                                                 makeJob(ImageJob::promptOnlySourcePath, JobStatus::completed)});
    // Prompt-only jobs: 3 new plus the 2 waiting ones; the completed job is not sent. At 1 unit
    // each, that gives 5.
    EXPECT_EQ(prompts->estimatedOutputCount(), 3 + 2);
    EXPECT_EQ(prompts->estimatedCreditUnits(), 5);
}

TEST_F(ReadoutsTest, StandbyCountsWaitingJobsAndUnqueuedImages)
{
    const auto promptOnly = makeEngine(LumerantWorkflow::promptOnly);
    promptOnly->setPrompt(QStringLiteral("sky"));
    promptOnly->setPerImage(3);
    // With no jobs, the prompt-only standby count is perImage. One completed job brings it to 0.
    EXPECT_EQ(promptOnly->standbyCount(), 3);
    BatchViewModelTestAccess::setJobs(*promptOnly, {makeJob(ImageJob::promptOnlySourcePath, JobStatus::completed)});
    EXPECT_EQ(promptOnly->standbyCount(), 0);

    const auto engine = makeEngine(LumerantWorkflow::productModel);
    loadImages(*engine, 3);
    engine->setPerImage(2);
    // Any job of any status queues its image.
    BatchViewModelTestAccess::setJobs(*engine, {makeJob(engine->images().first().toLocalFile(), JobStatus::failed),
                                                makeJob(engine->images().last().toLocalFile(), JobStatus::waiting)});
    // The first image has a failed job and the last a waiting one, so only the middle image is
    // unqueued: 1 waiting job plus 1 image × 2 gives 3.
    EXPECT_EQ(engine->standbyCount(), 1 + 1 * 2);

    engine->selectSource(engine->images().first());
    EXPECT_EQ(engine->selectedSourceURL(), engine->images().first());
    engine->removeSource(engine->images().first());
    engine->selectSource(QUrl::fromLocalFile(QStringLiteral("/nowhere.png")));
    // After the selected image is removed, selecting an unknown URL leaves the selection on the
    // first remaining image.
    EXPECT_EQ(engine->selectedSourceURL(), engine->images().first()) << "the selection moved to the first image";
}

} // namespace
} // namespace lumerant::test
