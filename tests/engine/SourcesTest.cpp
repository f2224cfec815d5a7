/*
 * Tests how a batch engine builds and edits its list of source images, reference images and queued
 * jobs, and how it picks, checks and opens its output folder. Each test starts from a face-swap
 * engine made by the fixture. Sources come from folders or single files, and each `load` waits for
 * the background scan before anything is read back. Image paths are compared relative to the
 * sources folder, in the order the engine lists them. Fake desktop panels and a fake folder opener
 * stand in for user choices, so the tests can check both the answers the engine gets and the
 * alerts it raises.
 */
#include <QFileInfo>

#include "engine/EngineTestSupport.h"
#include "library/OutputFileCoordinator.h"
#include "localisation/Localizer.h"
#include "model/SavedOutputLocation.h"

namespace lumerant::test {
namespace {

class SourcesTest : public EngineFixture
{
protected:
    // Every test gets a fresh face-swap engine; tests that need the prompt-only workflow build
    // their own.
    SourcesTest() : m_engine(makeEngine(LumerantWorkflow::faceSwap)) {}

    // Loading is asynchronous: the scan must finish before `images()` or the selection are read.
    void load(const QList<QUrl> &urls)
    {
        m_engine->loadItems(urls);
        ASSERT_TRUE(waitForScan(*m_engine));
    }

    // Returns paths relative to the sources folder, for example "set/a.jpg", so that expectations
    // do not depend on the temporary root.
    QStringList imageNames() const
    {
        QStringList names;
        for (const QUrl &url : m_engine->images())
            names.append(QDir(sourcesPath()).relativeFilePath(url.toLocalFile()));
        return names;
    }

    QUrl folderUrl(const QString &relative) const { return QUrl::fromLocalFile(sourcesPath() + u'/' + relative); }

