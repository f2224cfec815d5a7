/*
 * Tests how the workspace view model adds and clears reference images on a real engine, and how it
 * resumes work held back by the AI data consent dialog. The reference tests call dropReferences,
 * referenceAreaClicked and clearReferences, then read back the engine's reference list, its
 * selection and its maintainReference flag. The fixture's setRunning fakes an active run to show
 * that edits are refused while it lasts. The consent fixture signs in and picks an output folder
 * but stores no consent. The first request to generate therefore raises the disclosure and holds
 * the request until acceptConsent or declineConsent settles it.
 */
#include "views/workspace/WorkspaceTestSupport.h"

namespace lumerant::test {
namespace {

class WorkspaceReferencesTest : public WorkspaceFixture
{
};

// A false return means nothing was added, so every rejected drop must also leave the engine's list
// empty.
TEST_F(WorkspaceReferencesTest, DropIsHandledOnlyWhenAReferenceWasAdded)
{
    open(LumerantWorkflow::faceSwap);
    const QString text = sourcesPath() + QStringLiteral("/notes.txt");
    writeFile(text, "hello");
    // A directory whose name ends in .png; its rejection shows that the name alone does not make a
    // reference.
    const QString folder = sourcesPath() + QStringLiteral("/folder.png");
    QDir().mkpath(folder);
    // image() yields a file under the sources folder, which is then deleted, so the URL points at
    // nothing.
    const QUrl deleted = image(QStringLiteral("deleted.png"));
    QFile::remove(deleted.toLocalFile());

    EXPECT_FALSE(m_workspace->dropReferences({}));
    EXPECT_FALSE(m_workspace->dropReferences({QUrl::fromLocalFile(text)}));
    EXPECT_FALSE(m_workspace->dropReferences({QUrl::fromLocalFile(folder)}));
    EXPECT_FALSE(m_workspace->dropReferences({QUrl(QStringLiteral("https://example.com/a.png"))}));
    EXPECT_FALSE(m_workspace->dropReferences({deleted}));
    EXPECT_TRUE(m_engine->referenceImages().isEmpty());

    const QUrl first = image(QStringLiteral("r/a.png"));
    // One usable image makes the drop succeed even though the text file in the same drop is
    // skipped.
    EXPECT_TRUE(m_workspace->dropReferences({first, QUrl::fromLocalFile(text)}));
    EXPECT_FALSE(m_workspace->dropReferences({first})) << "a duplicate adds nothing";

    // With a run in progress, the drop is refused and the count stays at the one image added
    // before.
    setRunning(true);
    EXPECT_FALSE(m_workspace->dropReferences({image(QStringLiteral("r/b.png"))}));
    EXPECT_EQ(m_engine->referenceImages().size(), 1);
}

// Six distinct images plus a repeat of the first: four are kept, the first of them is selected,
// and dropping turns maintainReference on.
TEST_F(WorkspaceReferencesTest, ManyDroppedImagesKeepFourAndSelectTheFirst)
{
    open(LumerantWorkflow::productModel);
    QList<QUrl> urls;
    for (int i = 0; i < 6; ++i)
        urls.append(image(QStringLiteral("r/%1.png").arg(i)));
    urls.append(urls.first());
    EXPECT_TRUE(m_workspace->dropReferences(urls));
    ASSERT_EQ(m_engine->referenceImages().size(), 4);
    EXPECT_EQ(m_engine->selectedReferenceURL(), m_engine->referenceImages().first());
    EXPECT_TRUE(m_engine->maintainReference());
}

TEST_F(WorkspaceReferencesTest, ClicksAndClear)
{
    open(LumerantWorkflow::faceSwap);
    // The fake desktop consumes one queued answer each time a picker opens, so the answers left
    // over show whether a click opened a panel.
    m_desktop.referenceAnswers.append(QList<QUrl>{image(QStringLiteral("r/a.png")), image(QStringLiteral("r/b.png"))});
    m_workspace->referenceAreaClicked();
    // Picking from the panel finishes asynchronously, so the test polls until both images arrive.
    ASSERT_TRUE(waitFor([&] { return m_engine->referenceImages().size() == 2; }));
    m_desktop.referenceAnswers.append(QList<QUrl>{image(QStringLiteral("r/c.png"))});
    m_workspace->referenceAreaClicked();
    EXPECT_EQ(m_desktop.referenceAnswers.size(), 1) << "with references a click on the area opens no panel";

    setRunning(true);
    m_workspace->clearReferences();
    EXPECT_EQ(m_engine->referenceImages().size(), 2) << "nothing is cleared during a run";
    setRunning(false);
    // Once idle, clearing also drops the selection and the maintain flag, and keep-identity turns
    // off.
    m_workspace->clearReferences();
    EXPECT_TRUE(m_engine->referenceImages().isEmpty());
    EXPECT_FALSE(m_engine->selectedReferencePath());
    EXPECT_FALSE(m_engine->maintainReference());
    EXPECT_FALSE(m_workspace->keepIdentityEnabled());
}

class WorkspaceConsentTest : public WorkspaceFixture
{
protected:
    // Signed in with an output folder but without consent, two sources loaded.
    QList<QUrl> prepare()
    {
        // Signed in and with an output folder, but with no consent stored, so any generation
        // request stops at the disclosure.
        open(LumerantWorkflow::productModel);
        m_session.update(QStringLiteral("id-token"));
        chooseOutput(*m_engine, outputPath());
        return loadImages({QStringLiteral("a.png"), QStringLiteral("b.png")});
    }

