#include "engine/EngineTestSupport.h"

namespace lumerant::test {
namespace {

class ReadoutsTest : public EngineFixture
{
protected:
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
    EXPECT_EQ(engine->promptGenerateTitleKey(), QStringLiteral("promptGenerateAgain"));

    engine->setPrompt(QStringLiteral("a dog"));
    EXPECT_EQ(engine->previewTotal(), 0);
    EXPECT_EQ(engine->previewFailed(), 0);
    EXPECT_EQ(engine->promptGenerateTitleKey(), QStringLiteral("promptGenerateChanged"));
    engine->setPrompt(QStringLiteral("  a cat \n"));
    EXPECT_EQ(engine->previewTotal(), 2);

    engine->setPrompt(QStringLiteral("a dog"));
    BatchViewModelTestAccess::setRunning(*engine, QUuid::createUuid());
    EXPECT_EQ(engine->previewTotal(), 2) << "a running batch is always shown";
}

TEST_F(ReadoutsTest, EstimatesFollowCountsSafeModeAndQuality)
{
    const auto engine = makeEngine(LumerantWorkflow::productModel);
    loadImages(*engine, 3);
    engine->setPerImage(15);
    EXPECT_EQ(engine->estimatedOutputCount(), 30);
    m_preferences.setBoolean(QStringLiteral("customerSafeMode"), false);
    EXPECT_EQ(engine->estimatedOutputCount(), 45);
    engine->setSuiteMode(true);
    EXPECT_EQ(engine->estimatedOutputCount(), 18);

    const auto twoOutputs = makeEngine(LumerantWorkflow::faceSwap);
    loadImages(*twoOutputs, 1);
    twoOutputs->setPerImage(2);
    m_preferences.setString(QStringLiteral("aiImageQuality"), QStringLiteral("high"));
    EXPECT_EQ(twoOutputs->estimatedCreditUnits(), 10);
    const auto promptOnly = makeEngine(LumerantWorkflow::promptOnly);
    promptOnly->setPerImage(2);
    promptOnly->setPrompt(QStringLiteral("sky"));
    EXPECT_EQ(promptOnly->estimatedCreditUnits(), 8);
    m_preferences.setString(QStringLiteral("aiImageQuality"), QStringLiteral("medium"));
    EXPECT_EQ(twoOutputs->estimatedCreditUnits(), 4);
    EXPECT_EQ(promptOnly->estimatedCreditUnits(), 2);
    promptOnly->setPrompt(QString());
    EXPECT_EQ(promptOnly->estimatedOutputCount(), 0);
}

TEST_F(ReadoutsTest, StandbyCountsWaitingJobsAndUnqueuedImages)
{
    const auto promptOnly = makeEngine(LumerantWorkflow::promptOnly);
    promptOnly->setPrompt(QStringLiteral("sky"));
    promptOnly->setPerImage(3);
    EXPECT_EQ(promptOnly->standbyCount(), 3);
    BatchViewModelTestAccess::setJobs(*promptOnly, {makeJob(ImageJob::promptOnlySourcePath, JobStatus::completed)});
    EXPECT_EQ(promptOnly->standbyCount(), 0);

    const auto engine = makeEngine(LumerantWorkflow::productModel);
    loadImages(*engine, 3);
    engine->setPerImage(2);
    // Any job of any status queues its image.
    BatchViewModelTestAccess::setJobs(*engine, {makeJob(engine->images().first().toLocalFile(), JobStatus::failed),
                                                makeJob(engine->images().last().toLocalFile(), JobStatus::waiting)});
    EXPECT_EQ(engine->standbyCount(), 1 + 1 * 2);

    engine->selectSource(engine->images().first());
    EXPECT_EQ(engine->selectedSourceURL(), engine->images().first());
    engine->removeSource(engine->images().first());
    engine->selectSource(QUrl::fromLocalFile(QStringLiteral("/nowhere.png")));
    EXPECT_EQ(engine->selectedSourceURL(), engine->images().first()) << "the selection moved to the first image";
}

} // namespace
} // namespace lumerant::test
