/*
 * Loads the real PresetsView QML over a PresetsPage through ViewHarness and drives it by typing
 * into fields and clicking named controls. It then reads back texts, visibility, enabled states
 * and accessible names. Each open() makes a new HeldLibrary and page, stores them in owning lists
 * and keeps raw pointers to the latest pair for the test to use. answerWrite() answers the oldest
 * held write, waits for operationFinished and settles the view so its bindings catch up. Together
 * the tests cover search and counts, editor modes, saves and deletes answered after later edits,
 * accessible names per language, and screenshots in four languages and two appearances.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "support/views/AccessibleState.h"
#include "support/views/ViewHarness.h"
#include "views/presets/PresetsPage.h"
#include "views/common/ViewTestSupport.h"
#include "views/common/PresetsAndHistoryViewSupport.h"
#include "views/common/ViewsTestSupport.h"

namespace lumerant::test {
namespace {

// The real PresetsView over a page on held library documents: every save and delete waits until
// the test answers it.
class PresetsViewTest : public ::testing::Test
{
protected:
    // The harness language is set before any view loads, so the first open renders in English.
    PresetsViewTest() { m_view.stores().setLanguage(QStringLiteral("en")); }

    QQuickItem *open(QList<PromptPreset> presets)
    {
        // emplace_back returns the new element; the list keeps ownership and only a raw pointer is
        // kept here.
        m_library = m_libraries.emplace_back(std::make_unique<HeldLibrary>(QList<HistoryRecord>(), std::move(presets))).get();
        m_page = m_pages.emplace_back(std::make_unique<PresetsPage>(*m_library->store, m_view.stores().localizer(), &m_root)).get();
        // The page reaches the loaded source as its "page" property.
        QQuickItem *root = m_view.loadSource(pageOnWindowBackground("PresetsView"),
                                             {{QStringLiteral("page"), QVariant::fromValue<QObject *>(m_page)}});
        // settle lets bindings and layout finish before the caller reads anything.
        m_view.settle();
        return root;
    }

    void answerWrite(bool succeeds)
    {
        QSignalSpy finished(m_page, &PresetsPage::operationFinished);
        m_library->documents->answerNext(succeeds ? PersistenceWriteResult::written()
                                                  : PersistenceWriteResult::failed(QStringLiteral("disk full")));
        ASSERT_TRUE(turnUntil([&finished] { return finished.size() == 1; }));
        m_view.settle();
    }

    // The number of rows shown is the count property of the item named presetList.
    int shownRows() const { return m_view.property(QStringLiteral("presetList"), "count").toInt(); }
    // t looks up a key in the harness's localizer, in whatever language it is set to at the time.
    QString t(const char *key) { return m_view.stores().localizer().t(QString::fromLatin1(key)); }

    FakeRootView m_root;
    // Pages and their libraries outlive the views that show them; each open makes new ones.
    std::list<std::unique_ptr<HeldLibrary>> m_libraries;
    std::list<std::unique_ptr<PresetsPage>> m_pages;
    HeldLibrary *m_library = nullptr;
    PresetsPage *m_page = nullptr;
    ViewHarness m_view;
};

TEST_F(PresetsViewTest, SearchChoosesTheBodyAndTheCountsFollow)
{
    ASSERT_NE(open({preset("Sunset walk", "golden light"), preset("Studio", "white SUNLIT backdrop"),
                    preset("Night", "neon")}),
              nullptr);
    EXPECT_EQ(shownRows(), 3);
    EXPECT_EQ(m_view.text(QStringLiteral("presetTotalCount")), m_page->totalCountText());

    // typeText appends to what the field holds, as the prompt editor shows later, so the second
    // step searches "sunx" and nothing matches.
    const struct
    {
        QString typed;
        int rows;
        bool noResults;
    } steps[] = {{QStringLiteral("sun"), 2, false}, {QStringLiteral("x"), 0, true}};
    for (const auto &step : steps) {
        m_view.typeText(QStringLiteral("searchFieldInput"), step.typed);
        m_view.settle();
        EXPECT_EQ(shownRows(), step.rows) << step.typed.toStdString();
        EXPECT_EQ(m_view.isVisible(QStringLiteral("presetsNoResults")), step.noResults);
        EXPECT_EQ(m_view.text(QStringLiteral("presetListCount")), m_page->filteredCountText());
    }
    EXPECT_EQ(m_page->totalCount(), 3) << "the library count is never the filtered one";

    // The clear button empties the page's query, not only the field, and all three rows come back.
    m_view.click(QStringLiteral("searchFieldClear"));
    m_view.settle();
    EXPECT_TRUE(m_page->query().isEmpty());
    EXPECT_EQ(shownRows(), 3);
}

TEST_F(PresetsViewTest, NoPresetsAtAllShowsTheEmptyViewEvenWhileSearching)
{
    ASSERT_NE(open({}), nullptr);
    // A query that would match nothing still shows presetsEmpty, not presetsNoResults, while the
    // library is empty.
    m_view.typeText(QStringLiteral("searchFieldInput"), QStringLiteral("anything"));
    m_view.settle();
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("presetsEmpty")));
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("presetsNoResults")));
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("presetList")));
}

TEST_F(PresetsViewTest, EditorModesThroughTheRowButtons)
{
    ASSERT_NE(open({preset("A", "a prompt"), preset("B", "b prompt")}), nullptr);
    EXPECT_EQ(m_view.text(QStringLiteral("settingsCardTitle")), t("newPreset"));
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("presetCancelEdit")));
    EXPECT_FALSE(m_view.isEnabled(QStringLiteral("presetSave")));

    // Row buttons are named with the row's index, so presetEdit1 edits B, the second row.
    m_view.click(QStringLiteral("presetEdit1"));
    m_view.settle();
    EXPECT_EQ(m_view.text(QStringLiteral("settingsCardTitle")), t("editPreset"));
    EXPECT_EQ(m_view.text(QStringLiteral("presetNameField")), QStringLiteral("B"));
    EXPECT_EQ(m_view.text(QStringLiteral("presetPromptEditor")), QStringLiteral("b prompt"));
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("presetEditingMark1")));
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("presetEditingMark0")));
    EXPECT_TRUE(m_view.isEnabled(QStringLiteral("presetSave")));

    m_view.click(QStringLiteral("presetCancelEdit"));
    m_view.settle();
    EXPECT_FALSE(m_page->isEditing());
    EXPECT_TRUE(m_view.text(QStringLiteral("presetNameField")).isEmpty());
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("presetEditingMark1")));
    EXPECT_EQ(m_library->documents->pendingWrites(), 0) << "cancelling calls no store";
}

TEST_F(PresetsViewTest, TypedPresetSavesAndALaterEditSurvivesTheAnswer)
{
    ASSERT_NE(open({}), nullptr);
    // The placeholder is visible at first; it hides once typing gives the prompt editor focus.
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("presetPromptPlaceholder")));
    // The name has surrounding spaces; the store later holds it trimmed, as Draft.
    m_view.typeText(QStringLiteral("presetNameField"), QStringLiteral("  Draft "));
    EXPECT_FALSE(m_view.isEnabled(QStringLiteral("presetSave"))) << "no prompt yet";
    m_view.typeText(QStringLiteral("presetPromptEditor"), QStringLiteral("first words"));
    m_view.settle();
    EXPECT_FALSE(m_view.isVisible(QStringLiteral("presetPromptPlaceholder"))) << "the editor has the focus";
    ASSERT_TRUE(m_view.isEnabled(QStringLiteral("presetSave")));

    m_view.click(QStringLiteral("presetSave"));
    m_view.settle();
    ASSERT_EQ(m_library->documents->pendingWrites(), 1);
    EXPECT_EQ(shownRows(), 1) << "the store shows the preset before its write is done";
    // This typing happens while the save is held, and the answer must neither overwrite nor empty
    // it.
    m_view.typeText(QStringLiteral("presetPromptEditor"), QStringLiteral(" and more"));
    answerWrite(true);
    EXPECT_EQ(m_root.prompt, QStringLiteral("first words"));
    EXPECT_EQ(m_view.text(QStringLiteral("presetPromptEditor")), QStringLiteral("first words and more"))
        << "the editor no longer holds what was saved";
    EXPECT_EQ(m_library->store->presets().value(0).name, QStringLiteral("Draft"));

    // Focus moves to the name field before the second save, so the prompt editor loses focus and
    // its placeholder can show once it is emptied.
    m_view.find(QStringLiteral("presetNameField"))->forceActiveFocus();
    m_view.click(QStringLiteral("presetSave"));
    // This save's text is unchanged between the click and the answer, so the answer empties the
    // editor.
    answerWrite(true);
    EXPECT_TRUE(m_view.text(QStringLiteral("presetPromptEditor")).isEmpty()) << "unchanged since the click: emptied";
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("presetPromptPlaceholder")));
}

TEST_F(PresetsViewTest, DeletingTheEditedPresetEmptiesTheEditorOnlyWhileItStillEditsIt)
{
    ASSERT_NE(open({preset("A", "a prompt"), preset("B", "b prompt")}), nullptr);
    // A is edited and then deleted. The delete stays held, but the row has already gone.
    m_view.click(QStringLiteral("presetEdit0"));
    m_view.click(QStringLiteral("presetDelete0"));
    m_view.settle();
    m_view.click(QStringLiteral("presetEdit0")); // B moved up once A was taken out of the list
    // The delete of A is answered while B is being edited, so the editor keeps B.
    answerWrite(true);
    EXPECT_EQ(m_view.text(QStringLiteral("presetNameField")), QStringLiteral("B"));

    // Deleting B, the preset still being edited, ends editing, and with no presets left the empty
    // view shows.
    m_view.click(QStringLiteral("presetDelete0"));
    answerWrite(true);
    EXPECT_FALSE(m_page->isEditing());
    EXPECT_TRUE(m_view.isVisible(QStringLiteral("presetsEmpty")));
}

TEST_F(PresetsViewTest, UseSendsThePromptToTheWorkspace)
{
    ASSERT_NE(open({preset("P", "the prompt")}), nullptr);
    // A click on Use sets the root prompt and shows the workspace once, with no write to wait for.
    m_view.click(QStringLiteral("presetUse0"));
    EXPECT_EQ(m_root.prompt, QStringLiteral("the prompt"));
    EXPECT_EQ(m_root.workspaceShown, 1);
}

// Every card has the same buttons: each is read with the preset it acts on, in each language's
// order, and keeps its short label or tip on screen. A CJK name follows a Chinese action unspaced.
TEST_F(PresetsViewTest, CardButtonsAreReadWithTheirPreset)
{
    // reader is held for the whole test; name() returns an empty string for a control that has no
    // accessible interface.
    const AccessibilityOn reader;
    ASSERT_NE(open({preset("Night market", "neon"), preset("夏日目录", "linen")}), nullptr);
    const auto name = [&](const QString &control) {
        const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(m_view.find(control));
        return node ? node->text(QAccessible::Name) : QString();
    };
    // Row 0 is the Latin-named preset and row 1 the CJK-named one, which is checked only through
    // its Edit button.
    const struct
    {
        const char *language;
        const char16_t *copy;
        const char16_t *use;
        const char16_t *edit;
        const char16_t *remove;
        const char16_t *editCjk;
    } cases[] = {
        {"zhHans", u"复制 Night market 的提示词", u"使用 Night market 的提示词", u"编辑预设 Night market",
         u"删除预设 Night market", u"编辑预设夏日目录"},
        {"ko", u"Night market 프롬프트 복사", u"Night market 프롬프트 사용", u"Night market 프리셋 편집",
         u"Night market 프리셋 삭제", u"夏日目录 프리셋 편집"},
        {"ja", u"Night marketのプロンプトをコピー", u"Night marketのプロンプトを使う", u"Night marketプリセットを編集",
         u"Night marketプリセットを削除", u"夏日目录プリセットを編集"},
        {"en", u"Copy prompt of Night market", u"Use prompt of Night market", u"Edit preset Night market",
         u"Delete preset Night market", u"Edit preset 夏日目录"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        m_view.stores().setLanguage(QString::fromLatin1(c.language));
        m_view.settle();
        EXPECT_EQ(name(QStringLiteral("presetCopy0")), QString::fromUtf16(c.copy));
        EXPECT_EQ(name(QStringLiteral("presetUse0")), QString::fromUtf16(c.use));
        EXPECT_EQ(name(QStringLiteral("presetEdit0")), QString::fromUtf16(c.edit));
        EXPECT_EQ(name(QStringLiteral("presetDelete0")), QString::fromUtf16(c.remove));
        EXPECT_EQ(name(QStringLiteral("presetEdit1")), QString::fromUtf16(c.editCjk));
    }
    // Accessible names include the preset, but the visible label and tip stay the short table
    // texts, here in English, the last language set.
    EXPECT_EQ(m_view.property(QStringLiteral("presetUse0"), "label").toString(), t("usePreset"));
    EXPECT_EQ(m_view.property(QStringLiteral("presetDelete0"), "tip").toString(), t("delete"));
}

TEST_F(PresetsViewTest, Screenshots)
{
    // Each language and appearance pair gets two shots from fresh opens: the empty page, then
    // three presets with the second one being edited.
    for (const QString &language : {QStringLiteral("zhHans"), QStringLiteral("ko"), QStringLiteral("en"), QStringLiteral("ja")}) {
        for (const QString &appearance : {QStringLiteral("light"), QStringLiteral("dark")}) {
            m_view.stores().setLanguage(language);
            m_view.stores().setAppearance(appearance);
            const QString stem = QStringLiteral("presets-%1-%2").arg(language, appearance);
            // open reloads the view, so the language and appearance set just before take effect in
            // it.
            ASSERT_NE(open({}), nullptr);
            m_view.savePng(stem + QStringLiteral("-empty"));
            ASSERT_NE(open({preset("Summer catalogue", "A linen shirt on a wooden hanger, soft morning light, "
                                                            "beige backdrop, shallow depth of field, catalogue style"),
                            preset("Studio white", "Product on seamless white, two softboxes, crisp shadows"),
                            preset("Night market", "Neon signs, wet street, reflections, cinematic")}),
                      nullptr);
            m_page->editPreset(m_library->store->presets()[1].id.toString());
            m_view.settle();
            m_view.savePng(stem);
        }
    }
    m_view.resizeWindow(QSize(980, 680)); // the window's minimum
    // The window still shows the last open, Japanese and dark, so the smallest shot is named after
    // that pair.
    m_view.savePng(QStringLiteral("presets-ja-dark-smallest"));
}

} // namespace
} // namespace lumerant::test
