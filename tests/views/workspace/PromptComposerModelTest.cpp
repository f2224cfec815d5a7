/*
 * Checks PromptComposerModel against a FakeComposerEngine, a real WorkspaceViewState, a
 * LibraryStore kept in a temporary folder, shared concurrency settings and a virtual clock. Each
 * test builds its model through composer() and then steers it by writing engine fields, view-state
 * setters, library writes or clock advances. It asserts on the model's texts and flags and on the
 * engine call log. Button titles and summaries are checked against the English strings unless a
 * test switches the language.
 */
#include <gtest/gtest.h>

#include <QCoroTask>
#include <QGuiApplication>
#include <QStyleHints>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/VirtualClock.h"
#include "library/LibraryStore.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "views/workspace/FakeComposerEngine.h"
#include "views/workspace/PromptComposerModel.h"
#include "views/common/ViewsTestSupport.h"
#include "views/workspace/WorkspaceViewState.h"

using namespace lumerant;

namespace {

class PromptComposerModelTest : public ::testing::Test
{
protected:
    // The load is awaited synchronously, so recent prompts and presets are in place before any
    // model reads the library.
    void SetUp() override { QCoro::waitFor(m_library.loadPersistedContent()); }

    // Every call sets the workflow, but only the first call builds the model; later calls return
    // that same instance.
    PromptComposerModel &composer(LumerantWorkflow workflow = LumerantWorkflow::promptOnly)
    {
        m_engine.m_workflow = workflow;
        if (!m_model)
            m_model = std::make_unique<PromptComposerModel>(m_engine, m_state, *m_texts, m_library, m_concurrency, m_clock);
        return *m_model;
    }