    std::unique_ptr<BatchViewModel> m_engine;
};

// The folder is given twice, once with a trailing slash, and the loose file is given twice. The
// engine keeps one of each.
TEST_F(SourcesTest, FoldersAndFilesAreAddedOnceInPathOrder)
{
    image(QStringLiteral("set/b.png"));
    image(QStringLiteral("set/a.jpg"), "jpeg");
    image(QStringLiteral("set/deep/c.png"));
    // The name ends in ".png" but the bytes are text. The expected list leaves it out, so the scan
    // goes by the content rather than the extension.
    writeFile(sourcesPath() + QStringLiteral("/set/notes.png"), "not an image");
    const QUrl loose = image(QStringLiteral("Z.png"));
    load({folderUrl(QStringLiteral("set")), folderUrl(QStringLiteral("set/")), loose, loose});
    EXPECT_EQ(m_engine->sourceFolders().size(), 1);
    EXPECT_EQ(m_engine->explicitImages().size(), 1);
    // "Z.png" sorts before "set/..." because uppercase 'Z' has a lower code than lowercase 's'.
    // "set/deep/c.png" is missing because subfolders are off.
    EXPECT_EQ(imageNames(), (QStringList{QStringLiteral("Z.png"), QStringLiteral("set/a.jpg"), QStringLiteral("set/b.png")}));
    // The selection falls on the first image in path order.
    EXPECT_EQ(m_engine->selectedSourcePath(), sourcesPath() + QStringLiteral("/Z.png"));
    // The folder is the one that holds both roots: "set" and "Z.png" both sit directly under the
    // sources folder.
    EXPECT_EQ(m_engine->folder(), QUrl::fromLocalFile(sourcesPath()));

    // Turning on subfolders only takes effect after a rebuild and a second scan.
    m_engine->setIncludeSubfolders(true);
    m_engine->rebuildSources(false);
    ASSERT_TRUE(waitForScan(*m_engine));
    EXPECT_TRUE(imageNames().contains(QStringLiteral("set/deep/c.png")));
}

TEST_F(SourcesTest, ARemovedImageStaysExcludedUntilAddedAgain)
{
    const QUrl a = image(QStringLiteral("set/a.png"));
    image(QStringLiteral("set/b.png"));
    load({folderUrl(QStringLiteral("set"))});
    // The removed image is the selected one, so the selection must move.
    m_engine->selectSource(a);
    m_engine->removeSource(a);
    EXPECT_EQ(imageNames(), QStringList{QStringLiteral("set/b.png")});
    // The selection moves to the next remaining image.
    EXPECT_EQ(m_engine->selectedSourcePath(), sourcesPath() + QStringLiteral("/set/b.png"));

    // A rescan that would find the folder's files again still leaves the removed image out.
    m_engine->setIncludeSubfolders(true);
    m_engine->rebuildSources(false);
    ASSERT_TRUE(waitForScan(*m_engine));
    EXPECT_EQ(imageNames(), QStringList{QStringLiteral("set/b.png")});

    // Adding the file on its own lifts its exclusion, and it goes back into path order ahead of
    // "b.png".
    load({a});
    EXPECT_EQ(imageNames(), (QStringList{QStringLiteral("set/a.png"), QStringLiteral("set/b.png")}));
}

TEST_F(SourcesTest, RemovingTheLastImageClearsSelectionAndFolder)
{
    const QUrl only = image(QStringLiteral("one.png"));
    load({only});
    m_engine->removeSource(only);
    // The selected path is optional; it is empty once no image remains.
    EXPECT_FALSE(m_engine->selectedSourcePath());
    EXPECT_TRUE(m_engine->folder().isEmpty());
}

TEST_F(SourcesTest, AnEmptyScanShowsTheNoImagesAlert)
{
    QDir().mkpath(sourcesPath() + QStringLiteral("/empty"));
    load({folderUrl(QStringLiteral("empty"))});
    // An empty scan is reported as an alert key, not as an empty list the user sees in silence.
    EXPECT_EQ(m_engine->alertLocalizationKey(), QStringLiteral("noImages"));
}

// References are kept sorted by name and capped at four. "e" and "d" go in first and "e" is
// selected. Adding "c", "b" and "a" gives five, so "e", which sorts last, is dropped.
TEST_F(SourcesTest, ReferencesKeepTheFourThatSortFirst)
{
    const auto promptOnly = makeEngine(LumerantWorkflow::promptOnly);
    promptOnly->addReferences({image(QStringLiteral("r/e.png")), image(QStringLiteral("r/d.png"))});
    promptOnly->selectReference(QUrl::fromLocalFile(sourcesPath() + QStringLiteral("/r/e.png")));
    promptOnly->addReferences({image(QStringLiteral("r/c.png")), image(QStringLiteral("r/b.png")), image(QStringLiteral("r/a.png"))});
    QStringList names;
    for (const QUrl &url : promptOnly->referenceImages())
        names.append(QFileInfo(url.toLocalFile()).fileName());
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png"), QStringLiteral("d.png")}));
    EXPECT_TRUE(promptOnly->maintainReference());
    // The selected reference was pushed out: the selection moves to the first.
    EXPECT_EQ(promptOnly->selectedReferencePath(), sourcesPath() + QStringLiteral("/r/a.png"));

    // Copies the list first, because each `removeReference` changes what `referenceImages()`
    // returns.
    const QList<QUrl> references = promptOnly->referenceImages();
    for (const QUrl &url : references)
        promptOnly->removeReference(url);
    // With no references left, both the maintain flag and the selection clear.
    EXPECT_FALSE(promptOnly->maintainReference());
    EXPECT_FALSE(promptOnly->selectedReferencePath());
}

TEST_F(SourcesTest, RemovingPromptOnlyJobsReleasesTheirNamesAndMovesThePreview)
{
    chooseOutput(*m_engine, outputPath());
    const QUuid earlier = QUuid::createUuid();
    const QUuid shown = QUuid::createUuid();
    // A completed job from an earlier batch, which will become the preview once the prompt job
    // goes.
    ImageJob kept = makeJob(sourcesPath() + QStringLiteral("/a.png"), JobStatus::completed);
    kept.batchID = earlier;
    // The prompt-only job is matched by the shared placeholder source path instead of a real file.
    ImageJob prompt = makeJob(ImageJob::promptOnlySourcePath);
    prompt.batchID = shown;
    prompt.outputDateFolder = QStringLiteral("250101");
    // The test-access hooks set the jobs and the preview directly, skipping a real run.
    BatchViewModelTestAccess::setJobs(*m_engine, {kept, prompt});
    BatchViewModelTestAccess::setPreview(*m_engine, shown);
    // Only the prompt job is waiting, so the reserved name is read from the last job.
    ASSERT_TRUE(m_engine->reserveWaitingOutputs().ok());
    const QString name = *m_engine->jobs().last().outputPath;
    // A staged result file is planted so the test can check that removal deletes it.
    writeFile(m_engine->stagedResultURL(prompt).toLocalFile(), "staged");

    // Removing by the placeholder path removes every job that has it, along with its name
    // reservation and its staged file.
    m_engine->removeSources({ImageJob::promptOnlySourcePath});
    EXPECT_EQ(m_engine->jobs().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(OutputFileCoordinator::reservationPath(name)));
    EXPECT_FALSE(QFileInfo::exists(m_engine->stagedResultURL(prompt).toLocalFile()));
    EXPECT_TRUE(m_engine->reservedOutputPaths().isEmpty());
    // The preview batch was the removed job's, so it falls back to the remaining job's batch.
    EXPECT_EQ(m_engine->currentPreviewBatchID(), earlier);
}

TEST_F(SourcesTest, RemovingARootForgetsItsImagesWithoutExcludingThem)
{
    image(QStringLiteral("set/a.png"));
    const QUrl other = image(QStringLiteral("other/b.png"));
    load({folderUrl(QStringLiteral("set")), other});
    EXPECT_EQ(m_engine->queueRoots().size(), 2);
    m_engine->removeRoot(folderUrl(QStringLiteral("set")));
    EXPECT_EQ(imageNames(), QStringList{QStringLiteral("other/b.png")});
    // Removing a root differs from removing an image: nothing is added to the exclusions, so
    // adding the folder again later brings all of its files back.
    EXPECT_TRUE(m_engine->excludedPaths().isEmpty());
    // The folder now follows the only remaining root.
    EXPECT_EQ(m_engine->folder(), folderUrl(QStringLiteral("other")));
}

TEST_F(SourcesTest, EditorsIgnoreCallsDuringARun)
{
    const QUrl a = image(QStringLiteral("a.png"));
    load({a});
    // Marks a run as active; every editor below must then do nothing.
    BatchViewModelTestAccess::setRunning(*m_engine, QUuid::createUuid());
    m_engine->removeSource(a);
    m_engine->addReferences({image(QStringLiteral("ref.png"))});
    m_engine->clearBatch();
    EXPECT_EQ(m_engine->images().size(), 1);
    EXPECT_TRUE(m_engine->referenceImages().isEmpty());
    // The folder survives because `clearBatch` was ignored too.
    EXPECT_FALSE(m_engine->folder().isEmpty());
}

TEST_F(SourcesTest, ClearBatchKeepsSettingsAndOutputAndDeletesTheSnapshot)
{
    chooseOutput(*m_engine, outputPath());
    load({image(QStringLiteral("a.png"))});
    m_engine->setPrompt(QStringLiteral("smile"));
    m_engine->setMode(GenerationMode::studio);
    // A snapshot is written first, so the test can see `clearBatch` delete it.
    ASSERT_EQ(awaitWrite(m_engine->saveSnapshotTask(m_engine->folder())).kind(), PersistenceWriteResult::Kind::written);
    ASSERT_TRUE(documentExists(Persistence::activeSnapshotName(LumerantWorkflow::faceSwap)));

    m_engine->clearBatch();
    EXPECT_TRUE(m_engine->images().isEmpty());
    EXPECT_TRUE(m_engine->prompt().isEmpty());
    // The mode and the output location are settings, not batch contents, so they survive the
    // clear.
    EXPECT_EQ(m_engine->mode(), GenerationMode::studio);
    EXPECT_EQ(m_engine->outputLocation(), QUrl::fromLocalFile(outputPath()));
    // Deleting the snapshot and writing the draft happen in the background, so both are polled.
    ASSERT_TRUE(waitFor([this] { return !documentExists(Persistence::activeSnapshotName(LumerantWorkflow::faceSwap)); }));
    ASSERT_TRUE(waitFor([this] { return documentExists(BatchViewModel::draftFileName(LumerantWorkflow::faceSwap)); }));
}

TEST_F(SourcesTest, TheOutputFolderIsCheckedRememberedAndAskedForAgain)
{
    // With no answer queued, the fake panel acts as a cancel and `chooseOutputLocation` returns
    // false.
    EXPECT_FALSE(awaitResult(m_engine->chooseOutputLocation())) << "a cancelled panel chooses nothing";
    chooseOutput(*m_engine, outputPath());
    EXPECT_EQ(m_desktop.outputPanelButtons.last(), Localizer::textFor(m_preferences, QStringLiteral("chooseOutput")));
    // The chosen location is saved in the background; the test waits for the document, then
    // decodes it to compare the path.
    ASSERT_TRUE(waitFor([this] { return documentExists(Persistence::outputLocationName()); }));
    const auto saved = Persistence(dataPath()).loadThrowing<SavedOutputLocation>(Persistence::outputLocationName());
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved.value().path, outputPath());
    // An existing folder that was already saved passes the check without asking again.
    EXPECT_TRUE(awaitResult(m_engine->ensureOutputLocationForThisWindow()));

