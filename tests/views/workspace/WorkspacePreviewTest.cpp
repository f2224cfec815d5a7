/*
 * These tests cover the preview side of WorkspaceViewModel. They check which completed outputs
 * count as results of the selected source, how result and source indexes clamp and step, and how
 * the queue search hides sources from navigation. They also check which files may be passed to the
 * desktop open and reveal actions. Tests build jobs with fixture helpers, write files under the
 * fixture folders, and call activate() where files change so the view model reads them again.
 * Desktop actions go to a recorder whose calls list shows exactly what was opened or revealed, and
 * in what order.
 */
#include <sys/stat.h>

#include <QSignalSpy>

#include "views/queue/QueueViewModel.h"
#include "views/workspace/WorkspaceTestSupport.h"

namespace lumerant::test {
namespace {

class WorkspacePreviewTest : public WorkspaceFixture
{
protected:
    // Source path shared by prompt-only jobs; results under it belong to no loaded image.
    static const inline QString prompt = ImageJob::promptOnlySourcePath;
};

TEST_F(WorkspacePreviewTest, ResultsAreTheTargetsExistingCompletedOutputsInOutputOrder)
{
    open(LumerantWorkflow::productModel);
    const QList<QUrl> images = loadImages({QStringLiteral("a.png"), QStringLiteral("b.png")});
    const QString a = images.at(0).toLocalFile();
    const QString b = images.at(1).toLocalFile();
    const QString a2 = output(QStringLiteral("a2.png"));
    const QString a0 = output(QStringLiteral("a0.png"));
    const QString a1first = output(QStringLiteral("a1-first.png"));
    const QString a1second = output(QStringLiteral("a1-second.png"));
    // Outputs are listed out of index order, with two at index 1. Index 3 names a file not created
    // by output(), index 4 has no path, and index 5 failed. The b and prompt-only jobs belong to
    // other sources.
    setJobs({
        result(a, 2, a2),
        result(a, 0, a0),
        result(a, 1, a1first),
        result(a, 1, a1second),
        result(a, 3, outputPath() + QStringLiteral("/deleted.png")),
        result(a, 4, {}),
        result(a, 5, output(QStringLiteral("failed.png")), JobStatus::failed),
        result(b, 0, output(QStringLiteral("b0.png"))),
        result(prompt, 0, output(QStringLiteral("p0.png"))),
    });
    m_engine->selectSource(images.at(0));
    EXPECT_EQ(m_workspace->selectedResults(), QStringList({a0, a1first, a1second, a2}))
        << "equal output indexes keep their job order; missing, unset and unfinished outputs are left out";

    // activate() follows the removal so the result list is read again without the deleted file.
    QFile::remove(a1first);
    m_workspace->activate();
    EXPECT_EQ(m_workspace->selectedResults(), QStringList({a0, a1second, a2}));

    m_engine->selectSource(images.at(1));
    // output() returns the path under outputPath(), so b's only result matches this expected
    // string.
    EXPECT_EQ(m_workspace->selectedResults(), QStringList{outputPath() + QStringLiteral("/b0.png")});
}

TEST_F(WorkspacePreviewTest, PromptOnlyResultsShowWithoutASelectedSource)
{
    open(LumerantWorkflow::faceSwap);
    const QString p0 = output(QStringLiteral("p0.png"));
    // The second job names a source that was never loaded, so only the prompt-only result shows,
    // and face swap keeps its comparison viewer with nothing selected.
    setJobs({result(prompt, 0, p0), result(QStringLiteral("/gone/x.png"), 0, output(QStringLiteral("x.png")))});
    ASSERT_FALSE(m_engine->selectedSourcePath());
    EXPECT_EQ(m_workspace->selectedResults(), QStringList{p0});
    EXPECT_EQ(m_workspace->previewPanel(), WorkspaceViewModel::PreviewPanel::SourceComparisonViewer);
}

TEST_F(WorkspacePreviewTest, ResultIndexIsClampedAndStepsStopAtTheEnds)
{
    open(LumerantWorkflow::promptOnly);
    EXPECT_EQ(m_workspace->resultCounter(), "0 of 0");
    EXPECT_EQ(m_workspace->currentResultPath(), QString());
    EXPECT_FALSE(m_workspace->canStepResultBack());
    EXPECT_FALSE(m_workspace->canStepResultForward());
    m_workspace->moveResult(1);
    EXPECT_FALSE(m_workspace->sourceWorkspaceFocused()) << "nothing to step through keeps the focus where it is";

    const QString third = output(QStringLiteral("r2.png"));
    setJobs({result(prompt, 0, output(QStringLiteral("r0.png"))), result(prompt, 1, output(QStringLiteral("r1.png"))),
             result(prompt, 2, third)});
    // Index 5 on three results clamps to the last, index 2, shown as "3 of 3".
    m_workspace->setSelectedResultIndex(5);
    EXPECT_EQ(m_workspace->resultCounter(), "3 of 3");
    EXPECT_EQ(m_workspace->currentResultPath(), third);
    EXPECT_FALSE(m_workspace->canStepResultForward());
    // Stepping past the end keeps index 2 but still focuses the viewer, unlike the step with no
    // results above.
    m_workspace->moveResult(1);
    EXPECT_EQ(m_workspace->selectedResultIndex(), 2);
    EXPECT_TRUE(m_workspace->sourceWorkspaceFocused());
    // Minus 7 from index 2 clamps to index 0.
    m_workspace->moveResult(-7);
    EXPECT_EQ(m_workspace->resultCounter(), "1 of 3");
    EXPECT_FALSE(m_workspace->canStepResultBack());

    m_workspace->setSelectedResultIndex(2);
    // A new preview batch id resets the index even though no job carries that id.
    BatchViewModelTestAccess::setPreview(*m_engine, QUuid::createUuid());
    EXPECT_EQ(m_workspace->selectedResultIndex(), 0) << "a new preview batch starts at its first result";

    // The counters are worded in the interface language, and say so when it changes.
    QSignalSpy counter(m_workspace.get(), &WorkspaceViewModel::resultCounterChanged);
    // Switching the language preference emits the change signal once and rewords the counter in
    // Japanese.
    m_preferences.setString(AppLanguages::preferenceKey, QStringLiteral("ja"));
    EXPECT_EQ(m_workspace->resultCounter(), QStringLiteral("3件中1件目"));
    EXPECT_EQ(counter.size(), 1);
}

TEST_F(WorkspacePreviewTest, SourceNavigationOverTheVisibleSources)
{
    open(LumerantWorkflow::faceSwap);
    const QList<QUrl> images = loadImages({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")});
    const QString c = images.at(2).toLocalFile();
    // b has a job still generating, so it has no results yet but is a stop; a has no job at all
    // and reads as waiting.
    ImageJob running = makeJob(images.at(1).toLocalFile(), JobStatus::generating);
    setJobs({result(prompt, 0, output(QStringLiteral("p.png"))), running, result(c, 0, output(QStringLiteral("c0.png"))),
             result(c, 1, output(QStringLiteral("c1.png")))});
    EXPECT_EQ(m_workspace->navigableSourceGroups().size(), 3) << "the prompt-only task is no stop";
    EXPECT_EQ(m_workspace->sourceCounter(), "1 of 3");
    EXPECT_FALSE(m_workspace->canStepSourceBack());
    EXPECT_EQ(m_workspace->statusWordKey(), "waiting");

    EXPECT_FALSE(m_workspace->moveCommand(Qt::Key_Down)) << "arrows act only while a viewer has focus";
    EXPECT_EQ(m_workspace->sourceCounter(), "1 of 3");
    m_workspace->setSourceWorkspaceFocused(true);
    EXPECT_TRUE(m_workspace->moveCommand(Qt::Key_Down));
    EXPECT_EQ(m_engine->selectedSourcePath(), images.at(1).toLocalFile());
    EXPECT_EQ(m_workspace->statusWordKey(), "running");
    // Page Down is not a handled key, so it returns false even with focus.
    EXPECT_FALSE(m_workspace->moveCommand(Qt::Key_PageDown));

    // Moves from b to c, then to c's second result.
    m_workspace->moveSource(1);
    m_workspace->moveResult(1);
    EXPECT_EQ(m_workspace->resultCounter(), "2 of 2");
    EXPECT_FALSE(m_workspace->canStepSourceForward());
    m_workspace->moveCommand(Qt::Key_Down);
    EXPECT_EQ(m_engine->selectedSourcePath(), c);
    EXPECT_EQ(m_workspace->sourceCounter(), "3 of 3");
    EXPECT_EQ(m_workspace->resultCounter(), "1 of 2") << "down on the last source re-selects it at its first result";
    EXPECT_EQ(m_workspace->statusWordKey(), "done");

    // The search text is trimmed before matching, leaving a.png as the only listed source while c
    // stays selected.
    m_workspace->setQueueSearch(QStringLiteral("  a.png "));
    EXPECT_EQ(m_workspace->sourceCounter(), "– of 1") << "a source hidden by the search has no place";
    EXPECT_EQ(m_workspace->statusWordKey(), QString());
    // From a hidden selection, a forward step lands on the first listed source.
    m_workspace->moveSource(1);
    EXPECT_EQ(m_engine->selectedSourcePath(), images.at(0).toLocalFile());
}

// The case: ten sources img-010 to img-019 match "img-01"; img-002, selected, does not.
TEST_F(WorkspacePreviewTest, ASourceTheSearchHidesClaimsNoPlaceAmongTheListedOnes)
{
    open(LumerantWorkflow::faceSwap);
    QStringList names{QStringLiteral("img-002.png")};
    // "img-0" plus i from 10 to 19 gives img-010 through img-019.
    for (int i = 10; i < 20; ++i)
        names.append(QStringLiteral("img-0%1.png").arg(i));
    const QList<QUrl> images = loadImages(names);
    m_engine->selectSource(images.at(0));
    m_workspace->setQueueSearch(QStringLiteral("img-01"));

    // The hidden selection keeps its name but has no place and no group; back is off while forward
    // is on.
    EXPECT_EQ(m_workspace->selectedSourceName(), "img-002.png");
    EXPECT_EQ(m_workspace->sourceCounter(), "– of 10");
    EXPECT_FALSE(m_workspace->selectedSourceGroup());
    EXPECT_FALSE(m_workspace->canStepSourceBack());
    EXPECT_TRUE(m_workspace->canStepSourceForward());
    m_workspace->setSourceWorkspaceFocused(true);
    m_workspace->moveCommand(Qt::Key_Down);
    EXPECT_EQ(m_engine->selectedSourcePath(), images.at(1).toLocalFile()) << "down lands on the first listed source";
    EXPECT_EQ(m_workspace->sourceCounter(), "1 of 10");
}

// The case: three portraits done with two results each, then portrait-1 regenerated,
// which previews a new batch of portrait-1 alone. Portrait-2's row still reads "Completed 2/2":
// the inline preview and both preview sheets show it so, with its two results.
TEST_F(WorkspacePreviewTest, EveryPreviewShowsATasksResultsWhicheverBatchIsPreviewed)
{
    open(LumerantWorkflow::faceSwap);
    const QList<QUrl> images = loadImages({QStringLiteral("portrait-1.png"), QStringLiteral("portrait-2.png"),
                                           QStringLiteral("portrait-3.png")});
    const QUuid first = QUuid::createUuid();
    const QUuid regeneration = QUuid::createUuid();
    QList<ImageJob> jobs;
    // Six completed jobs in the first batch, two per portrait, with output indexes 0 to 5.
    for (int source = 0; source < 3; ++source) {
        for (int index = 0; index < 2; ++index) {
            ImageJob job = result(images.at(source).toLocalFile(), source * 2 + index,
                                  output(QStringLiteral("p%1-%2.png").arg(source + 1).arg(index)));
            job.batchID = first;
            jobs.append(job);
        }
    }
    // Two jobs without results for portrait-1 in the regeneration batch, at indexes 6 and 7.
    for (int index = 0; index < 2; ++index) {
        ImageJob again = makeJob(images.at(0).toLocalFile());
        again.outputIndex = 6 + index;
        again.batchID = regeneration;
        jobs.append(again);
    }
    setJobs(jobs);
    // The previewed batch holds only portrait-1, yet portrait-2 is selected next.
    BatchViewModelTestAccess::setPreview(*m_engine, regeneration);
    m_engine->selectSource(images.at(1));

    const std::optional<SourceTaskGroup> row = m_workspace->selectedSourceGroup();
    ASSERT_TRUE(row);
    // Metrics with two results per task report completed with counts 2, 2 and 0, matching its
    // queue row.
    EXPECT_EQ(QueueGroupMetrics::of(*row, 2), (QueueGroupMetrics{JobStatus::completed, 2, 2, 0}));
    EXPECT_EQ(m_workspace->statusWordKey(), "done");
    EXPECT_EQ(m_workspace->resultCounter(), "1 of 2");
    EXPECT_EQ(m_workspace->currentResultPath(), outputPath() + QStringLiteral("/p2-0.png"));

    QueueViewModel &queue = m_workspace->queue();
    queue.openCard(images.at(1).toLocalFile());
    ASSERT_NE(queue.previewSheet(), nullptr);
    queue.openGallery();
    queue.openGalleryCard(images.at(1).toLocalFile());
    ASSERT_NE(queue.galleryPreviewSheet(), nullptr);
    // The card sheet and the gallery sheet must both agree with the inline preview: the second of
    // three tasks, at its first of two results.
    for (const QueuePreviewSheetModel *sheet : {queue.previewSheet(), queue.galleryPreviewSheet()}) {
        EXPECT_EQ(sheet->title(), "portrait-2.png");
        EXPECT_EQ(sheet->statusKey(), "done");
        EXPECT_EQ(sheet->resultCounter(), "1 of 2");
        EXPECT_EQ(sheet->taskCounter(), "2 of 3");
    }

    // Portrait-1 shows its two earlier results while its regeneration waits, as its row counts it.
    m_engine->selectSource(images.at(0));
    EXPECT_EQ(m_workspace->statusWordKey(), "waiting");
    EXPECT_EQ(m_workspace->resultCounter(), "1 of 2");
}

TEST_F(WorkspacePreviewTest, SourceNameIsOneLineOfPlainText)
{
    open(LumerantWorkflow::productModel);
    EXPECT_EQ(m_workspace->selectedSourceName(), QString());
    // With nothing loaded the name is empty; once loaded, the newline becomes a space and the
    // markup stays literal.
    loadImages({QStringLiteral("<i>bold\nline.png")});
    EXPECT_EQ(m_workspace->selectedSourceName(), "<i>bold line.png");
}

TEST_F(WorkspacePreviewTest, OnlyPromptOnlyJobsGiveNoNavigableSource)
{
    open(LumerantWorkflow::promptOnly);
    setJobs({result(prompt, 0, output(QStringLiteral("p.png")))});
    EXPECT_TRUE(m_workspace->navigableSourceGroups().isEmpty());
    EXPECT_EQ(m_workspace->sourceCounter(), "0 of 0");
    EXPECT_FALSE(m_workspace->canStepSourceForward());
    m_workspace->moveSource(1);
    EXPECT_FALSE(m_engine->selectedSourcePath());
}

TEST_F(WorkspacePreviewTest, OpenAndRevealOnlyOpenableImageFiles)
{
    const QString elsewhere = m_root.path() + QStringLiteral("/earlier-output");
    QDir().mkpath(elsewhere);
    // Writes a real 4x4 PNG so content checks see an image; a failed write is reported without
    // stopping the test.
    const auto png = [](const QString &path) { EXPECT_TRUE(writeFile(path, encodedImage(QSize(4, 4), "png"))); };
    struct Case
    {
        const char *name;
        std::function<QString(const QString &dir)> make;
        bool allowed;
    };
    // Only regular image files named with an image extension pass, whether in the output folder or
    // one chosen earlier. A script named .png, an image named .desktop, a symbolic link, a folder,
    // a FIFO and a missing file are all refused.
    const Case cases[] = {
        {"image in the output folder", [&](const QString &dir) { const QString p = dir + "/ok.png"; png(p); return p; }, true},
        {"image in a folder chosen earlier", [&](const QString &) { const QString p = elsewhere + "/old.png"; png(p); return p; }, true},
        {"script named .png", [](const QString &dir) {
             const QString p = dir + "/run.png";
             writeFile(p, "#!/bin/sh\necho hi\n");
             QFile::setPermissions(p, QFile::ReadOwner | QFile::ExeOwner);
             return p; }, false},
        {"desktop entry with image bytes", [&](const QString &dir) { const QString p = dir + "/x.desktop"; png(p); return p; }, false},
        {"link to an image", [&](const QString &dir) {
             png(elsewhere + "/target.png");
             QFile::link(elsewhere + "/target.png", dir + "/link.png");
             return dir + "/link.png"; }, false},
        {"folder", [](const QString &dir) { QDir().mkpath(dir + "/folder.png"); return dir + "/folder.png"; }, false},
        {"fifo", [](const QString &dir) { ::mkfifo(QFile::encodeName(dir + "/pipe.png").constData(), 0600); return dir + "/pipe.png"; }, false},
        {"missing", [](const QString &dir) { return dir + "/missing.png"; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(LumerantWorkflow::promptOnly);
        // Each case gets its own subfolder, named after the case with spaces replaced by dashes.
        const QString dir = outputPath() + u'/' + QString::fromLatin1(c.name).replace(u' ', u'-');
        QDir().mkpath(dir);
        const QString path = c.make(dir);
        setJobs({result(prompt, 0, path)});
        EXPECT_EQ(m_workspace->resultActionsEnabled(), c.allowed);
        // Clearing the calls here means the check below sees only this case's open followed by
        // reveal.
        m_desktopActions.calls.clear();
        EXPECT_EQ(m_workspace->openResult(), c.allowed);
        EXPECT_EQ(m_workspace->revealResult(), c.allowed);
        EXPECT_EQ(m_desktopActions.calls,
                  c.allowed ? QStringList({"open " + path, "reveal " + path}) : QStringList());
    }
}

TEST_F(WorkspacePreviewTest, ActionsCheckTheFileAgainAtTheClick)
{
    open(LumerantWorkflow::faceSwap);
    const QList<QUrl> images = loadImages({QStringLiteral("a.png")});
    const QString source = images.first().toLocalFile();
    const QString result = output(QStringLiteral("r.png"));
    setJobs({WorkspaceFixture::result(source, 0, result)});
    ASSERT_TRUE(m_workspace->resultActionsEnabled());
    ASSERT_TRUE(m_workspace->originalActionsEnabled());
    EXPECT_TRUE(m_workspace->openOriginal());
    EXPECT_EQ(m_desktopActions.calls, QStringList{"open " + source});

    // Swapped for a script after the buttons were drawn.
    writeFile(result, "#!/bin/sh\n");
    writeFile(source, "#!/bin/sh\n");
    EXPECT_FALSE(m_workspace->openResult());
    EXPECT_FALSE(m_workspace->revealOriginal());
    EXPECT_EQ(m_desktopActions.calls.size(), 1);
    // After activate() the enabled flags also report false for both files.
    m_workspace->activate();
    EXPECT_FALSE(m_workspace->resultActionsEnabled());
    EXPECT_FALSE(m_workspace->originalActionsEnabled());
}

} // namespace
} // namespace lumerant::test
