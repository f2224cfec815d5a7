#pragma once

#include <memory>

#include <QDir>
#include <QTest>
#include <QUuid>

#include "design/InputGrace.h"
#include "model/PromptPreset.h"
#include "support/TestImages.h"
#include "support/views/ScreenTour.h"
#include "views/common/PresetsAndHistoryViewSupport.h"
#include "views/queue/QueueTestSupport.h"
#include "views/root/RootTestSupport.h"

namespace lumerant::test {

// Two sources in the workflow's queue, so that each row's controls must be told apart: one with a
// finished result and a failed job, one still to do; again after a press cleared them.
inline void fillQueueForTour(RootFixture &fixture, LumerantWorkflow workflow)
{
    const QString images = fixture.m_folder.filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    const QString source = images + QStringLiteral("/source.png");
    const QString second = images + QStringLiteral("/second.png");
    const QString result = images + QStringLiteral("/result.png");
    for (const QString &file : {source, second, result}) {
        if (!QFile::exists(file))
            writeFile(file, encodedImage(QSize(24, 32)));
    }
    BatchViewModel &engine = fixture.engine(workflow);
    if (!engine.images().contains(QUrl::fromLocalFile(source)) || !engine.images().contains(QUrl::fromLocalFile(second))) {
        engine.loadItems({QUrl::fromLocalFile(source), QUrl::fromLocalFile(second)});
        EXPECT_TRUE(QTest::qWaitFor([&engine] { return !engine.isScanning(); }));
    }
    BatchViewModelTestAccess::setJobs(engine, {queueJob(source, 1, JobStatus::completed, result),
                                               queueJob(source, 2, JobStatus::failed, std::nullopt, QStringLiteral("timed out"))});
}

// Gives the root's library and engines something to show: a preset, a history record, a server
// record with a named and an unnamed result (each with its Download) and, in each source workflow,
// a source with a finished result and a failed job; again what a press removed.
inline void fillRootForTour(RootFixture &fixture)
{
    for (LumerantWorkflow workflow : {LumerantWorkflow::faceSwap, LumerantWorkflow::productModel})
        fillQueueForTour(fixture, workflow);
    if (fixture.m_serverRecords.isEmpty())
        fixture.m_serverRecords = {remoteRecord({remoteResult(QStringLiteral("catalogue-01.png")), remoteResult(QString())})};
    if (fixture.m_library.presetCount() > 0 && fixture.m_library.historyCount() > 0)
        return;
    PromptPreset preset;
    preset.name = QStringLiteral("Evening light");
    preset.prompt = QStringLiteral("soft evening light");
    fixture.m_library.savePreset(preset);
    HistoryRecord record;
    record.prompt = QStringLiteral("a lighthouse at dusk");
    record.imageCount = 1;
    record.requestedCount = 2;
    record.successes = 1;
    record.failures = 1;
    record.workflow = LumerantWorkflow::faceSwap;
    record.outputFolder = fixture.m_folder.filePath(QStringLiteral("output"));
    fixture.m_library.addHistory(record);
}

// The screens of the root window: each workflow in its modes (free modes included), presets and
// history with records, settings, credits, the account and failure sheets, the queue's gallery and
// image preview sheets, and the root's in-window dialog. Each stop fills the root first (fillRootForTour).
inline void addRootScreens(ScreenTour &tour, RootFixture &fixture, ViewHarness &view)
{
    struct Mode
    {
        LumerantWorkflow workflow;
        const char *name;
        GenerationMode mode;
        bool free;
    };
    const QList<Mode> modes{
        {LumerantWorkflow::promptOnly, "prompt only, anime", GenerationMode::anime, false},
        {LumerantWorkflow::promptOnly, "prompt only, free", GenerationMode::free, false},
        {LumerantWorkflow::faceSwap, "face swap", GenerationMode::anime, false},
        {LumerantWorkflow::faceSwap, "face swap, free", GenerationMode::anime, true},
        {LumerantWorkflow::productModel, "product model", GenerationMode::anime, false},
        {LumerantWorkflow::productModel, "product model, free", GenerationMode::anime, true},
    };
    RootViewModel &root = fixture.root();
    for (const Mode &mode : modes) {
        tour.add({QString::fromLatin1(mode.name), [&root, &fixture, mode] {
                      fillRootForTour(fixture);
                      BatchViewModel &engine = fixture.engine(mode.workflow);
                      root.setPage(rawValue(mode.workflow));
                      engine.setIsFreeMode(mode.free);
                      if (!mode.free)
                          engine.setMode(mode.mode);
                  },
                  [&fixture, mode] {
                      BatchViewModel &engine = fixture.engine(mode.workflow);
                      engine.setIsFreeMode(false);
                      engine.setMode(GenerationMode::anime);
                  }});
    }
    for (const char *page : {"presets", "history", "settings", "recharge"})
        tour.add({QString::fromLatin1(page), [&root, &fixture, page] {
                      fillRootForTour(fixture);
                      root.setPage(QString::fromLatin1(page));
                  }, {}});

    tour.add({QStringLiteral("account sheet"), [&root] { root.setShowingAccount(true); },
              [&root] { root.setShowingAccount(false); }});
    // The failed job goes with the sheet, so that the screens after it are as they were.
    const auto jobsBefore = std::make_shared<QList<ImageJob>>();
    tour.add({QStringLiteral("failure sheet"),
              [&root, &fixture, jobsBefore] {
                  root.setPage(QStringLiteral("promptOnly"));
                  *jobsBefore = fixture.engine(LumerantWorkflow::promptOnly).jobs();
                  setFailures(fixture.engine(LumerantWorkflow::promptOnly), notice({QStringLiteral("timed out")}));
              },
              [&fixture, jobsBefore] {
                  BatchViewModelTestAccess::setNotice(fixture.engine(LumerantWorkflow::promptOnly), std::nullopt);
                  BatchViewModelTestAccess::setJobs(fixture.engine(LumerantWorkflow::promptOnly), *jobsBefore);
              }});
    // An alert comes of itself: it takes the keys and clicks once its first moment is over.
    tour.add({QStringLiteral("engine alert"),
              [&root, &fixture, &view] {
                  root.setPage(QStringLiteral("faceSwap"));
                  BatchViewModelTestAccess::setAlert(fixture.engine(LumerantWorkflow::faceSwap), std::nullopt, QStringLiteral("Something went wrong"));
                  view.settle();
                  fixture.m_clock.advance(InputGrace::duration);
              },
              [&fixture] { fixture.engine(LumerantWorkflow::faceSwap).dismissAlert(); }});

    // Dialogs that pages ask through their page objects.
    const auto pageDialog = [&tour, &root, &view, &fixture](const char *page, const char *method) {
        tour.add({QStringLiteral("%1 dialog %2").arg(QLatin1String(page), QLatin1String(method)),
                  [&root, &view, &fixture, page, method] {
                      fillRootForTour(fixture);
                      root.setPage(QString::fromLatin1(page));
                      view.settle();
                      QObject *host = view.findObject(QString::fromLatin1(page) + QStringLiteral("Page"));
                      if (QObject *model = host ? host->property("page").value<QObject *>() : nullptr)
                          QMetaObject::invokeMethod(model, method);
                  },
                  [&tour] { tour.putAway({}); }});
    };
    pageDialog("settings", "requestRevokeAIDataConsent");
    pageDialog("settings", "requestClearHistory");
    pageDialog("settings", "viewAIDataConsent");
    pageDialog("history", "requestClear");
    tour.add({QStringLiteral("AI data consent"),
              [&root, &fixture] {
                  root.setPage(QStringLiteral("faceSwap"));
                  fixture.engine(LumerantWorkflow::faceSwap).setShowAIDataDisclosure(true);
              },
              [&fixture] { fixture.engine(LumerantWorkflow::faceSwap).setShowAIDataDisclosure(false); }});

    // The queue's sheets belong to the face swap page's queue panel.
    const auto queue = [&view]() -> QObject * {
        QObject *panel = view.findObject(QStringLiteral("queuePanel"));
        return panel ? panel->property("queue").value<QObject *>() : nullptr;
    };
    const QString source = fixture.m_folder.filePath(QStringLiteral("images/source.png"));
    tour.add({QStringLiteral("queue gallery"),
              [&root, &view, &fixture, queue] {
                  root.setPage(QStringLiteral("faceSwap"));
                  fillRootForTour(fixture);
                  view.settle();
                  if (QObject *model = queue())
                      QMetaObject::invokeMethod(model, "openGallery");
              },
              [&tour] { tour.putAway({}); }});
    tour.add({QStringLiteral("queue image preview"),
              [&root, &view, &fixture, queue, source] {
                  root.setPage(QStringLiteral("faceSwap"));
                  fillRootForTour(fixture);
                  view.settle();
                  if (QObject *model = queue())
                      QMetaObject::invokeMethod(model, "openCard", Q_ARG(QString, source));
              },
              [&tour] { tour.putAway({}); }});
}

} // namespace lumerant::test