    // The folder went to the trash: the alert, then the panel at its default place.
    const QString trash = m_root.path() + QStringLiteral("/.Trash");
    QDir().mkpath(trash);
    // Moving the folder into a ".Trash" folder under the root makes the saved location invalid.
    QDir().rename(outputPath(), trash + QStringLiteral("/output"));
    EXPECT_FALSE(awaitResult(m_engine->ensureOutputLocationForThisWindow()));
    EXPECT_EQ(m_engine->alertLocalizationKey(), QStringLiteral("outputLocationInvalid"));
    // The panel asked for again starts at its default place, not at the folder in the trash.
    EXPECT_TRUE(m_desktop.outputPanelStarts.last().isEmpty());
    EXPECT_TRUE(m_engine->outputLocation().isEmpty());

    // With no output location left, reveal opens nothing.
    m_engine->revealOutput();
    EXPECT_TRUE(m_desktop.openedFolders.isEmpty());
}

TEST_F(SourcesTest, RevealOpensTheKindFolder)
{
    chooseOutput(*m_engine, outputPath());
    m_engine->revealOutput();
    ASSERT_EQ(m_desktop.openedFolders.size(), 1);
    // Reveal opens the "AI_OUTPUT" subfolder of the output and creates it first if needed.
    EXPECT_EQ(m_desktop.openedFolders.first().toLocalFile(), outputPath() + QStringLiteral("/AI_OUTPUT"));
    EXPECT_TRUE(QFileInfo(outputPath() + QStringLiteral("/AI_OUTPUT")).isDir());
    // Runs queued events once, so that any alert from the reveal would already be set.
    QTest::qWait(0);
    EXPECT_EQ(m_engine->alert(), std::nullopt);

    // A desktop where nothing shows folders: the user is told so instead of seeing nothing.
    m_desktop.folderShows = false;
    m_engine->revealOutput();
    // When the opener cannot show folders, the alert comes asynchronously, so the test polls for
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_engine->alert().has_value(); }));
    EXPECT_EQ(m_engine->alertLocalizationKey(), QStringLiteral("folderOpenerUnavailable"));
}

TEST_F(SourcesTest, PanelsFeedTheSameOperations)
{
    const QUrl a = image(QStringLiteral("a.png"));
    // The fake panel answers the next source request with this one file; `chooseItems` then loads
    // it like a drop.
    m_desktop.sourceAnswers = {QList<QUrl>{a}};
    m_engine->chooseItems();
    ASSERT_TRUE(waitFor([&] { return m_engine->images() == QList<QUrl>{a}; }));
    ASSERT_TRUE(waitForScan(*m_engine));
    // A `nullopt` answer is a cancelled reference panel, which adds nothing.
    m_desktop.referenceAnswers = {std::nullopt};
    m_engine->chooseReferences();
    EXPECT_TRUE(m_engine->referenceImages().isEmpty());
}

TEST_F(SourcesTest, ReopeningThePromptOnlyWindowReturnsToAnime)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    engine->setMode(GenerationMode::studio);
    engine->prepareForReopen();
    // Reopening the prompt-only window resets the mode to anime, even after it was set to studio.
    EXPECT_EQ(engine->mode(), GenerationMode::anime);
}

} // namespace
} // namespace lumerant::test