    // Collected as a set, so several jobs of one source count once; the tests compare which
    // sources got jobs, not how many.
    QSet<QString> jobSources() const
    {
        QSet<QString> sources;
        for (const ImageJob &job : m_engine->jobs())
            sources.insert(job.sourcePath);
        return sources;
    }
};

TEST_F(WorkspaceConsentTest, DecliningDropsThePendingRegenerationAndStoresNothing)
{
    const QList<QUrl> images = prepare();
    m_engine->regenerateSources({images.first().toLocalFile()});
    ASSERT_TRUE(m_engine->showAIDataDisclosure());
    // The regeneration request is parked here until consent is answered.
    ASSERT_TRUE(m_engine->pendingRegeneration());
    m_workspace->declineConsent();
    EXPECT_FALSE(m_engine->showAIDataDisclosure());
    EXPECT_FALSE(m_engine->pendingRegeneration());
    // A fresh store over the same preferences reads back only what was persisted, so this shows
    // declining wrote nothing.
    EXPECT_FALSE(AIDataConsentStore(m_preferences).hasCurrentConsent());
    EXPECT_TRUE(m_engine->jobs().isEmpty());
    EXPECT_FALSE(m_engine->isRunning());
}

TEST_F(WorkspaceConsentTest, AcceptingRegeneratesExactlyThePendingPaths)
{
    const QList<QUrl> images = prepare();
    const QString first = images.first().toLocalFile();
    m_engine->regenerateSources({first});
    ASSERT_TRUE(m_engine->showAIDataDisclosure());
    m_workspace->acceptConsent();
    EXPECT_TRUE(AIDataConsentStore(m_preferences).hasCurrentConsent());
    EXPECT_FALSE(m_engine->showAIDataDisclosure());
    // Only the parked path gets jobs, not both loaded sources.
    EXPECT_EQ(jobSources(), QSet<QString>{first}) << "a regeneration, not a run over every source";
    // Lets the run started by acceptance finish inside the test.
    EXPECT_TRUE(waitForRunEnd(*m_engine));
}

TEST_F(WorkspaceConsentTest, ThePoseCheckAskedBeforeConsentMakesItsThreeImagesAfterIt)
{
    const QList<QUrl> images = prepare();
    // perImage is set to 5 so that the three jobs after acceptance show the pose check uses its
    // own count.
    m_engine->setPerImage(5);
    m_engine->selectSource(images.first());
    m_engine->runVariationAcceptance();
    ASSERT_TRUE(m_engine->showAIDataDisclosure());
    EXPECT_TRUE(m_engine->jobs().isEmpty());
    m_workspace->acceptConsent();
    EXPECT_EQ(m_engine->jobs().size(), 3) << "the requested count, not the per-image count";
    EXPECT_EQ(jobSources(), QSet<QString>{images.first().toLocalFile()});
    EXPECT_TRUE(waitForRunEnd(*m_engine));
}

TEST_F(WorkspaceConsentTest, AcceptingWithoutAPendingRegenerationStartsARun)
{
    const QList<QUrl> images = prepare();
    m_engine->start();
    ASSERT_TRUE(m_engine->showAIDataDisclosure());
    m_workspace->acceptConsent();
    // With nothing parked, accepting starts an ordinary run over both loaded sources.
    EXPECT_EQ(jobSources(), QSet<QString>({images.at(0).toLocalFile(), images.at(1).toLocalFile()}));
    EXPECT_TRUE(waitForRunEnd(*m_engine));
}

} // namespace
} // namespace lumerant::test
