/*
 * Tests the workspace toolbar: when a saved queue snapshot is offered for restore, the mode menu
 * and its check marks, the count field, the ratio and platform picker, and the input and output
 * buttons. Each test opens a workflow on a real engine and drives the view model. It then reads
 * results back from the engine, from the panel calls the fake desktop records, or from files
 * written under the fixture's data folder.
 */
#include "views/workspace/WorkspaceTestSupport.h"

namespace lumerant::test {
namespace {

class WorkspaceToolbarTest : public WorkspaceFixture
{
protected:
    QString dataFile(const QString &name) const { return dataPath() + u'/' + name; }

    // Lists the actions of checked mode rows in menu order; an empty list means no row is checked.
    QStringList checkedActions() const
    {
        QStringList checked;
        for (const WorkspaceMenuEntry &entry : m_workspace->modeMenu()) {
            if (entry.checked)
                checked.append(entry.action);
        }
        return checked;
    }
};

// A snapshot counts if it is this workflow's file, its backup, or the unsuffixed active.json.
// Another workflow's file, an oversized file, a link, or any file while jobs are queued is not
// offered.
TEST_F(WorkspaceToolbarTest, RestoreIsOfferedForABoundedSnapshotOfThisWorkflowOnAnEmptyQueue)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &data)> make;
        bool jobs;
        bool offered;
    };
    const auto write = [](const QString &path, const QByteArray &bytes) { EXPECT_TRUE(writeFile(path, bytes)); };
    const Case cases[] = {
        {"no snapshot", [](const QString &) {}, false, false},
        {"this workflow's", [&](const QString &d) { write(d + "/active-faceSwap.json", "{}"); }, false, true},
        {"only its backup", [&](const QString &d) { write(d + "/active-faceSwap.json.backup", "{}"); }, false, true},
        {"legacy", [&](const QString &d) { write(d + "/active.json", "{}"); }, false, true},
        {"another workflow's", [&](const QString &d) { write(d + "/active-productModel.json", "{}"); }, false, false},
        {"one byte over the cap", [&](const QString &d) {
             // 16 * 1024 * 1024 + 1 = 16777217 bytes, one past a 16 MiB cap, so a file of exactly
             // the cap would still be offered.
             write(d + "/active-faceSwap.json", QByteArray(16 * 1024 * 1024 + 1, ' ')); }, false, false},
        {"a link", [&](const QString &d) {
             write(d + "/elsewhere.json", "{}");
             // The link's target is a valid snapshot, so the refusal comes from the link itself.
             QFile::link(d + "/elsewhere.json", d + "/active-faceSwap.json"); }, false, false},
        {"with jobs", [&](const QString &d) { write(d + "/active.json", "{}"); }, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying and recreating the data folder means each case sees only the files it writes.
        QDir(dataPath()).removeRecursively();
        QDir().mkpath(dataPath());
        c.make(dataPath());
        // The workspace is opened after the files are written; the next test shows that a later
        // snapshot is only seen after activate.
        open(LumerantWorkflow::faceSwap);
        if (c.jobs)
            setJobs({makeJob(QStringLiteral("/a.png"))});
        EXPECT_EQ(m_workspace->restoreOffered(), c.offered);
    }
}

TEST_F(WorkspaceToolbarTest, RestoreCheckFollowsTheJobsAndActivation)
{
    open(LumerantWorkflow::productModel);
    EXPECT_FALSE(m_workspace->restoreOffered());
    writeFile(dataFile(QStringLiteral("active-productModel.json")), "{}");
    // Activation rescans the data folder, so the snapshot written after opening is now found.
    m_workspace->activate();
    EXPECT_TRUE(m_workspace->restoreOffered());
    // Changes to the jobs update the offer without another activation, both ways.
    setJobs({makeJob(QStringLiteral("/a.png"))});
    EXPECT_FALSE(m_workspace->restoreOffered());
    setJobs({});
    EXPECT_TRUE(m_workspace->restoreOffered());
}