    // Members are built in declaration order. The folder must exist before the library and
    // preferences use its path, the clock before the gate, and the preferences and gate before the
    // concurrency settings.
    QTemporaryDir m_folder;
    test::TestLocalizer m_texts;
    test::FakeComposerEngine m_engine;
    WorkspaceViewState m_state;
    LibraryStore m_library{Persistence(m_folder.path() + QStringLiteral("/data"))};
    Preferences m_defaults{QStringLiteral("defaults"), m_folder.path()};
    VirtualClock m_clock;
    GenerationRequestCoordinator m_gate{m_clock};
    GenerationConcurrencySettings m_concurrency{m_defaults, m_gate};
    // Declared last, so it is destroyed first, before the engine, state, library and settings it
    // was built on.
    std::unique_ptr<PromptComposerModel> m_model;
};

TEST_F(PromptComposerModelTest, AFreshViewStateStartsEmptyAndKeepsItsRules)
{
    EXPECT_EQ(m_state.selectedResultIndex(), 0);
    EXPECT_FALSE(m_state.selectionMode() || m_state.queueToolsCollapsed() || m_state.isQueueGalleryPresented());
    EXPECT_TRUE(m_state.selectedQueuePaths().isEmpty() && m_state.queueSearch().isEmpty());
    EXPECT_EQ(m_state.queuePresentation(), QueuePresentation::list);
    EXPECT_FALSE(m_state.queuePreviewSelection());

    // Switching selection mode off clears the selected paths, so turning it back on starts with an
    // empty selection.
    m_state.setSelectionMode(true);
    m_state.setSelectedQueuePaths({"/a.png"});
    m_state.setSelectionMode(false);
    m_state.setSelectionMode(true);
    EXPECT_TRUE(m_state.selectedQueuePaths().isEmpty());

    QStringList order;
    m_state.setQueueSearch("a");
    m_state.setSelectedQueuePaths({"/a.png"});
    QObject::connect(&m_state, &WorkspaceViewState::selectedQueuePathsChanged, [&] { order.append("selection"); });
    // clearBatch runs the engine callback before it announces the emptied selection, and it also
    // clears the search.
    m_state.clearBatch([&] { order.append("engine"); });
    EXPECT_EQ(order, QStringList({"engine", "selection"}));
    EXPECT_TRUE(m_state.queueSearch().isEmpty());

    // A model must exist for resultTargetChanged to reset the selected result index from 3 back to
    // 0.
    composer();
    m_state.setSelectedResultIndex(3);
    Q_EMIT m_engine.resultTargetChanged();
    EXPECT_EQ(m_state.selectedResultIndex(), 0);
}

TEST_F(PromptComposerModelTest, DuringARunTheButtonAddsToTheQueueAndSaysSo)
{
    PromptComposerModel &model = composer();
    m_engine.m_prompt = "cat";
    m_engine.m_running = true;
    m_engine.m_outputs = 2;
    m_engine.m_credits = 2;
    m_engine.m_runningJobs = 3;
    m_engine.touch();
    EXPECT_EQ(model.generateTitle(), "Add to queue");
    // The limit of 3 comes from the concurrency settings. With 3 jobs already running, none of the
    // 2 outputs can start now, so both wait.
    EXPECT_EQ(model.generateSummary(), "Limit 3 · running 3 · this request 0 now, 2 waiting (2 images)");
    EXPECT_EQ(model.generateAccessibleName(), model.generateTitle() + ", " + model.generateSummary());
    EXPECT_EQ(model.generateTooltip(), "Estimated cost: 2 credits; only successful images are charged");
    m_texts->setSelected(rawValue(AppLanguage::ja));
    // In Japanese the title and summary are joined with an ideographic comma instead of ", ".
    EXPECT_EQ(model.generateAccessibleName(), model.generateTitle() + QStringLiteral("、") + model.generateSummary());
    m_texts->setSelected(rawValue(AppLanguage::en));
    model.generate();
    // Pressing the button during a run still calls start; the fake logs it like any other start.
    EXPECT_EQ(m_engine.m_calls, QStringList{"start"});
}

TEST_F(PromptComposerModelTest, TheShortcutStartsOnlyWithInputAndNothingCoveringTheComposer)
{
    PromptComposerModel &model = composer();
    // Ideographic space, newline and no-break space together still count as an empty prompt.
    m_engine.m_prompt = QStringLiteral("\u3000\n\u00a0");
    EXPECT_FALSE(model.generateFromShortcut(false));
    m_engine.m_prompt = "cat";
    // With a usable prompt, passing true still refuses the shortcut.
    EXPECT_FALSE(model.generateFromShortcut(true));
    // The queue gallery, a queue preview and the consent disclosure each block the shortcut while
    // they are present.
    m_state.setQueueGalleryPresented(true);
    EXPECT_FALSE(model.generateFromShortcut(false));
    m_state.setQueueGalleryPresented(false);
    m_state.setQueuePreviewSelection(QStringLiteral("/a.png"));
    EXPECT_FALSE(model.generateFromShortcut(false));
    m_state.dismissQueuePreview();
    m_engine.m_consent = true;
    EXPECT_FALSE(model.generateFromShortcut(false));
    m_engine.m_consent = false;
    EXPECT_TRUE(model.generateFromShortcut(false));
    EXPECT_EQ(m_engine.m_calls, QStringList{"start"});
}

// The first press of a double click turns Create into "Add to queue"; the second press must not
// take it and pay again. A deliberate press after the interval still adds.
TEST_F(PromptComposerModelTest, APressWithinTheDoubleClickIntervalOfTheOneBeforeIsIgnored)
{
    using namespace std::chrono_literals;
    // Trace with a 400 ms interval: a press at 0 starts and a press at 120 is ignored. At 519 the
    // shortcut is refused, because only 399 ms have passed since the ignored press. Presses at 919
    // and 1319 are each 400 ms after the one before and both start.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
    PromptComposerModel &model = composer();
    m_engine.m_prompt = "cat";
    model.generate();
    m_clock.advance(120ms);
    model.generate();
    EXPECT_EQ(m_engine.m_calls, QStringList{"start"}) << "a double click makes one batch";
    m_clock.advance(399ms);
    EXPECT_FALSE(model.generateFromShortcut(false)) << "measured from the press before, ignored or not";
    m_clock.advance(400ms);
    model.generate();
    EXPECT_EQ(m_engine.m_calls, QStringList({"start", "start"}));
    m_clock.advance(400ms);
    EXPECT_TRUE(model.generateFromShortcut(false));
    EXPECT_EQ(m_engine.m_calls.size(), 3);
}

TEST_F(PromptComposerModelTest, TheConcurrencyMenuAlwaysShowsTheStoredValue)
{
    // The stored value is 2 before either model exists.
    m_concurrency.update(2);
    PromptComposerModel &model = composer();
    test::FakeComposerEngine otherEngine(LumerantWorkflow::faceSwap);
    WorkspaceViewState otherState;
    // The second model shares the same concurrency settings, so a choice made through it must show
    // in the first.
    PromptComposerModel other(otherEngine, otherState, *m_texts, m_library, m_concurrency, m_clock);
    QSignalSpy changed(&model, &PromptComposerModel::concurrencyTextChanged);

    const QUuid session = QUuid::createUuid();
    m_concurrency.beginSession(session);
    EXPECT_FALSE(model.concurrencyEnabled());
    changed.clear();
    // During a session the choice is refused, but the change signal still fires once, so a menu
    // showing the refused item goes back to the stored 2.
    model.chooseConcurrency("1");
    EXPECT_EQ(model.concurrencyText(), "2");
    EXPECT_EQ(changed.count(), 1);

    // Text that does not parse as a plain integer leaves the stored value alone.
    model.chooseConcurrency("x");
    EXPECT_EQ(model.concurrencyText(), "2");

    m_concurrency.endSession(session);
    EXPECT_TRUE(model.concurrencyEnabled());
    changed.clear();
    other.chooseConcurrency("1");
    EXPECT_EQ(model.concurrencyText(), "1");
    EXPECT_GE(changed.count(), 1);

    // No touch() is needed here, because the model reads the running flag when it is asked.
    m_engine.m_running = true;
    EXPECT_FALSE(model.concurrencyEnabled());
}

TEST_F(PromptComposerModelTest, SuggestionsSetTheModeOnlyOutsideTheFreeModeOfASourceWorkflow)
{
    PromptComposerModel &model = composer();
    // In the prompt-only workflow, suggestion 2 writes the free prompt and also switches the mode
    // to free.
    model.applySuggestion(2);
    EXPECT_EQ(m_engine.m_prompt, m_texts->t("suggest_free_prompt"));
    EXPECT_EQ(m_engine.m_mode, GenerationMode::free);
    model.applySuggestion(0);
    EXPECT_EQ(m_engine.m_mode, GenerationMode::anime);

    m_engine.m_workflow = LumerantWorkflow::faceSwap;
    m_engine.m_freeMode = true;
    m_engine.m_calls.clear();
    // In a source workflow's free mode the suggestion list starts with a different title.
    EXPECT_EQ(model.suggestionTitles().first(), "Free Creation Example");
    model.applySuggestion(2);
    // Here only the prompt changes and the mode is left alone; suggestion 2 now writes the anime
    // prompt.
    EXPECT_EQ(m_engine.m_calls, QStringList{"prompt"});
    EXPECT_EQ(m_engine.m_prompt, m_texts->t("suggest_anime_prompt"));
    model.applySuggestion(3);
    // Suggestion 3 makes no engine call at all.
    EXPECT_EQ(m_engine.m_calls, QStringList{"prompt"});
}

TEST_F(PromptComposerModelTest, TextsFollowTheLanguageAndTheMenusFollowTheLibrary)
{
    PromptComposerModel &model = composer();
    QSignalSpy changed(&model, &PromptComposerModel::editorTitleChanged);
    QSignalSpy recent(&model, &PromptComposerModel::recentPromptTitlesChanged);
    EXPECT_EQ(model.editorTitle(), "Describe your idea");
    // Switching the language re-announces the editor title, and the suggestion titles follow it as
    // well.
    m_texts->setSelected(rawValue(AppLanguage::ko));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.editorTitle(), m_texts->t("promptIdeaTitle"));
    EXPECT_NE(model.editorTitle(), "Describe your idea");
    EXPECT_EQ(model.suggestionTitles().first(), QStringLiteral("애니메이션 캐릭터"));

