/*
 * Tests PresetsPage over a HeldLibrary whose document writes wait until the test answers them,
 * with a FakeRootView that records the prompt it is given and how often the workspace is shown.
 * open() builds a fresh library and page for a list of presets. answerWrite() answers the oldest
 * held write and waits for operationFinished, so each test controls exactly when a save or delete
 * completes. The tests check what the page shows before a write finishes and after it succeeds or
 * fails, including when the editor has moved on or the page has gone in between. The last test
 * records which notify signals each step emits.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "base/Preferences.h"
#include "localisation/LocalizationTable.h"
#include "views/presets/PresetListModel.h"
#include "views/presets/PresetsPage.h"
#include "views/common/PresetsAndHistoryViewSupport.h"
#include "views/common/ViewTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

class PresetsPageTest : public ::testing::Test
{
protected:
    void SetUp() override { m_localizer.setSelected(QStringLiteral("en")); }

    void open(QList<PromptPreset> presets)
    {
        // The old page is destroyed first, so it never outlives the library store it was built on.
        m_page.reset();
        m_library = std::make_unique<HeldLibrary>(QList<HistoryRecord>(), std::move(presets));
        // m_root is the page's root view; it belongs to the fixture, so it outlives every page.
        m_page = std::make_unique<PresetsPage>(*m_library->store, m_localizer, &m_root);
    }

    QStringList names() const
    {
        QStringList list;
        // The names come in the order the page's preset model shows them, which is the order that
        // search and save ordering are checked against.
        for (const PromptPreset &shown : m_page->presets().rows())
            list.append(shown.name);
        return list;
    }

    // Answers the oldest held write and lets the page apply the result.
    void answerWrite(bool succeeds)
    {
        // The spy is made before the answer, so an operationFinished emitted during answerNext is
        // still counted.
        QSignalSpy finished(m_page.get(), &PresetsPage::operationFinished);
        m_library->documents->answerNext(succeeds ? PersistenceWriteResult::written()
                                                  : PersistenceWriteResult::failed(QStringLiteral("disk full")));
        ASSERT_TRUE(turnUntil([&finished] { return finished.size() == 1; }));
    }

    QTemporaryDir m_folder;
    Preferences m_preferences{QStringLiteral("views-test"), m_folder.path()};
    Localizer m_localizer{m_preferences, LocalizationTable::builtIn()};
    FakeRootView m_root;
    std::unique_ptr<HeldLibrary> m_library;
    std::unique_ptr<PresetsPage> m_page;
};

TEST_F(PresetsPageTest, SearchMatchesNameOrPromptWhateverTheCase)
{
    // Studio matches "sun" only through its prompt's SUNLIT, which shows that the search covers
    // prompts and ignores case.
    open({preset("Sunset walk", "golden light"), preset("Studio", "white SUNLIT backdrop"), preset("Night", "neon")});
    // A query of only whitespace shows every preset. "sünset" finds nothing, so matching does not
    // fold diacritics. In every row totalCount stays 3.
    const struct
    {
        QString query;
        QStringList shown;
        PresetsPage::Body body;
    } rows[] = {
        {QStringLiteral(" \n "), {"Sunset walk", "Studio", "Night"}, PresetsPage::Body::List},
        {QStringLiteral("sun"), {"Sunset walk", "Studio"}, PresetsPage::Body::List},
        {QStringLiteral("NEON"), {"Night"}, PresetsPage::Body::List},
        {QStringLiteral("sünset"), {}, PresetsPage::Body::NoResults},
        {QStringLiteral("zebra"), {}, PresetsPage::Body::NoResults},
    };
    for (const auto &row : rows) {
        m_page->setQuery(row.query);
        EXPECT_EQ(names(), row.shown) << row.query.toStdString();
        EXPECT_EQ(m_page->body(), row.body);
        EXPECT_EQ(m_page->filteredCount(), row.shown.size());
        EXPECT_EQ(m_page->totalCount(), 3);
    }
    EXPECT_EQ(m_page->totalCountText(), QStringLiteral("3 saved presets"));

    // With no presets at all, the body is NoPresets even for a query that would otherwise give
    // NoResults.
    open({});
    m_page->setQuery(QStringLiteral("sun"));
    EXPECT_EQ(m_page->body(), PresetsPage::Body::NoPresets);
}

TEST_F(PresetsPageTest, SaveNeedsAVisibleNameAndPrompt)
{
    open({});
    // Save is enabled only when both the name and the prompt have non-whitespace text; surrounding
    // spaces, as in " n " and " p ", are allowed.
    const struct
    {
        QString name;
        QString text;
        bool enabled;
    } rows[] = {
        {"", "", false}, {" \n", "prompt", false}, {"name", "\t \n", false}, {"name", "prompt", true}, {" n ", " p ", true},
    };
    for (const auto &row : rows) {
        m_page->setName(row.name);
        m_page->setText(row.text);
        EXPECT_EQ(m_page->saveEnabled(), row.enabled) << row.name.toStdString() << "/" << row.text.toStdString();
    }
    m_page->setName(QStringLiteral("   "));
    m_page->setText(QStringLiteral("prompt"));
    // savePreset with a blank name issues no write, whatever the button state.
    m_page->savePreset();
    EXPECT_EQ(m_library->documents->pendingWrites(), 0);

    // The placeholder shows for an empty prompt only while the editor is not focused.
    m_page->setText(QString());
    EXPECT_TRUE(m_page->promptPlaceholderVisible());
    m_page->setPresetEditorFocused(true);
    EXPECT_FALSE(m_page->promptPlaceholderVisible());
}

TEST_F(PresetsPageTest, ASavedPresetGoesToTheWorkspaceAndEmptiesTheEditor)
{
    open({preset("Old", "old prompt")});
    // On save the name is trimmed to "New", but the prompt is kept as typed, with its spaces and
    // newline.
    m_page->setName(QStringLiteral("  New  "));
    m_page->setText(QStringLiteral(" keep my spaces\n"));
    m_page->savePreset();
    EXPECT_EQ(names(), (QStringList{"New", "Old"})) << "shown before the write is done";
    EXPECT_EQ(m_page->presets().rows().first().prompt, QStringLiteral(" keep my spaces\n"));
    // Once the write succeeds, the saved prompt is set on the root and the editor empties; the
    // root is not asked to show the workspace.
    answerWrite(true);
    EXPECT_EQ(m_root.prompt, QStringLiteral(" keep my spaces\n"));
    EXPECT_EQ(m_root.workspaceShown, 0);
    EXPECT_TRUE(m_page->name().isEmpty());
    EXPECT_TRUE(m_page->text().isEmpty());

    // The last row, Old, is the one edited, and index(1) is that row, so its IsBeingEditedRole
    // turns true.
    m_page->editPreset(m_page->presets().rows().last().id.toString());
    EXPECT_TRUE(m_page->isEditing());
    const QModelIndex edited = m_page->presets().index(1);
    EXPECT_TRUE(edited.data(PresetListModel::IsBeingEditedRole).toBool());
    m_page->setText(QStringLiteral("changed"));
    m_page->savePreset();
    EXPECT_EQ(names(), (QStringList{"New", "Old"})) << "an edit keeps its place";
    // A failed write restores Old's earlier prompt in the list, but the editor keeps the changed
    // text.
    answerWrite(false);
    EXPECT_EQ(names(), (QStringList{"New", "Old"}));
    EXPECT_EQ(m_page->presets().rows().last().prompt, QStringLiteral("old prompt")) << "rolled back";
    EXPECT_TRUE(m_page->isEditing()) << "a failed save keeps the editor";
    EXPECT_EQ(m_page->text(), QStringLiteral("changed"));
    EXPECT_EQ(m_root.prompt, QStringLiteral(" keep my spaces\n"));
    // The index taken before the edit still reads the same row, which is now unmarked.
    m_page->cancelEdit();
    EXPECT_FALSE(m_page->isEditing());
    EXPECT_FALSE(edited.data(PresetListModel::IsBeingEditedRole).toBool());
}

// Saves and deletes act on what was there at the click; an editor that has moved on meanwhile
// keeps what the user is doing.
TEST_F(PresetsPageTest, AnswersDoNotClearALaterEdit)
{
    open({preset("A", "a prompt"), preset("B", "b prompt")});
    const QString a = m_library->store->presets()[0].id.toString();
    const QString b = m_library->store->presets()[1].id.toString();

    m_page->setName(QStringLiteral("Draft"));
    m_page->setText(QStringLiteral("first words"));
    m_page->savePreset();
    // The text changes after the click but before the answer, and the answer must carry the text
    // from the click.
    m_page->setText(QStringLiteral("first words and more"));
    answerWrite(true);
    EXPECT_EQ(m_root.prompt, QStringLiteral("first words")) << "the saved text, not the later one";
    EXPECT_EQ(m_page->text(), QStringLiteral("first words and more"));

    // A is deleted while it is being edited, and the page switches to B before the delete is
    // answered, so the answer must not clear B's editor.
    m_page->editPreset(a);
    m_page->deletePreset(a);
    m_page->editPreset(b);
    answerWrite(true);
    // editingIDText is the id without braces.
    EXPECT_EQ(m_page->editingIDText(), QUuid(b).toString(QUuid::WithoutBraces)) << "now editing another preset";
    EXPECT_EQ(m_page->name(), QStringLiteral("B"));

    // A failed delete is followed by a retry that succeeds, which empties the editor because B is
    // still the preset being edited.
    m_page->deletePreset(b);
    answerWrite(false);
    EXPECT_TRUE(m_page->isEditing()) << "a failed delete keeps the editor";
    m_page->deletePreset(b);
    answerWrite(true);
    EXPECT_FALSE(m_page->isEditing());
    EXPECT_TRUE(m_page->name().isEmpty());
}

// A save whose page has gone still reaches the workspace.
TEST_F(PresetsPageTest, ASaveOutlivesItsPage)
{
    open({});
    m_page->setName(QStringLiteral("Late"));
    m_page->setText(QStringLiteral("late prompt"));
    m_page->savePreset();
    // No spy can watch a destroyed page, so the wait polls the root's prompt instead.
    m_page.reset();
    m_library->documents->answerNext(PersistenceWriteResult::written());
    EXPECT_TRUE(turnUntil([this] { return m_root.prompt == QStringLiteral("late prompt"); }));
}

TEST_F(PresetsPageTest, UseAndCopy)
{
    open({preset("P", "the prompt")});
    const QString id = m_library->store->presets()[0].id.toString();
    m_root.prompt = QStringLiteral("before");
    // Copy puts the prompt on the system clipboard and leaves the root's prompt untouched. Only
    // use sends the prompt and shows the workspace, once.
    m_page->copyPrompt(id);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the prompt"));
    EXPECT_EQ(m_root.prompt, QStringLiteral("before"));
    m_page->usePreset(id);
    EXPECT_EQ(m_root.prompt, QStringLiteral("the prompt"));
    EXPECT_EQ(m_root.workspaceShown, 1);
}

// One step after another, each announcing the read-outs whose value it moves and nothing else.
TEST_F(PresetsPageTest, EachStepAnnouncesOnlyTheReadOutsItMoves)
{
    open({preset("Sunset", "golden light"), preset("Night", "neon")});
    const QString night = m_library->store->presets().at(1).id.toString();
    // Each change runs through emittedNotifySignals, and the list it returns is compared with the
    // expected names, which are written in alphabetical order.
    const struct
    {
        const char *step;
        std::function<void()> change;
        QStringList announced;
    } steps[] = {
        {"a name", [this] { m_page->setName(QStringLiteral("Walk")); }, {"nameChanged"}},
        {"the same name", [this] { m_page->setName(QStringLiteral("Walk")); }, {}},
        {"a prompt", [this] { m_page->setText(QStringLiteral("light")); },
         {"promptPlaceholderVisibleChanged", "saveEnabledChanged", "textChanged"}},
        {"the editor focused", [this] { m_page->setPresetEditorFocused(true); }, {"presetEditorFocusedChanged"}},
        {"a search for one", [this] { m_page->setQuery(QStringLiteral("night")); },
         {"filteredCountChanged", "filteredCountTextChanged", "queryChanged"}},
        {"a search for none", [this] { m_page->setQuery(QStringLiteral("zebra")); },
         {"bodyChanged", "filteredCountChanged", "filteredCountTextChanged", "queryChanged"}},
        {"a preset edited", [this, &night] { m_page->editPreset(night); },
         {"editingIDChanged", "isEditingChanged", "nameChanged", "textChanged"}},
        {"another language", [this] { m_localizer.setSelected(QStringLiteral("ja")); },
         {"filteredCountTextChanged", "totalCountTextChanged"}},
    };
    // The steps run in order, each starting from the state the previous step left. The repeated
    // name announces nothing, and only the search for none changes the body, from List to
    // NoResults.
    for (const auto &step : steps)
        EXPECT_EQ(emittedNotifySignals(*m_page, step.change), step.announced) << step.step;
}

} // namespace
