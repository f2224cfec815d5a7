/*
 * These tests check how WorkspaceViewModel derives its panels, composer text keys, content width
 * and enabled settings from engine state built through WorkspaceFixture. Each case opens a
 * workflow and optionally loads images or references. It then sets engine flags and only
 * afterwards reads the view model, so every value is read after the state it depends on is in
 * place. The fixture subclass adds nothing of its own.
 */
#include "views/workspace/WorkspaceTestSupport.h"

namespace lumerant::test {
namespace {

class WorkspacePanelsTest : public WorkspaceFixture
{
};

TEST_F(WorkspacePanelsTest, PanelsAndComposerKeysFollowWorkflowModeAndImages)
{
    struct Case
    {
        LumerantWorkflow workflow;
        bool free;
        bool images;
        WorkspaceViewModel::PreviewPanel preview;
        WorkspaceViewModel::ContextPanel context;
        WorkspaceViewModel::OptionsPanel options;
        const char *title, *hint, *modeHelp, *description;
        bool inputSlot;
    };
    using W = LumerantWorkflow;
    using P = WorkspaceViewModel::PreviewPanel;
    using C = WorkspaceViewModel::ContextPanel;
    using O = WorkspaceViewModel::OptionsPanel;
    // In free mode, prompt-only and face swap switch to the prompt panels, while product model
    // keeps its source viewer and gets its own free context panel. The free product hint differs
    // only by whether images are loaded. The input slot is active in exactly the rows that show
    // the source comparison viewer.
    const Case cases[] = {
        {W::promptOnly, false, false, P::PromptResultViewer, C::PromptModePanel, O::PromptOptionsPanel, "promptIdeaTitle",
         "promptAutoHint", "workflowModeHelp", "workflow_promptOnlyDescription", false},
        {W::faceSwap, false, true, P::SourceComparisonViewer, C::SourceReferencePanel, O::SourceSettingsPanel,
         "promptIdeaTitle", "promptAutoHint", "workflowModeHelp", "workflow_faceSwapDescription", true},
        {W::faceSwap, true, true, P::PromptResultViewer, C::PromptModePanel, O::PromptOptionsPanel,
         "freeWorkflowPromptTitle", "freeWorkflowPromptHint", "workflowModeHelp", "workflow_faceSwapFreeDescription",
         false},
        {W::productModel, false, true, P::SourceComparisonViewer, C::SourceReferencePanel, O::SourceSettingsPanel,
         "promptIdeaTitle", "promptAutoHint", "workflowModeHelp", "workflow_productModelDescription", true},
        {W::productModel, true, false, P::SourceComparisonViewer, C::ProductFreeContextPanel, O::SourceSettingsPanel,
         "freeWorkflowPromptTitle", "freeWorkflowPromptHint", "freeProductWorkflowModeHelp",
         "workflow_productModelFreeDescription", true},
        {W::productModel, true, true, P::SourceComparisonViewer, C::ProductFreeContextPanel, O::SourceSettingsPanel,
         "freeWorkflowPromptTitle", "freeProductPromptHint", "freeProductWorkflowModeHelp",
         "workflow_productModelFreeDescription", true},
    };
    for (const Case &c : cases) {
        open(c.workflow);
        if (c.images)
            loadImages({QStringLiteral("a.png")});
        // Free mode is set after the images load, so the panels must follow the engine's current
        // flag rather than the state at opening.
        m_engine->setIsFreeMode(c.free);
        const WorkspaceViewModel &w = *m_workspace;
        SCOPED_TRACE((rawValue(c.workflow) + (c.free ? " free" : "") + (c.images ? " images" : "")).toStdString());
        EXPECT_EQ(w.previewPanel(), c.preview);
        EXPECT_EQ(w.contextPanel(), c.context);
        EXPECT_EQ(w.optionsPanel(), c.options);
        EXPECT_EQ(w.promptComposerTitleKey(), c.title);
        EXPECT_EQ(w.promptComposerHintKey(), c.hint);
        EXPECT_EQ(w.workflowModeHelpKey(), c.modeHelp);
        EXPECT_EQ(w.workflowDescriptionKey(), c.description);
        EXPECT_EQ(w.inputSlotActive(), c.inputSlot);
    }
}

TEST_F(WorkspacePanelsTest, ContentWidthStaysBetweenOnePointAndTheCap)
{
    // The cases show a reduction of 36 at 500, a cap of 1280 at 2000 and a floor of 1 at 20, where
    // the same reduction would go below zero.
    EXPECT_EQ(WorkspaceViewModel::contentWidth(500), 464);
    EXPECT_EQ(WorkspaceViewModel::contentWidth(2000), 1280);
    EXPECT_EQ(WorkspaceViewModel::contentWidth(20), 1);
}

TEST_F(WorkspacePanelsTest, SettingsEnableRules)
{
    struct Case
    {
        // The engine selects its first image, so images come with a selected source.
        bool references, keepIdentity, images, running;
        bool identity, attributes, strict, acceptance, suite;
    };
    // Keep-identity is on only with references. Reference attributes need both references and
    // keep-identity. Strict and variation acceptance are on only in the rows that have
    // keep-identity and a selected image. While a run is in progress, all five are off.
    const Case cases[] = {
        {false, false, false, false, false, false, false, false, true},
        {false, true, true, false, false, false, true, true, true},
        {true, false, false, false, true, false, false, false, true},
        {true, true, false, false, true, true, false, false, true},
        {true, true, true, false, true, true, true, true, true},
        {true, true, true, true, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "references " << c.references << " keep " << c.keepIdentity << " images "
                                        << c.images << " running " << c.running);
        open(LumerantWorkflow::productModel);
        if (c.references)
            m_engine->addReferences({image(QStringLiteral("refs/r.png"))});
        m_engine->setMaintainReference(c.keepIdentity);
        if (c.images)
            loadImages({QStringLiteral("a.png")});
        // Guards the table: if loading images did not select a source, the enable expectations
        // would be checking a different state.
        ASSERT_EQ(m_engine->selectedSourceURL().has_value(), c.images);
        setRunning(c.running);
        const WorkspaceViewModel &w = *m_workspace;
        EXPECT_EQ(w.keepIdentityEnabled(), c.identity);
        EXPECT_EQ(w.referenceAttributesEnabled(), c.attributes);
        EXPECT_EQ(w.strictEnabled(), c.strict);
        EXPECT_EQ(w.variationAcceptanceEnabled(), c.acceptance);
        EXPECT_EQ(w.commerceSuiteEnabled(), c.suite);
        EXPECT_EQ(w.variationMenuEnabled(), !c.running);
        // Running is cleared so the next case starts idle.
        setRunning(false);
    }
}

TEST_F(WorkspacePanelsTest, StrictTextsAndProductRowsPerWorkflow)
{
    open(LumerantWorkflow::faceSwap);
    EXPECT_EQ(m_workspace->strictTitleKey(), "faceStrict");
    EXPECT_EQ(m_workspace->strictHelpKey(), "faceStrictHelp");
    EXPECT_FALSE(m_workspace->showsProductRows());
    open(LumerantWorkflow::productModel);
    EXPECT_EQ(m_workspace->strictTitleKey(), "strict");
    EXPECT_EQ(m_workspace->strictHelpKey(), "strictHelp");
    EXPECT_TRUE(m_workspace->showsProductRows());
    // The second, unknown profile name is ignored, so the earlier lifestyle choice stays on the
    // engine.
    m_workspace->chooseVariationProfile(QStringLiteral("lifestyle"));
    m_workspace->chooseVariationProfile(QStringLiteral("nonsense"));
    EXPECT_EQ(m_engine->variationProfile(), ProductModelVariationProfile::lifestyle);
}

} // namespace
} // namespace lumerant::test