    EXPECT_FALSE(model.presetsEnabled());
    EXPECT_TRUE(model.recentPrompts().isEmpty());
    HistoryRecord run;
    // The surrounding spaces and the trailing newline are trimmed in the recent list and its
    // titles.
    run.prompt = QStringLiteral("  a red fox in snow\n");
    run.successes = 1;
    run.workflow = LumerantWorkflow::promptOnly;
    changed.clear();
    EXPECT_TRUE(QCoro::waitFor(m_library.addHistory(run)));
    EXPECT_EQ(model.recentPrompts(), QStringList{"a red fox in snow"});
    EXPECT_EQ(model.recentPromptTitles(), QStringList{"a red fox in snow"});
    EXPECT_EQ(recent.count(), 1);
    // Adding a history entry signals only the recent list, not the editor title.
    EXPECT_EQ(changed.count(), 0) << "a new history entry leaves the editor's title";

    PromptPreset first{QUuid::createUuid(), QString(), "one"};
    PromptPreset second{QUuid::createUuid(), QStringLiteral("Second\tpreset"), "two"};
    EXPECT_TRUE(QCoro::waitFor(m_library.savePreset(first)));
    EXPECT_TRUE(QCoro::waitFor(m_library.savePreset(second)));
    EXPECT_TRUE(model.presetsEnabled());
    // The preset saved last comes first. Its tab shows as a space, and the untitled preset shows
    // as an empty title.
    EXPECT_EQ(model.presetTitles(), QStringList({"Second preset", ""}));
    m_engine.m_mode = GenerationMode::free;
    // Index 1 follows the title order, so it picks "one", and using a preset keeps the current
    // free mode.
    model.usePreset(1);
    EXPECT_EQ(m_engine.m_prompt, "one");
    EXPECT_EQ(m_engine.m_mode, GenerationMode::free);
    model.useRecentPrompt(0);
    EXPECT_EQ(m_engine.m_prompt, "a red fox in snow");
}

