/*
 * Tests the engine's in-memory rules: the defaults for each workflow, how free mode overrides the
 * mode, debounced draft saves, input checks, ratios and choices read from preferences, how the
 * output folder is picked, run sessions and the safe cap, settings for jobs, localized alerts, and
 * which setters emit signals. The fixture's storedDraft reads the draft file back through
 * Persistence to see whether a save has happened. Tests drive the fake clock and the fixture's
 * m_preferences, m_concurrency, m_gate and m_desktop, and use BatchViewModelTestAccess to set or
 * read private state.
 */
#include <QSignalSpy>

#include "engine/EngineTestSupport.h"
#include "localisation/Localizer.h"

namespace lumerant::test {
namespace {

using namespace std::chrono_literals;

class EngineStateTest : public EngineFixture
{
protected:
    std::optional<WorkflowDraft> storedDraft(LumerantWorkflow workflow)
    {
        const auto loaded = Persistence(dataPath()).loadThrowing<WorkflowDraft>(BatchViewModel::draftFileName(workflow));
        // No loaded value maps to nullopt, so EXPECT_FALSE(storedDraft(...)) means "not written
        // yet".
        return loaded ? std::optional(loaded.value()) : std::nullopt;
    }
};

// Expected construction values for one workflow: the visible mode, the mode kept under free mode,
// and the maintain-reference default.
struct InitialValues
{
    LumerantWorkflow workflow;
    GenerationMode mode;
    GenerationMode controlledMode;
    bool maintainReference;
};

TEST_F(EngineStateTest, EachWorkflowStartsWithItsDefaultsAndSavesNoDraft)
{
    const QList<InitialValues> cases{
        {LumerantWorkflow::promptOnly, GenerationMode::anime, GenerationMode::model, false},
        {LumerantWorkflow::faceSwap, GenerationMode::model, GenerationMode::model, true},
        {LumerantWorkflow::productModel, GenerationMode::modelAndBackground, GenerationMode::modelAndBackground, true},
    };
    for (const InitialValues &expected : cases) {
        SCOPED_TRACE(rawValue(expected.workflow).toStdString());
        const auto engine = makeEngine(expected.workflow);
        EXPECT_EQ(engine->mode(), expected.mode);
        EXPECT_EQ(BatchViewModelTestAccess::controlledMode(*engine), expected.controlledMode);
        EXPECT_EQ(engine->maintainReference(), expected.maintainReference);
        EXPECT_TRUE(engine->strict());
        EXPECT_TRUE(engine->referenceFace());
        EXPECT_EQ(engine->ratio(), AspectRatioOption::square);
        EXPECT_EQ(m_clock.pendingSleepers(), 0) << "construction scheduled a draft save";
    }
}

TEST_F(EngineStateTest, ConstructionPushesTheSavedConcurrencyIntoTheGate)
{
    // The saved concurrency (2) differs from the gate's limit (3), so the check shows that
    // construction overwrote the gate.
    m_concurrency.update(2);
    m_gate.updateLimit(3);
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    EXPECT_EQ(m_gate.limit(), 2);
}

TEST_F(EngineStateTest, FreeModeOwnsTheModeOutsideThePromptOnlyWindow)
{
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    engine->setIsFreeMode(true);
    EXPECT_EQ(engine->mode(), GenerationMode::free);
    EXPECT_EQ(BatchViewModelTestAccess::controlledMode(*engine), GenerationMode::model);
    // While free mode is on, setMode changes nothing: after free mode is turned off, the mode is
    // model, not background.
    engine->setMode(GenerationMode::background);
    EXPECT_EQ(engine->mode(), GenerationMode::free);
    engine->setIsFreeMode(false);
    EXPECT_EQ(engine->mode(), GenerationMode::model);

    const auto promptOnly = makeEngine(LumerantWorkflow::promptOnly);
    promptOnly->setIsFreeMode(true);
    // In the promptOnly window free mode leaves mode() at anime, but captured generation settings
    // use free.
    EXPECT_EQ(promptOnly->mode(), GenerationMode::anime);
    EXPECT_EQ(promptOnly->captureGenerationSettings().mode, GenerationMode::free);
}

TEST_F(EngineStateTest, DraftIsWrittenOnceAfterABurstOfChanges)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    // Ten changes 30ms apart: the last one is at 270ms and the clock reads 300ms when the loop
    // ends.
    for (int i = 0; i < 10; ++i) {
        engine->setPrompt(QStringLiteral("cat").repeated(i + 1));
        m_clock.advance(30ms);
    }
    EXPECT_FALSE(storedDraft(LumerantWorkflow::promptOnly));
    m_clock.advance(349ms);
    QTest::qWait(0);
    // At 649ms nothing is written yet; at 650ms the single save fires.
    EXPECT_FALSE(storedDraft(LumerantWorkflow::promptOnly));
    m_clock.advance(1ms);
    ASSERT_TRUE(waitFor([this] { return storedDraft(LumerantWorkflow::promptOnly).has_value(); }));
    EXPECT_EQ(storedDraft(LumerantWorkflow::promptOnly)->prompt, QStringLiteral("cat").repeated(10));
    // A revision of 1 shows the burst produced one write, not ten.
    EXPECT_EQ(engine->persistenceRevision(), 1u);
}

TEST_F(EngineStateTest, OnlyARealFreeModeChangeSchedulesASave)
{
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    // false is already the default, so this is no change and no save is queued.
    engine->setIsFreeMode(false);
    EXPECT_EQ(m_clock.pendingSleepers(), 0);
    // Assigning the same prompt still queues one save, though it emits no promptChanged (see
    // AlertPairAndChangeSignals).
    engine->setPrompt(engine->prompt());
    EXPECT_EQ(m_clock.pendingSleepers(), 1);
}

TEST_F(EngineStateTest, UsableInputFollowsTheWorkflow)
{
    const auto faceSwap = makeEngine(LumerantWorkflow::faceSwap);
    faceSwap->loadItems({image(QStringLiteral("a.png"))});
    ASSERT_TRUE(waitForScan(*faceSwap));
    // A whitespace-only prompt does not count, so an image alone is not enough for faceSwap;
    // adding a reference is.
    faceSwap->setPrompt(QStringLiteral("   \n"));
    EXPECT_FALSE(faceSwap->hasUsableInput());
    faceSwap->addReferences({image(QStringLiteral("ref/face.png"))});
    EXPECT_TRUE(faceSwap->hasUsableInput());

    const auto product = makeEngine(LumerantWorkflow::productModel);
    product->setIsFreeMode(true);
    // In free mode a product window with no images counts as prompt-only; loading an image ends
    // that, and the missing-input text becomes the free-prompt one.
    EXPECT_TRUE(product->promptOnly());
    product->loadItems({image(QStringLiteral("shoe.png"))});
    ASSERT_TRUE(waitForScan(*product));
    EXPECT_FALSE(product->promptOnly());
    EXPECT_EQ(product->missingInputMessage(), Localizer::textFor(m_preferences, QStringLiteral("missingFreePromptInput")));
}

TEST_F(EngineStateTest, EffectiveRatioAndChoicesFromPreferences)
{
    const auto engine = makeEngine(LumerantWorkflow::productModel);
    engine->setRatio(AspectRatioOption::original);
    // Original cannot be kept here and resolves to square; a suite for Instagram turns 16:9 into
    // 4:5.
    EXPECT_EQ(engine->effectiveRatio(), AspectRatioOption::square);
    engine->setSuiteMode(true);
    engine->setCommercePlatform(CommercePlatform::instagram);
    engine->setRatio(AspectRatioOption::sixteenNine);
    EXPECT_EQ(engine->effectiveRatio(), AspectRatioOption::fourFive);

    // An unknown provider falls back to openAI. "ultra" is refused as the model under openAI but
    // taken under animeapi, and the capture carries it as a string. The quality value "HIGH"
    // resolves to medium.
    m_preferences.setString(QStringLiteral("aiImageProvider"), QStringLiteral("mystery"));
    EXPECT_EQ(engine->selectedImageProvider(), ImageProvider::openAI);
    m_preferences.setString(QStringLiteral("aiImageModel"), QStringLiteral("ultra"));
    EXPECT_EQ(engine->selectedImageModel(), ImageModelChoice::automatic);
    m_preferences.setString(QStringLiteral("aiImageProvider"), QStringLiteral("animeapi"));
    EXPECT_EQ(engine->selectedImageModel(), ImageModelChoice::ultra);
    EXPECT_EQ(engine->captureGenerationSettings().model, QStringLiteral("ultra"));
    m_preferences.setString(QStringLiteral("aiImageQuality"), QStringLiteral("HIGH"));
    EXPECT_EQ(engine->captureGenerationSettings().quality, ImageOutputQuality::medium);
}

TEST_F(EngineStateTest, OutputFolderRefusesTheTrashAndFollowsThePreviewBatch)
{
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    EXPECT_FALSE(engine->outputFolder());
    chooseOutput(*engine, outputPath());
    // The generated images go into an AI_OUTPUT subfolder of the chosen folder.
    EXPECT_EQ(engine->outputFolder()->toLocalFile(), outputPath() + QStringLiteral("/AI_OUTPUT"));

    ImageJob promptJob = makeJob(ImageJob::promptOnlySourcePath);
    promptJob.batchID = QUuid::createUuid();
    BatchViewModelTestAccess::setJobs(*engine, {promptJob});
    BatchViewModelTestAccess::setPreview(*engine, promptJob.batchID);
    // Previewing a prompt-only batch switches the subfolder to AI_GENERATED.
    EXPECT_EQ(engine->outputFolder()->toLocalFile(), outputPath() + QStringLiteral("/AI_GENERATED"));

    // A folder reached through a link into the trash is the trash.
    const QString trash = m_root.path() + QStringLiteral("/.Trash/old");
    QDir().mkpath(trash);
    QFile::link(trash, m_root.path() + QStringLiteral("/innocent"));
    const auto other = makeEngine(LumerantWorkflow::faceSwap);
    // Queues the folder picker's answer: a link that points into .Trash, which the choice must
    // refuse.
    m_desktop.outputAnswers.append(QUrl::fromLocalFile(m_root.path() + QStringLiteral("/innocent")));
    EXPECT_FALSE(awaitResult(other->chooseOutputLocation()));
    EXPECT_EQ(other->alertLocalizationKey(), QStringLiteral("outputLocationInvalid"));
}

TEST_F(EngineStateTest, RunIdentityAndSafeCap)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    // Ending with no run id while idle leaves the engine not running.
    engine->endGenerationSession(std::nullopt);
    EXPECT_FALSE(engine->isRunning());

