/*
 * Drives a WorkspaceComposer built over the fixture's real engine and checks what its
 * PromptComposerModel shows before, during and after runs. Each test opens a workflow and wires
 * the composer to the workspace, localizer and library. It then scripts or holds the backend's
 * answers and moves the virtual clock where debounce or double-click timing matters. The model's
 * progress card, run controls and titles are compared with the engine's state and with localized
 * texts. The last two tests cover the engine's adapter and the composer's lifetime: result-target
 * signals fire only on a real change, and a model exists only once all stores are set and only
 * until the workspace goes.
 */
#include <QSignalSpy>

#include "views/workspace/BatchComposerEngine.h"
#include "views/workspace/PromptComposerModel.h"
#include "views/common/ViewsTestSupport.h"
#include "views/workspace/WorkspaceComposer.h"
#include "views/workspace/WorkspaceTestSupport.h"

namespace lumerant::test {
namespace {

using namespace std::chrono_literals;

// The composer as the page makes it, over a real engine in a private data folder.
class ComposerEngineTest : public WorkspaceFixture
{
protected:
    // Sets the workspace, localizer and library in that order; the model appears only after the
    // library, so the assertion fails if any store is missing.
    void compose(LumerantWorkflow workflow)
    {
        open(workflow);
        m_composer.setWorkspace(m_workspace.get());
        m_composer.setLocalizer(&*m_texts);
        m_composer.setLibrary(&m_library);
        ASSERT_NE(m_composer.model(), nullptr);
    }

    PromptComposerModel &model() { return *m_composer.model(); }
    // Looks a text up by key so titles are compared in whatever language the localizer holds, not
    // as literal English.
    QString text(const char *key) { return m_texts->t(QString::fromLatin1(key)); }

    // Ready to run a prompt-only batch of `count` images; the debounced draft save is done.
    void readyPrompt(const QString &prompt, qint64 count)
    {
        makeReady(*m_engine);
        model().setPrompt(prompt);
        m_engine->setPerImage(count);
        m_clock.advance(1s);
    }

    bool runToTheEnd()
    {
        // Waits for both conditions because the engine can leave the running state while a worker
        // is still finishing; waitFor returns false on timeout, so callers assert on it.
        return waitFor([this] { return !m_engine->isRunning() && m_engine->activeWorkers() == 0; });
    }