TEST_F(WorkspaceToolbarTest, ModeMenusAndTheirCheckMarks)
{
    open(LumerantWorkflow::promptOnly);
    // The prompt-only workflow starts with anime checked.
    EXPECT_EQ(checkedActions(), QStringList{"mode:anime"});
    EXPECT_EQ(m_workspace->modeSymbol(), "paintbrush.pointed.fill");
    m_workspace->chooseModeAction(QStringLiteral("mode:free"));
    EXPECT_EQ(checkedActions(), QStringList{"mode:free"});
    // Choosing free here only moves the check mark and the shown value; the engine's free flag
    // stays off.
    EXPECT_FALSE(m_engine->isFreeMode()) << "the prompt-only workflow never touches free mode";
    EXPECT_EQ(m_workspace->modeValueKey(), "free");

    open(LumerantWorkflow::faceSwap);
    m_workspace->chooseModeAction(QStringLiteral("mode:studio"));
    EXPECT_EQ(checkedActions(), QStringList{"mode:studio"});
    EXPECT_FALSE(m_workspace->modeHighlighted());
    m_workspace->chooseModeAction(QStringLiteral("freeWorkflow"));
    // In free mode the controlled mode rows lose their check, and the toolbar switches symbol and
    // highlight.
    EXPECT_TRUE(checkedActions().isEmpty()) << "no mode row is checked in free mode";
    EXPECT_EQ(m_workspace->modeValueKey(), "freeWorkflowModeShort");
    EXPECT_EQ(m_workspace->modeSymbol(), "wand.and.stars");
    EXPECT_TRUE(m_workspace->modeHighlighted());
    m_workspace->chooseModeAction(QStringLiteral("mode:lingerie"));
    // A mode row chosen while in free mode leaves free mode and checks that row.
    EXPECT_FALSE(m_engine->isFreeMode()) << "a mode row leaves free mode first";
    EXPECT_EQ(checkedActions(), QStringList{"mode:lingerie"});
    m_workspace->chooseModeAction(QStringLiteral("freeWorkflow"));
    // Going back to controlled restores lingerie, the last mode row chosen before free mode.
    m_workspace->chooseModeAction(QStringLiteral("controlled"));
    EXPECT_EQ(m_engine->mode(), GenerationMode::lingerie) << "leaving free mode restores the controlled mode";
    // An unknown mode action changes nothing.
    m_workspace->chooseModeAction(QStringLiteral("mode:bogus"));
    EXPECT_EQ(m_engine->mode(), GenerationMode::lingerie);

    const QList<WorkspaceMenuEntry> menu = m_workspace->modeMenu();
    // Seven rows: the first carries the workflowMode section, and the controlled modes run from
    // background at index 2 to lingerie at index 6.
    ASSERT_EQ(menu.size(), 7);
    EXPECT_EQ(menu.at(0).sectionKey, "workflowMode");
    EXPECT_EQ(menu.at(2).action, "mode:background");
    EXPECT_EQ(menu.at(6).action, "mode:lingerie");
}

TEST_F(WorkspaceToolbarTest, CountTexts)
{
    open(LumerantWorkflow::productModel);
    // Ten choices by default; with customerSafeMode off the list grows to twenty, ending at "20".
    EXPECT_EQ(m_workspace->countOptions().size(), 10);
    m_preferences.setBoolean(QStringLiteral("customerSafeMode"), false);
    EXPECT_EQ(m_workspace->countOptions().size(), 20);
    EXPECT_EQ(m_workspace->countOptions().last(), "20");

    // Each case resets the count to 7 first, so finding 7 afterwards proves the text was rejected;
    // empty, non-digit, space-led and decimal texts are all refused.
    for (const QString &text : {QString(), QStringLiteral("x"), QStringLiteral(" 4"), QStringLiteral("4.5")}) {
        m_workspace->setCountText(QStringLiteral("7"));
        m_workspace->setCountText(text);
        EXPECT_EQ(m_workspace->countText(), "7") << text.toStdString();
    }
    // A leading plus sign is accepted and sets perImage to 12.
    m_workspace->setCountText(QStringLiteral("+12"));
    EXPECT_EQ(m_engine->perImage(), 12);
}

TEST_F(WorkspaceToolbarTest, RatioBecomesThePlatformPickerWithTheSuite)
{
    open(LumerantWorkflow::productModel);
    EXPECT_EQ(m_workspace->ratioTitleKey(), "ratio");
    m_engine->setSuiteMode(true);
    // With the suite on, the ratio control becomes the platform picker, and free mode turns it
    // back into the ratio.
    EXPECT_EQ(m_workspace->ratioTitleKey(), "commercePlatform");
    m_workspace->choosePlatform(QStringLiteral("rakuten"));
    EXPECT_EQ(m_engine->commercePlatform(), CommercePlatform::rakuten);
    m_engine->setIsFreeMode(true);
    EXPECT_EQ(m_workspace->ratioTitleKey(), "ratio");
}

TEST_F(WorkspaceToolbarTest, InputAndOutputButtons)
{
    open(LumerantWorkflow::productModel);
    EXPECT_EQ(m_workspace->inputTitleKey(), "selectImages");
    m_desktop.sourceAnswers.append(QList<QUrl>{image(QStringLiteral("a.png"))});
    m_workspace->chooseInput();
    // Loading the chosen sources is asynchronous; once there are inputs, the button offers to add
    // more.
    ASSERT_TRUE(waitFor([&] { return m_workspace->inputTitleKey() == "addMore"; }));

    EXPECT_EQ(m_workspace->subfoldersSymbol(), "folder");
    m_workspace->toggleSubfolders();
    EXPECT_TRUE(m_engine->includeSubfolders());
    EXPECT_EQ(m_workspace->subfoldersSymbol(), "folder.fill");
    EXPECT_FALSE(m_workspace->openOutputEnabled());

    setRunning(true);
    m_desktop.outputAnswers.append(QUrl::fromLocalFile(outputPath()));
    // During a run no folder panel opens and setup is disabled, so the queued answer stays unused
    // until the run ends.
    m_workspace->chooseOutput();
    EXPECT_TRUE(m_desktop.outputPanelStarts.isEmpty()) << "no folder panel during a run";
    EXPECT_FALSE(m_workspace->setupEnabled());
    setRunning(false);
    m_workspace->chooseOutput();
    ASSERT_TRUE(waitFor([&] { return m_engine->outputLocation() == QUrl::fromLocalFile(outputPath()); }));
    // Opening the output is enabled only once a location is set, and it asks the desktop to open
    // that one folder.
    EXPECT_TRUE(m_workspace->openOutputEnabled());
    m_workspace->openOutput();
    EXPECT_EQ(m_desktop.openedFolders.size(), 1);
}

} // namespace
} // namespace lumerant::test
