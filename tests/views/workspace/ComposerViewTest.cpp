/*
 * Loads ComposerHost.qml in a ViewHarness over a PromptComposerModel that talks to a
 * FakeComposerEngine, then presses keys, clicks, hovers and reads texts, enabled states,
 * accessible names and pixel colours. ComposerView builds its collaborators in declaration order,
 * and load() waits for the library's persisted content before making the model and handing it and
 * the view state to the QML. Tests set the fake's fields directly and call publish(), which
 * touches the engine and settles the view so bindings reread them. Localized cases loop over the
 * four languages, and a parameterised suite saves a screenshot per state, language and appearance
 * and checks that no shown text is a raw key.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QAccessible>
#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include "base/Preferences.h"
#include "support/VirtualClock.h"
#include "design/AccessiblePopup.h"
#include "design/Theme.h"
#include "library/LibraryStore.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/GenerationRequestCoordinator.h"
#include "support/views/AccessibleState.h"
#include "support/views/ViewHarness.h"
#include "views/workspace/FakeComposerEngine.h"
#include "views/workspace/PromptComposerModel.h"
#include "views/common/ViewsTestSupport.h"
#include "views/workspace/WorkspaceViewState.h"

namespace lumerant {
namespace {

// The folder is fixed at build time; EXPECT rather than ASSERT lets a missing file yield empty
// bytes, which then fails the load and its null check.
QByteArray hostQml()
{
    QFile file(QStringLiteral(LUMERANT_VIEWS_TEST_QML "/ComposerHost.qml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The composer of one workspace page over a fake engine, in the harness's stores. The harness is
// the last member, so the window goes before the objects its bindings read.
class ComposerView
{
public:
    // The default 1180x520 window is the size the screenshots and pixel checks are taken at.
    explicit ComposerView(LumerantWorkflow workflow = LumerantWorkflow::promptOnly, QSize size = QSize(1180, 520))
        : m_engine(workflow)
        , m_view(size)
    {
    }

    QQuickItem *load()
    {
        // The library finishes loading before the model is made, so the model never starts over a
        // half-loaded library.
        QCoro::waitFor(m_view.stores().library().loadPersistedContent());
        m_model = std::make_unique<PromptComposerModel>(m_engine, m_state, m_view.stores().localizer(),
                                                        m_view.stores().library(), m_concurrency, m_clock);
        // Model and view state reach the QML as the named objects composer and viewState.
        QQuickItem *root = m_view.loadSource(hostQml(), {{"composer", QVariant::fromValue<QObject *>(m_model.get())},
                                                         {"viewState", QVariant::fromValue<QObject *>(&m_state)}});
        m_view.settle();
        return root;
    }

    void publish()
    {
        // Fake fields change without signals of their own; touch and settle make the bindings pick
        // them up before the next check.
        m_engine.touch();
        m_view.settle();
    }

    QTemporaryDir m_folder;
    // Members are built in declaration order: the preferences use the temp folder, the coordinator
    // the clock, and the concurrency settings both; moving a line would hand over an unbuilt
    // member.
    Preferences m_defaults{QStringLiteral("concurrency"), m_folder.path()};
    VirtualClock m_clock;
    GenerationRequestCoordinator m_gate{m_clock};
    GenerationConcurrencySettings m_concurrency{m_defaults, m_gate};
    test::FakeComposerEngine m_engine;
    WorkspaceViewState m_state;
    // Made in load rather than in the constructor, so it is built only after the harness's library
    // has loaded.
    std::unique_ptr<PromptComposerModel> m_model;
    test::ViewHarness m_view;
};

TEST(ComposerView, CtrlReturnStartsOnceWithUsableInputAndNeverUnderADialog)
{
    ComposerView composer;
    ASSERT_NE(composer.load(), nullptr);
    test::ViewHarness &view = composer.m_view;

    // With an empty prompt Ctrl+Return reaches no engine call at all.
    view.pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(composer.m_engine.m_calls.isEmpty());

    view.typeText("promptEditor", "a fox");
    // Typing records calls of its own, so the list is cleared to see only what the shortcut adds.
    composer.m_engine.m_calls.clear();
    view.pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(composer.m_engine.m_calls, QStringList{"start"});
    EXPECT_EQ(composer.m_engine.m_prompt, "a fox");

    // Return alone breaks the line inside the editor.
    composer.m_engine.m_calls.clear();
    view.pressKey(Qt::Key_Return);
    EXPECT_EQ(composer.m_engine.m_prompt, "a fox\n");
    EXPECT_FALSE(composer.m_engine.m_calls.contains("start"));

    // With the root reporting a presented dialog, the shortcut must not start a run.
    view.root()->setProperty("dialogPresented", true);
    view.settle();
    composer.m_engine.m_calls.clear();
    view.pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(composer.m_engine.m_calls.contains("start"));
}

TEST(ComposerView, RunControlsFollowTheRunState)
{
    test::AccessibilityOn accessibility;
    ComposerView composer;
    ASSERT_NE(composer.load(), nullptr);
    test::ViewHarness &view = composer.m_view;
    struct Row
    {
        bool running, paused;
        int failed;
        bool pause, resume, stop, retry;
    };
    // Rows read running, paused, failed, then the expected pause, resume, stop and retry: idle
    // with no failure enables nothing, idle with one failure only retry, a run pause and stop, and
    // a paused run with failures resume, stop and retry.
    for (const Row &row : {Row{false, false, 0, false, false, false, false}, Row{false, false, 1, false, false, false, true},
                           Row{true, false, 0, true, false, true, false}, Row{true, true, 2, false, true, true, true}}) {
        composer.m_engine.m_running = row.running;
        composer.m_engine.m_paused = row.paused;
        composer.m_engine.m_failed = row.failed;
        composer.publish();
        EXPECT_EQ(view.isEnabled("promptControl_pause"), row.pause);
        EXPECT_EQ(view.isEnabled("promptControl_resume"), row.resume);
        EXPECT_EQ(view.isEnabled("promptControl_stop"), row.stop);
        EXPECT_EQ(view.isEnabled("promptControl_retry"), row.retry);
        // A screen reader is told the same: a greyed-out control reads as disabled.
        for (const char *control : {"promptGenerateButton", "promptControl_pause", "promptControl_resume",
                                    "promptControl_stop", "promptControl_retry"})
            EXPECT_EQ(test::accessibleMismatch(view.find(QString::fromLatin1(control))).toStdString(), "") << control;
    }
    // The last row left the fake running and paused, so resume and stop are both enabled here.
    view.click("promptControl_resume");
    view.click("promptControl_stop");
    EXPECT_EQ(composer.m_engine.m_calls, QStringList({"resume", "stop"}));
    // The fake still reports a run, so the button adds to the queue.
    EXPECT_EQ(view.text("promptGenerateTitle"), "Add to queue");
}

TEST(ComposerView, TheConcurrencyMenuShowsTheStoredValue)
{
    ComposerView composer;
    // A value stored before load is what the menu shows first.
    composer.m_concurrency.update(2);
    ASSERT_NE(composer.load(), nullptr);
    test::ViewHarness &view = composer.m_view;
    EXPECT_EQ(view.text("centeredMenuButtonTitle"), "2");

    const QUuid session = QUuid::createUuid();
    // While a session is open the menu is disabled and neither a stored update nor a choice
    // changes the shown value from 2.
    composer.m_concurrency.beginSession(session);
    view.settle();
    EXPECT_FALSE(view.isEnabled("creationConcurrencyMenuControl"));
    composer.m_concurrency.update(1);
    composer.m_model->chooseConcurrency("1");
    view.settle();
    EXPECT_EQ(view.text("centeredMenuButtonTitle"), "2");

    // Once the session ends the menu is enabled again and shows the newest stored value, 3.
    composer.m_concurrency.endSession(session);
    composer.m_concurrency.update(3);
    view.settle();
    EXPECT_TRUE(view.isEnabled("creationConcurrencyMenuControl"));
    EXPECT_EQ(view.text("centeredMenuButtonTitle"), "3");
}

TEST(ComposerView, PlaceholderOutlineAndPresetMenu)
{
    ComposerView composer;
    ASSERT_NE(composer.load(), nullptr);
    test::ViewHarness &view = composer.m_view;
    EXPECT_TRUE(view.isVisible("promptPlaceholder"));
    // Focusing the editor hides the placeholder even before anything is typed.
    view.click("promptEditor");
    view.settle();
    EXPECT_FALSE(view.isVisible("promptPlaceholder"));
    view.typeText("promptEditor", " ");
    // A focused editor with text draws its outline 1.5 wide.
    EXPECT_EQ(QQmlProperty::read(view.find("promptEditorOutline"), "border.width").toDouble(), 1.5);
    // With no saved presets the preset menu is disabled; saving one enables it.
    EXPECT_FALSE(view.isEnabled("sourceSavedPresetMenu"));

    PromptPreset preset;
    preset.name = "<img src=https://example.com/x.png>";
    preset.prompt = "preset prompt";
    EXPECT_TRUE(QCoro::waitFor(view.stores().library().savePreset(preset)));
    view.settle();
    EXPECT_TRUE(view.isEnabled("sourceSavedPresetMenu"));
}

TEST(ComposerView, TheEditorsTipShowsOnHoverButNotWhileTyping)
{
    ComposerView composer;
    ASSERT_NE(composer.load(), nullptr);
    test::ViewHarness &view = composer.m_view;
    // The pointer moves from the title onto the editor, so the editor sees an entering hover.
    view.hover("promptEditorTitle");
    view.hover("promptEditor");
    EXPECT_TRUE(view.property("promptEditorTip", "showing").toBool());
    view.typeText("promptEditor", "a fox");
    EXPECT_FALSE(view.property("promptEditorTip", "showing").toBool()) << "it would cover the preset menu";
}

// The generate button's tip gives the cost of what a press sends now. A press starts the run
// under the pointer while the tip still waits out its delay: it then opens with the cost of the
// images the button adds to the run, not of the press that started it.
TEST(ComposerView, TheGenerateTipShowsTheCostOfThePressToCome)
{
    // A delay no machine outlasts: the tip is still waiting when the run starts.
    const int usualDelay = QGuiApplication::styleHints()->mousePressAndHoldInterval();
    // 600,000 ms is ten minutes; the guard puts the global style hint back even when an assertion
    // returns early.
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(600'000);
    const auto restore = qScopeGuard([usualDelay] { QGuiApplication::styleHints()->setMousePressAndHoldInterval(usualDelay); });
    ComposerView composer;
    ASSERT_NE(composer.load(), nullptr);
    test::ViewHarness &view = composer.m_view;
    composer.m_engine.m_prompt = QStringLiteral("a fox");
    // 46 outputs at 92 credits, two credits per image; only the credit figure appears in the tip.
    composer.m_engine.m_outputs = 46;
    composer.m_engine.m_credits = 92;
    composer.publish();
    view.hover("promptGenerateButton");
    QObject *tip = view.find("promptGenerateButton")->findChild<QObject *>(QStringLiteral("hoverTip"));
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->property("showing").toBool());
    auto *toolTip = QQmlProperty(tip, QStringLiteral("ToolTip.toolTip"), qmlContext(tip)).read().value<QObject *>();
    ASSERT_NE(toolTip, nullptr);
    EXPECT_EQ(toolTip->property("text").toString(), "Estimated cost: 92 credits; only successful images are charged");

    // The run starts while the pointer stays on the button; the fake now adds 28 images for 56
    // credits.
    composer.m_engine.m_running = true;
    composer.m_engine.m_outputs = 28;
    composer.m_engine.m_credits = 56;
    composer.publish();
    EXPECT_EQ(view.text("promptGenerateTitle"), "Add to queue");
    // The tip has not opened yet, but its text already carries the new cost.
    ASSERT_FALSE(toolTip->property("opened").toBool()) << "still waiting";
    EXPECT_EQ(toolTip->property("text").toString(), "Estimated cost: 56 credits; only successful images are charged");
}

TEST(ComposerView, ASuggestionSetsTheModeOnlyInThePromptOnlyWorkspace)
{
    // Both workflows pick the same free-mode suggestion from the Ideas menu at their own position,
    // and only the prompt-only one also sets the mode.
    for (const bool faceSwap : {false, true}) {
        SCOPED_TRACE(faceSwap ? "face swap free mode" : "prompt only");
        ComposerView composer(faceSwap ? LumerantWorkflow::faceSwap : LumerantWorkflow::promptOnly);
        composer.m_engine.m_freeMode = faceSwap;
        // The fake starts in anime mode, so a mode call from the suggestion is visible in the
        // recorded calls.
        composer.m_engine.m_mode = GenerationMode::anime;
        ASSERT_NE(composer.load(), nullptr);
        test::ViewHarness &view = composer.m_view;
        view.click("sourcePromptRecommendationMenu");
        view.settle();
        view.click(faceSwap ? "suggestion0" : "suggestion2");
        view.settle();
        EXPECT_EQ(composer.m_engine.m_prompt, view.stores().localizer().t("suggest_free_prompt"));
        EXPECT_EQ(composer.m_engine.m_calls.contains("mode"), !faceSwap);
    }
}

// The Ideas menu is drawn like the other menus: a rounded panel in the theme's control colour.
TEST(ComposerView, TheIdeasMenuIsARoundedPanelInTheThemesColours)
{
    ComposerView composer;
    test::ViewHarness &view = composer.m_view;
    // Appearance is set before load, so the menu is drawn in dark colours from the start.
    view.stores().setAppearance(QStringLiteral("dark"));
    ASSERT_NE(composer.load(), nullptr);
    view.click("sourcePromptRecommendationMenu");
    view.settle();
    const auto *panel = view.findObject("recommendationMenu")->property("background").value<QQuickItem *>();
    ASSERT_NE(panel, nullptr);
    // Waits for the opening fade to reach full opacity; a fading pixel would not match the theme
    // colour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->parentItem()->opacity() == 1.0; }));
    const QRectF frame = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    const QImage shot = view.grab();
    // Samples three pixels inside the left edge at mid-height; a lightness within 4 of the theme's
    // control colour counts as a match.
    const QColor inside = shot.pixelColor(QPoint(int(frame.left()) + 3, int(frame.center().y())));
    const QColor expected = view.stores().theme().colors().controlBackground;
    EXPECT_LE(std::abs(inside.lightness() - expected.lightness()), 4) << inside.name().toStdString();
    // The exact top-left corner must differ from the inside, which a square corner would not.
    EXPECT_NE(shot.pixelColor(frame.topLeft().toPoint()), inside) << "square corner";
}

// The Ideas and saved-preset menus read as menus named by their buttons, in the window's
// language, opened from the pointer or the keyboard. The saved-preset button and its menu are read
// by their full name, which holds the short one the button shows, apart from the sidebar's
// Presets page: two controls read alike could not be told apart.
TEST(ComposerView, TheComposerMenusAreNamedByTheirButtons)
{
    const test::AccessibilityOn reader;
    const struct
    {
        const char *button;
        const char *menu;
        const char *nameKey;
        const char *shownKey;
        // A control elsewhere in the window whose name this one must not share; none where empty.
        const char *otherKey;
    } menus[] = {
        {"sourcePromptRecommendationMenu", "recommendationMenu", "recommendedPromptsShort", "recommendedPromptsShort", ""},
        {"sourceSavedPresetMenu", "presetMenu", "savedPresets", "savedPresetsShort", "presets"},
    };
    // Each language and each way of opening gets a fresh composer, so no menu state carries from
    // one case to the next.
    for (const char *language : {"zhHans", "ko", "en", "ja"}) {
        for (const bool byKeyboard : {false, true}) {
            SCOPED_TRACE(std::string(language) + (byKeyboard ? " by keyboard" : " by pointer"));
            ComposerView composer;
            test::ViewHarness &view = composer.m_view;
            view.stores().setLanguage(QString::fromLatin1(language));
            const Localizer &texts = view.stores().localizer();
            PromptPreset preset;
            preset.name = "Studio";
            preset.prompt = "white backdrop";
            ASSERT_NE(composer.load(), nullptr);
            // A saved preset is needed or the preset menu stays disabled and cannot open.
            EXPECT_TRUE(QCoro::waitFor(view.stores().library().savePreset(preset)));
            view.settle();
            for (const auto &row : menus) {
                SCOPED_TRACE(row.menu);
                const QString name = texts.t(QString::fromLatin1(row.nameKey));
                const QString shown = texts.t(QString::fromLatin1(row.shownKey));
                const QAccessibleInterface *button = QAccessible::queryAccessibleInterface(view.find(QString::fromLatin1(row.button)));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(QAccessible::Name), name);
                // The full name must contain the shown short text, ignoring case, so what is seen
                // is also heard.
                EXPECT_TRUE(name.contains(shown, Qt::CaseInsensitive)) << "reads without what it shows";
                // Rows with an empty key have no other control to differ from.
                if (*row.otherKey) {
                    EXPECT_NE(name, texts.t(QString::fromLatin1(row.otherKey)));
                }
                if (byKeyboard) {
                    // Tab focus then Space opens the menu as a keyboard user would.
                    view.find(QString::fromLatin1(row.button))->forceActiveFocus(Qt::TabFocusReason);
                    view.pressKey(Qt::Key_Space);
                } else {
                    view.click(QString::fromLatin1(row.button));
                }
                QObject *menu = view.findObject(QString::fromLatin1(row.menu));
                ASSERT_TRUE(menu && menu->property("opened").toBool());
                // The accessible node belongs to the popup's item, not to the Popup object.
                QQuickItem *popup = AccessiblePopup::itemOf(menu);
                const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(popup);
                ASSERT_NE(node, nullptr);
                EXPECT_EQ(node->role(), QAccessible::PopupMenu);
                EXPECT_EQ(node->text(QAccessible::Name), name);
                // Closed so the next row opens its menu from a settled view.
                QMetaObject::invokeMethod(menu, "close");
                view.settle();
            }
        }
    }
}

TEST(ComposerView, TheReferenceRingFollowsAClickAndRemovalWaitsForTheRun)
{
    test::AccessibilityOn accessibility;
    ComposerView composer(LumerantWorkflow::faceSwap);
    // The paths do not exist; only the strip's names, rings and calls are checked, not the images.
    composer.m_engine.m_references = {QUrl::fromLocalFile("/missing/a.png"), QUrl::fromLocalFile("/missing/b.png")};
    ASSERT_NE(composer.load(), nullptr);
    test::ViewHarness &view = composer.m_view;
    // Each thumbnail is read as one reference image by its place, as each language counts, and its
    // remove badge names the one it removes, in that language's order.
    const auto spoken = [&view](const char *name) {
        const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(view.find(QString::fromLatin1(name)));
        return node ? node->text(QAccessible::Name) : QString();
    };
    struct Reading
    {
        const char *language;
        QString thumb;
        QString remove;
    };
    const Reading readings[] = {
        {"ja", QStringLiteral("参考画像2"), QStringLiteral("参考画像2を外す")},
        {"zhHans", QStringLiteral("参考图 2"), QStringLiteral("移除参考图 2")},
        {"ko", QStringLiteral("참조 이미지 2"), QStringLiteral("참조 이미지 2 제거")},
        {"en", QStringLiteral("Reference image 2"), QStringLiteral("Remove reference image 2")},
    };
    for (const Reading &reading : readings) {
        view.stores().setLanguage(QString::fromLatin1(reading.language));
        view.settle();
        EXPECT_EQ(spoken("referenceThumbArea1"), reading.thumb) << reading.language;
        EXPECT_EQ(spoken("referenceRemove1"), reading.remove) << reading.language;
        // The first badge reads like the second with 2 replaced by 1.
        EXPECT_EQ(spoken("referenceRemove0"), QString(reading.remove).replace(QLatin1Char('2'), QLatin1Char('1')))
            << reading.language;
    }
    const auto ringAlpha = [&view](const char *ring) {
        return QQmlProperty::read(view.find(QString::fromLatin1(ring)), "border.color").value<QColor>().alpha();
    };
    // The first reference starts selected: its ring is opaque and the other is clear.
    EXPECT_EQ(ringAlpha("referenceRing0"), 255);
    EXPECT_EQ(ringAlpha("referenceRing1"), 0);

    composer.m_engine.m_running = true;
    composer.publish();
    // During a run removal is disabled and clicking a badge sends no remove call.
    EXPECT_FALSE(view.isEnabled("referenceRemove0"));
    view.click("referenceRemove1");
    EXPECT_FALSE(composer.m_engine.m_calls.join(',').contains("remove"));
    composer.m_engine.m_calls.clear();
    // Selecting a reference still works during a run and moves the ring.
    view.click("referenceThumbArea1");
    view.settle();
    EXPECT_EQ(composer.m_engine.m_calls, QStringList{"select /missing/b.png"});
    EXPECT_EQ(ringAlpha("referenceRing0"), 0);
    EXPECT_EQ(ringAlpha("referenceRing1"), 255);

    composer.m_engine.m_running = false;
    composer.publish();
    // After the run a remove call carries the local path of the reference.
    view.click("referenceRemove0");
    EXPECT_EQ(composer.m_engine.m_calls.last(), "remove /missing/a.png");
}

TEST(ComposerView, TextsFollowALanguageChangeLive)
{
    ComposerView composer;
    ASSERT_NE(composer.load(), nullptr);
    test::ViewHarness &view = composer.m_view;
    // English is the harness's starting language.
    EXPECT_EQ(view.text("promptEditorTitle"), "Describe your idea");
    view.stores().setLanguage("ja");
    view.settle();
    EXPECT_EQ(view.text("promptEditorTitle"), view.stores().localizer().t("promptIdeaTitle"));
    EXPECT_NE(view.text("promptEditorTitle"), "Describe your idea");
}

struct ShotParam
{
    const char *language;
    const char *appearance;
};

// Gives test names such as ja_dark from the language and appearance.
std::string shotName(const ::testing::TestParamInfo<ShotParam> &shot)
{
    return std::string(shot.param.language) + "_" + shot.param.appearance;
}

class ComposerScreenshot : public ::testing::TestWithParam<ShotParam>
{
};

// Each state gets its own composer; the running state shows 3 outputs with 1 done, 1 failed and 1
// still running.
TEST_P(ComposerScreenshot, PromptOnlyIdleAndRunningAndTheFaceSwapReferenceStrip)
{
    const auto [language, appearance] = GetParam();
    for (const char *state : {"idle", "running", "references"}) {
        const bool references = QByteArray(state) == "references";
        ComposerView composer(references ? LumerantWorkflow::faceSwap : LumerantWorkflow::promptOnly);
        composer.m_view.stores().setLanguage(QString::fromLatin1(language));
        composer.m_view.stores().setAppearance(QString::fromLatin1(appearance));
        composer.m_engine.m_prompt = "A quiet harbour at dawn";
        if (QByteArray(state) == "running") {
            composer.m_engine.m_running = true;
            composer.m_engine.m_outputs = 3;
            composer.m_engine.m_total = 3;
            composer.m_engine.m_done = 1;
            composer.m_engine.m_failed = 1;
            composer.m_engine.m_previewRunning = 1;
            composer.m_engine.m_runningJobs = 1;
        }
        if (references)
            composer.m_engine.m_references = {QUrl::fromLocalFile("/missing/a.png"), QUrl::fromLocalFile("/missing/b.png")};
        ASSERT_NE(composer.load(), nullptr);
        // Files are named by state, language and appearance, such as composer-running-ja-dark.
        const QString stem = QStringLiteral("composer-%1-%2-%3").arg(QString::fromLatin1(state), QString::fromLatin1(language),
                                                                      QString::fromLatin1(appearance));
        EXPECT_TRUE(QFile::exists(composer.m_view.savePng(stem)));
        // An empty list means every visible text was translated rather than left as its key.
        EXPECT_EQ(test::textsThatAreKeys(composer.m_view.root()), QStringList()) << stem.toStdString();
    }
}

// Every language in both light and dark appearance, eight instances in all.
INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, ComposerScreenshot,
                         ::testing::Values(ShotParam{"zhHans", "light"}, ShotParam{"zhHans", "dark"},
                                           ShotParam{"ko", "light"}, ShotParam{"ko", "dark"},
                                           ShotParam{"en", "light"}, ShotParam{"en", "dark"},
                                           ShotParam{"ja", "light"}, ShotParam{"ja", "dark"}),
                         shotName);

} // namespace
} // namespace lumerant