    TestLocalizer m_texts;
    WorkspaceComposer m_composer;
};

TEST_F(ComposerEngineTest, ARunEndsInTheCardAndTheRecentPromptsAndAnEditedPromptEmptiesTheCard)
{
    compose(LumerantWorkflow::promptOnly);
    // The backend fails only call index 1 and answers every other call with a 12x12 PNG, so a
    // batch of three ends with 2 done and 1 failed.
    m_backend.answer = [](const ScriptedBackend::Call &, int index) -> Result<QByteArray, ServiceError> {
        if (index == 1)
            return ServiceError(AppError::invalidImage());
        return encodedImage(QSize(12, 12), "png");
    };
    // A concurrency of one is also the last argument of the admission summary checked once the run
    // starts.
    m_concurrency.update(1);
    readyPrompt(QStringLiteral("a lighthouse"), 3);
    // Before any run, the generate button's summary is the cost estimate itself.
    EXPECT_EQ(model().generateSummary(), model().estimateSummary());

    model().generate();
    ASSERT_TRUE(m_engine->isRunning());
    EXPECT_EQ(model().generateTitle(), text("queueAdd"));
    EXPECT_TRUE(model().progressWorking());
    EXPECT_FALSE(model().concurrencyEnabled());
    EXPECT_EQ(model().generateSummary(), m_texts->queueAdmissionSummary(3, m_engine->running(), 1));
    ASSERT_TRUE(runToTheEnd());

    EXPECT_EQ(model().progressTotal(), 3);
    EXPECT_EQ(model().progressDone(), 2);
    EXPECT_EQ(model().progressFailed(), 1);
    // Failures count as finished work: (2 done + 1 failed) / 3 total gives 100.
    EXPECT_EQ(model().progressPercentage(), 100);
    EXPECT_FALSE(model().progressStatusShown());
    EXPECT_TRUE(model().retryEnabled());
    EXPECT_EQ(model().generateTitle(), text("promptGenerateAgain"));
    EXPECT_EQ(model().recentPrompts(), QStringList{QStringLiteral("a lighthouse")});

    // Another prompt is another task: the card empties and there is no failure to retry.
    model().setPrompt(QStringLiteral("a harbour"));
    EXPECT_EQ(model().progressTotal(), 0);
    EXPECT_EQ(model().progressPercentage(), 0);
    EXPECT_FALSE(model().retryEnabled());
    EXPECT_EQ(model().generateTitle(), text("promptGenerateChanged"));

    // Leading spaces and the trailing newline are ignored when prompts are compared, so this
    // brings back the finished card with its retry.
    model().setPrompt(QStringLiteral("  a lighthouse\n"));
    EXPECT_EQ(model().progressTotal(), 3);
    EXPECT_EQ(model().progressPercentage(), 100);
    EXPECT_TRUE(model().retryEnabled());
}

TEST_F(ComposerEngineTest, PauseAndResumeReachTheEngineOnlyDuringARun)
{
    compose(LumerantWorkflow::promptOnly);
    // Holding keeps every backend call pending, so the run cannot end until the release.
    m_backend.hold = true;
    readyPrompt(QStringLiteral("rain"), 2);
    // With no run yet, a pause never reaches the engine.
    model().pause();
    EXPECT_FALSE(m_engine->isPaused());

    model().generate();
    ASSERT_TRUE(waitFor([this] { return !m_backend.calls.isEmpty(); }));
    model().pause();
    EXPECT_TRUE(m_engine->isPaused());
    EXPECT_FALSE(model().pauseEnabled());
    EXPECT_TRUE(model().resumeEnabled());
    EXPECT_TRUE(model().progressWorking()) << "a paused run still works";
    model().resume();
    EXPECT_FALSE(m_engine->isPaused());

    // Stop comes before the release so the held calls end inside a stopped run.
    model().stop();
    m_backend.release();
    ASSERT_TRUE(runToTheEnd());
    EXPECT_FALSE(model().pauseEnabled());
    EXPECT_FALSE(model().resumeEnabled());
    EXPECT_FALSE(model().stopEnabled());
}

TEST_F(ComposerEngineTest, TheConsentDisclosureHoldsTheShortcut)
{
    compose(LumerantWorkflow::promptOnly);
    // Signed in with an output chosen but without makeReady, so generate stops at the AI data
    // disclosure instead of queuing.
    m_session.update(QStringLiteral("id-token"));
    chooseOutput(*m_engine, outputPath());
    model().setPrompt(QStringLiteral("rain"));

    model().generate();
    ASSERT_TRUE(m_engine->showAIDataDisclosure());
    m_clock.advance(1s); // past the double-click interval: only the disclosure holds the shortcut
    EXPECT_FALSE(model().generateFromShortcut(false));
    EXPECT_TRUE(m_engine->jobs().isEmpty());
    EXPECT_FALSE(m_engine->isRunning());
}

TEST_F(ComposerEngineTest, TheViewerGoesBackToTheFirstResultOnlyWhenItsTargetChanges)
{
    open(LumerantWorkflow::productModel);
    // The adapter wraps the engine without owning it; the spy is cleared after loading images
    // because loading may already move the target.
    BatchComposerEngine adapter(*m_engine);
    QSignalSpy moved(&adapter, &ComposerEngine::resultTargetChanged);
    const QList<QUrl> images = loadImages({QStringLiteral("a.png"), QStringLiteral("b.png")});
    moved.clear();

    const QUuid batch = QUuid::createUuid();
    // A preview set to the batch already shown emits nothing, so the count stays at one.
    BatchViewModelTestAccess::setPreview(*m_engine, batch);
    EXPECT_EQ(moved.count(), 1);
    BatchViewModelTestAccess::setPreview(*m_engine, batch);
    EXPECT_EQ(moved.count(), 1) << "the same batch again";
    m_engine->selectSource(images.at(1));
    EXPECT_EQ(moved.count(), 2);
    m_engine->selectSource(images.at(1));
    EXPECT_EQ(moved.count(), 2) << "the same source again";
    EXPECT_TRUE(adapter.hasSourceImages());
    EXPECT_EQ(adapter.currentPreviewBatchID(), batch);
}

TEST_F(ComposerEngineTest, ThePageHasAComposerOnlyWhileItsWorkspaceLives)
{
    open(LumerantWorkflow::faceSwap);
    QSignalSpy changed(&m_composer, &WorkspaceComposer::modelChanged);
    m_composer.setWorkspace(m_workspace.get());
    m_composer.setLocalizer(&*m_texts);
    EXPECT_EQ(m_composer.model(), nullptr);
    m_composer.setLibrary(&m_library);
    ASSERT_NE(m_composer.model(), nullptr);
    EXPECT_EQ(m_composer.model()->workflow(), LumerantWorkflow::faceSwap);
    PromptComposerModel *made = m_composer.model();
    // Handing over the same workspace and library again must not rebuild the model.
    m_composer.setWorkspace(m_workspace.get());
    m_composer.setLibrary(&m_library);
    EXPECT_EQ(m_composer.model(), made) << "the same stores again keep the composer";

    m_workspace.reset();
    EXPECT_EQ(m_composer.model(), nullptr);
    // One change when the model was made and one when the workspace reset cleared it.
    EXPECT_EQ(changed.count(), 2);
    // The engine outlives the workspace; its prompt changes here while the composer holds no
    // model.
    m_engine->setPrompt(QStringLiteral("still here"));
}

} // namespace
} // namespace lumerant::test