    const QUuid run = QUuid::createUuid();
    m_concurrency.beginSession(run);
    BatchViewModelTestAccess::setRunning(*engine, run);
    EXPECT_TRUE(engine->generationRunIsActive(run));
    // A run id that does not match is ignored; only the active run's id ends the session and frees
    // its concurrency slot.
    engine->endGenerationSession(QUuid::createUuid());
    EXPECT_TRUE(engine->isRunning());
    engine->endGenerationSession(run);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->generationRunIsActive(run));
    EXPECT_EQ(m_concurrency.activeSessions(), 0);

    engine->setPerImage(15);
    // With customerSafeMode set to false, 15 outputs are kept.
    m_preferences.setBoolean(QStringLiteral("customerSafeMode"), false);
    engine->enforceSafeSettings();
    EXPECT_EQ(engine->perImage(), 15);
    // With the key removed, safe mode applies again and perImage is capped at 10.
    m_preferences.remove(QStringLiteral("customerSafeMode"));
    engine->enforceSafeSettings();
    EXPECT_EQ(engine->perImage(), 10);
}

TEST_F(EngineStateTest, SettingsOfAJobWithoutFrozenSettings)
{
    const auto engine = makeEngine(LumerantWorkflow::productModel);
    engine->setVariationProfile(ProductModelVariationProfile::dynamic);
    engine->setIsFreeMode(true);
    const ImageJob restored = makeJob(QStringLiteral("/photos/shoe.jpg"));
    // A job with no frozen settings takes the engine's current ones, including the variation
    // profile that the free-mode capture leaves out.
    EXPECT_EQ(engine->settings(restored).variationProfile, ProductModelVariationProfile::dynamic);
    EXPECT_FALSE(engine->captureGenerationSettings().variationProfile);

    ImageJob frozen = restored;
    frozen.generationSettings = engine->captureGenerationSettings();
    frozen.generationSettings->ratio = AspectRatioOption::nineTwenty;
    // Frozen settings are returned as they are, even the ratio changed after capture.
    EXPECT_EQ(engine->settings(frozen), *frozen.generationSettings);

    const ImageJob promptJob = makeJob(ImageJob::promptOnlySourcePath);
    // A prompt-only job always runs free and not strict, whatever the engine's strict default.
    EXPECT_EQ(engine->settings(promptJob).mode, GenerationMode::free);
    EXPECT_FALSE(engine->settings(promptJob).strict);
}