TEST_F(PromptComposerModelTest, EditorAndReferenceStripFollowFocusPromptAndRun)
{
    PromptComposerModel &model = composer();
    EXPECT_TRUE(model.placeholderVisible());
    m_state.setPromptEditorFocused(true);
    // The placeholder hides while the editor has focus, and it also hides for a prompt of a single
    // space, which emphasizes the outline.
    EXPECT_FALSE(model.placeholderVisible());
    m_state.setPromptEditorFocused(false);
    model.setPrompt(" ");
    EXPECT_FALSE(model.placeholderVisible());
    EXPECT_TRUE(model.outlineEmphasized());

    m_engine.m_references = {QUrl::fromLocalFile("/r/a.png"), QUrl::fromLocalFile("/r/b.png")};
    // With nothing selected, the first reference counts as selected.
    EXPECT_EQ(model.selectedReference(), QUrl::fromLocalFile("/r/a.png"));
    m_engine.m_running = true;
    EXPECT_FALSE(model.removeReferenceEnabled());
    m_engine.m_calls.clear();
    // While running, removal makes no engine call, but selecting a reference still goes through.
    model.removeReference(QUrl::fromLocalFile("/r/a.png"));
    model.selectReference(QUrl::fromLocalFile("/r/b.png"));
    EXPECT_EQ(m_engine.m_calls, QStringList{"select /r/b.png"});
}

} // namespace