TEST_F(EngineStateTest, TextsFollowTheLanguageOfTheEnginesOwnPreferences)
{
    // The language is read from the engine's own preferences, so both texts come from the Japanese
    // table and differ from the English one.
    m_preferences.setString(AppLanguages::preferenceKey, QStringLiteral("ja"));
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    engine->presentLocalizedAlert(QStringLiteral("noImages"));
    EXPECT_EQ(engine->alert(), Localizer::tableText(QStringLiteral("noImages"), AppLanguage::ja));
    EXPECT_EQ(engine->missingInputMessage(), Localizer::tableText(QStringLiteral("missingPromptInput"), AppLanguage::ja));
    EXPECT_NE(engine->missingInputMessage(), Localizer::tableText(QStringLiteral("missingPromptInput"), AppLanguage::en));
}

TEST_F(EngineStateTest, AlertPairAndChangeSignals)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    QSignalSpy alerts(engine.get(), &BatchViewModel::alertChanged);
    QSignalSpy keys(engine.get(), &BatchViewModel::alertLocalizationKeyChanged);
    // One call sets both the key and its localized text, emitting one signal of each kind.
    engine->presentLocalizedAlert(QStringLiteral("noImages"));
    EXPECT_EQ(engine->alertLocalizationKey(), QStringLiteral("noImages"));
    EXPECT_EQ(engine->alert(), Localizer::textFor(m_preferences, QStringLiteral("noImages")));
    // The text stays the same and the key goes to none, so only the key signal fires (keys reaches
    // 2).
    BatchViewModelTestAccess::setAlert(*engine, std::nullopt, engine->alert());
    EXPECT_EQ(alerts.count(), 1) << "the same text without its key moves only the key";
    EXPECT_EQ(keys.count(), 2);
    // Dismissing clears the text; the key is already empty, so keys stays at 2. A second dismiss
    // emits nothing.
    engine->dismissAlert();
    EXPECT_FALSE(engine->alert());
    engine->dismissAlert();
    EXPECT_EQ(alerts.count(), 2) << "a dismissed alert dismissed again is no change";
    EXPECT_EQ(keys.count(), 2);

    QSignalSpy prompts(engine.get(), &BatchViewModel::promptChanged);
    QSignalSpy changes(engine.get(), &BatchViewModel::changed);
    // Assigning the current prompt emits neither promptChanged nor changed.
    engine->setPrompt(engine->prompt());
    EXPECT_EQ(prompts.count(), 0) << "observers hear changes, not assignments";
    EXPECT_EQ(changes.count(), 0);
    QSignalSpy usable(engine.get(), &BatchViewModel::hasUsableInputChanged);
    QSignalSpy waiting(engine.get(), &BatchViewModel::waitingChanged);
    // Going from an empty prompt to text changes the usable-input read-out for promptOnly, so it
    // is announced once.
    engine->setPrompt(QStringLiteral("a lighthouse"));
    EXPECT_EQ(prompts.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(usable.count(), 1);
    // The prompt changes, but usable input stays true and is not announced again; waiting never
    // changes here.
    engine->setPrompt(QStringLiteral("a lighthouse at dusk"));
    EXPECT_EQ(usable.count(), 1) << "a read-out that keeps its value is not announced";
    EXPECT_EQ(waiting.count(), 0);
}

} // namespace
} // namespace lumerant::test
