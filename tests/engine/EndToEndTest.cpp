/*
 * Runs whole batches through BatchViewModel with the real service client and subject resolver,
 * talking HTTPS through NetworkHttpTransport to a FakeHttpsServer, then checks the requests the
 * server recorded, the files written below the output folder, and the history, snapshot and
 * staging state left behind. The fixture builds on EngineFixture: it registers default answers for
 * the generation, edit and subject endpoints, and realServices() replaces the fixture's backend
 * and resolver with the real ones. Each test starts a run, waits for runFinished and no active
 * workers, then compares. One test drops an engine mid-run and finishes the batch with a new
 * engine restored from the persisted snapshot.
 */
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "engine/EngineTestSupport.h"
#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"

namespace lumerant::test {
namespace {

using namespace std::chrono_literals;

// Paths of the two image endpoints; the server's recorded requests are looked up by method and
// path.
const QString generations = QStringLiteral("/v1/images/generations");
const QString edits = QStringLiteral("/v1/images/edits");

// Whole batches: real engines with real documents in a temporary data folder, the real backend
// client over TLS against the fake backend on 127.0.0.1.
class EndToEndTest : public EngineFixture
{
protected:
    // The attestation callback always yields the fixed string 'attestation'; the real backend and
    // resolver share one transport, session and gate, and read the stored consent through a
    // lambda, which engine() satisfies by accepting consent before returning.
    EndToEndTest()
        : m_serviceSession([](bool, CancelToken) -> QCoro::Task<Result<std::optional<QString>, ServiceError>> {
            co_return std::optional<QString>(QStringLiteral("attestation"));
        })
        , m_transport(std::make_shared<NetworkHttpTransport>(m_clock, testTlsConfiguration()))
        , m_serviceBackend(LumerantServiceClient(m_server.baseUrl(), m_transport, &m_serviceSession, &m_gate,
                                                 [this] { return AIDataConsentStore(m_preferences).hasCurrentConsent(); }))
        , m_serviceResolver(PromptSubjectResolver(m_server.baseUrl(), m_transport, &m_serviceSession, &m_gate,
                                                  [this] { return AIDataConsentStore(m_preferences).hasCurrentConsent(); }))
    {
        // The session holds 'id-token', which APromptOnlyBatch expects back in the Bearer header.
        m_serviceSession.update(QStringLiteral("id-token"));
        // Default answers: one 1024x1024 PNG for both image endpoints and an original_anime
        // subject with empty names; a test replaces a route by registering it again.
        m_server.on("POST", generations, FakeResponse::json(imageAnswer(encodedImage(QSize(1024, 1024), "png"))));
        m_server.on("POST", edits, FakeResponse::json(imageAnswer(encodedImage(QSize(1024, 1024), "png"))));
        m_server.on("POST", QStringLiteral("/v1/subjects/resolve"), FakeResponse::json(QByteArray(
            R"({"kind":"original_anime","selection_type":"original_anime","source_character_mention":"",)"
            R"("franchise_name":"","character_name":"","generation_identity_prompt":""})")));
    }

    ~EndToEndTest() override
    {
        // Cached connections are dropped before the server stops, so none is left pointing at a
        // stopped server.
        m_transport->clearConnectionCache();
        m_server.stop();
    }

    BatchEngineServices realServices()
    {
        BatchEngineServices services = this->services(&m_serviceSession);
        services.backend = &m_serviceBackend;
        services.subjectResolver = &m_serviceResolver;
        return services;
    }

    std::unique_ptr<BatchViewModel> engine(LumerantWorkflow workflow)
    {
        // Consent is accepted at the virtual clock's wall time and the output folder chosen before
        // the engine is handed back, so every test starts ready to run.
        auto engine = std::make_unique<BatchViewModel>(m_library, workflow, Persistence(dataPath()), m_signOut, m_accountStatus, realServices());
        AIDataConsentStore(m_preferences).accept(m_clock.wallNow());
        chooseOutput(*engine, outputPath());
        return engine;
    }

    void load(BatchViewModel &engine, const QList<QUrl> &urls)
    {
        engine.loadItems(urls);
        // ASSERT inside a void helper returns only from the helper, so the test body continues
        // after a failed scan.
        ASSERT_TRUE(waitForScan(engine));
    }

    // Every entry below the output folder, hidden ones included, relative and sorted.
    QStringList outputTree() const
    {
        QStringList entries;
        QDirIterator it(outputPath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(QDir(outputPath()).relativeFilePath(it.next()));
        entries.sort();
        return entries;
    }

    static bool runToEnd(BatchViewModel &engine, QSignalSpy &finished)
    {
        // A run counts as over only once runFinished has fired and no worker is still active.
        return waitFor([&] { return finished.count() > 0 && engine.activeWorkers() == 0; });
    }

    // A clean end: one history record with the given successes and no failures, the active
    // snapshot eventually removed, staging empty, no concurrency session held, and the history
    // document on disk readable with one record.
    void expectCleanEnd(const BatchViewModel &engine, qint64 successes)
    {
        ASSERT_EQ(m_library.history().size(), 1);
        EXPECT_EQ(m_library.history().first().successes, successes);
        EXPECT_EQ(m_library.history().first().failures, 0);
        EXPECT_TRUE(waitFor([&] { return !documentExists(Persistence::activeSnapshotName(engine.workflow())); }));
        EXPECT_TRUE(QDir(stagingPath()).isEmpty());
        EXPECT_EQ(m_concurrency.activeSessions(), 0);
        // The history document on disk holds the record too.
        const auto stored = Persistence(dataPath()).loadThrowing<QList<HistoryRecord>>(Persistence::historyName());
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(stored.value().size(), 1);
    }

    FakeHttpsServer m_server;
    LumerantServiceSession m_serviceSession;
    std::shared_ptr<NetworkHttpTransport> m_transport;
    ServiceGenerationBackend m_serviceBackend;
    ServiceSubjectResolver m_serviceResolver;
};

TEST_F(EndToEndTest, APromptOnlyBatch)
{
    // The resolver answers with a known character; its identity prompt must reach every generation
    // prompt as a CHARACTER IDENTITY LOCK line, while the subject is resolved once for both
    // images.
    const QJsonObject subject{{QStringLiteral("kind"), QStringLiteral("known_character")},
                              {QStringLiteral("selection_type"), QStringLiteral("explicit_character")},
                              {QStringLiteral("source_character_mention"), QStringLiteral("Aiko")},
                              {QStringLiteral("franchise_name"), QStringLiteral("Blue Harbor")},
                              {QStringLiteral("character_name"), QStringLiteral("Aiko")},
                              {QStringLiteral("generation_identity_prompt"), QStringLiteral("Aiko, teal coat.")}};
    m_server.on("POST", QStringLiteral("/v1/subjects/resolve"), FakeResponse::json(QJsonDocument(subject).toJson()));
    const auto engine = this->engine(LumerantWorkflow::promptOnly);
    engine->setPrompt(QStringLiteral("Aiko on a paper boat on a pond"));
    engine->setPerImage(2);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(runToEnd(*engine, finished));

    const QList<RecordedRequest> sent = m_server.requests("POST", generations);
    ASSERT_EQ(sent.size(), 2);
    for (const RecordedRequest &request : sent) {
        const QString prompt = request.json().value(QStringLiteral("prompt")).toString();
        EXPECT_TRUE(prompt.contains(QStringLiteral("Aiko on a paper boat on a pond")));
        EXPECT_TRUE(prompt.contains(QStringLiteral("CHARACTER IDENTITY LOCK: Aiko, teal coat.")));
    }
    EXPECT_EQ(m_server.requests("POST", QStringLiteral("/v1/subjects/resolve")).size(), 1) << "one resolution per prompt";
    EXPECT_EQ(sent.first().header("Authorization"), QByteArray("Bearer id-token"));
    EXPECT_FALSE(sent.first().header("X-Image-Job-ID").isEmpty());
    // Prompt-only outputs go to AI_GENERATED/<day>/AI_GEN_ANIME_nn.jpg numbered from 01, with the
    // day read from the job so the check does not depend on when it runs; the files are jpg
    // although the answers are PNG.
    const QString day = engine->jobs().first().outputDateFolder.value();
    EXPECT_EQ(outputTree(), (QStringList{QStringLiteral("AI_GENERATED/%1/AI_GEN_ANIME_01.jpg").arg(day),
                                         QStringLiteral("AI_GENERATED/%1/AI_GEN_ANIME_02.jpg").arg(day)}));
    expectCleanEnd(*engine, 2);
}

TEST_F(EndToEndTest, AFaceSwapBatchWithAReference)
{
    const auto engine = this->engine(LumerantWorkflow::faceSwap);
    load(*engine, {image(QStringLiteral("portrait.png"))});
    engine->addReferences({image(QStringLiteral("refs/face.png"))});
    engine->setPerImage(2);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(runToEnd(*engine, finished));

    const QList<RecordedRequest> sent = m_server.requests("POST", edits);
    ASSERT_EQ(sent.size(), 2);
    for (const RecordedRequest &request : sent) {
        // Each edit request must carry two image[] parts.
        const qsizetype images = std::count_if(request.parts.begin(), request.parts.end(),
                                               [](const RecordedPart &part) { return part.name == "image[]"; });
        EXPECT_EQ(images, 2) << "the source and the user's reference";
    }
    // Edited outputs go under AI_OUTPUT/GENERAL/<source name>/, and the history counts one source
    // image although two outputs were made.
    EXPECT_EQ(outputTree(), (QStringList{QStringLiteral("AI_OUTPUT/GENERAL/portrait/portrait_GENERAL_AI_01.jpg"),
                                         QStringLiteral("AI_OUTPUT/GENERAL/portrait/portrait_GENERAL_AI_02.jpg")}));
    expectCleanEnd(*engine, 2);
    EXPECT_EQ(m_library.history().first().imageCount, 1);
}

TEST_F(EndToEndTest, AProductModelCommerceSuite)
{
    // The png preference set here is what turns the output extension to .png in this test.
    m_preferences.setString(QStringLiteral("aiImageFormat"), QStringLiteral("png"));
    const auto engine = this->engine(LumerantWorkflow::productModel);
    load(*engine, {image(QStringLiteral("shirt.png"))});
    engine->setSuiteMode(true);
    engine->setCommercePlatform(CommercePlatform::amazon);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(runToEnd(*engine, finished));

    const QList<RecordedRequest> sent = m_server.requests("POST", edits);
    // Suite mode turns one shirt into six shots, one edit request each; only the first lacks the
    // anchor image, and every job ends with a consistency score.
    ASSERT_EQ(sent.size(), 6);
    const auto imageParts = [](const RecordedRequest &request) {
        return std::count_if(request.parts.begin(), request.parts.end(), [](const RecordedPart &part) { return part.name == "image[]"; });
    };
    EXPECT_EQ(imageParts(sent.first()), 1) << "the first output has no anchor yet";
    for (const RecordedRequest &request : sent.mid(1))
        EXPECT_EQ(imageParts(request), 2) << "later outputs carry the anchor";
    QStringList expected;
    // Shot names are listed alphabetically because outputTree sorts its entries.
    for (const char *shot : {"DETAIL", "FRONT", "HERO", "LIFESTYLE", "SIDE", "SOCIAL"})
        expected.append(QStringLiteral("AI_OUTPUT/AMAZON/shirt/shirt_AMAZON_%1_01.png").arg(QString::fromLatin1(shot)));
    EXPECT_EQ(outputTree(), expected);
    expectCleanEnd(*engine, 6);
    for (const ImageJob &job : engine->jobs())
        EXPECT_TRUE(job.consistencyScore.has_value());
}

TEST_F(EndToEndTest, ARunCutShortIsRestoredAndFinishedByANewEngine)
{
    // With one concurrent session the requests go out one at a time, so the held third answer
    // keeps the fourth request from being sent.
    m_concurrency.update(1);
    std::unique_ptr<BatchViewModel> first = this->engine(LumerantWorkflow::promptOnly);
    first->setPrompt(QStringLiteral("lanterns"));
    first->setPerImage(4);
    // Two answers, then the backend goes quiet: the third request stays open.
    const QByteArray answer = imageAnswer(encodedImage(QSize(1024, 1024), "png"));
    // The first two answers arrive at once, the third is held until released, which is never done
    // here.
    m_server.on("POST", generations,
                FakeHttpsServer::sequence({FakeResponse::json(answer), FakeResponse::json(answer), FakeResponse::json(answer).heldUntilReleased()}));
    first->start();
    ASSERT_TRUE(waitFor([this] { return m_server.requests("POST", generations).size() == 3; }));
    const QList<ImageJob> jobs = first->jobs();
    // Waits until the snapshot on disk records two completed jobs, so the restore below reads a
    // state with the first two jobs done.
    ASSERT_TRUE(waitFor([this] {
        const auto stored = Persistence(dataPath()).loadThrowing<BatchSnapshot>(Persistence::activeSnapshotName(LumerantWorkflow::promptOnly));
        return stored.ok() && std::count_if(stored.value().jobs.begin(), stored.value().jobs.end(),
                                            [](const ImageJob &job) { return job.status == JobStatus::completed; }) == 2;
    }));
    // The process ends without a stop; the third result had been staged just before.
    const ImageJob third = jobs[2];
    // A 640x640 JPEG, unlike the server's 1024 PNG, is written as the third job's staged result,
    // so the final file shows which one was committed.
    ASSERT_TRUE(writeFile(first->stagedResultURL(third).toLocalFile(), encodedImage(QSize(640, 640), "jpeg")));
    // Destroying the engine without stop() leaves its snapshot on disk; the route is then
    // registered again with an immediate answer for the new engine.
    first.reset();
    m_server.on("POST", generations, FakeResponse::json(answer));

    const auto second = std::make_unique<BatchViewModel>(m_library, LumerantWorkflow::promptOnly, Persistence(dataPath()), m_signOut,
                                                         m_accountStatus, realServices());
    // reloadPersistedStateIfPristine brings back the saved output location; restore() then
    // rebuilds the four jobs, committing the staged third result and leaving the fourth waiting.
    QCoro::waitFor(second->reloadPersistedStateIfPristine());
    EXPECT_EQ(second->outputLocation(), QUrl::fromLocalFile(outputPath()));
    second->restore();
    ASSERT_TRUE(waitFor([&] { return !second->isRestoring(); }));
    ASSERT_EQ(second->jobs().size(), 4);
    EXPECT_EQ(second->jobs()[2].status, JobStatus::completed) << "the staged result was committed";
    EXPECT_EQ(second->jobs()[3].status, JobStatus::waiting);

    QSignalSpy finished(second.get(), &BatchViewModel::runFinished);
    // retryFailed sends the waiting fourth job; afterwards four files numbered 01 to 04 exist, and
    // file 03 holds the staged JPEG bytes rather than a server answer.
    second->retryFailed();
    ASSERT_TRUE(runToEnd(*second, finished));
    for (const ImageJob &job : second->jobs())
        EXPECT_EQ(job.status, JobStatus::completed);
    const QString day = second->jobs().first().outputDateFolder.value();
    QStringList expected;
    // The number is padded to two digits with '0', e.g. 3 gives '03'.
    for (int n = 1; n <= 4; ++n)
        expected.append(QStringLiteral("AI_GENERATED/%1/AI_GEN_ANIME_%2.jpg").arg(day).arg(n, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(outputTree(), expected);
    EXPECT_EQ(readFile(outputPath() + u'/' + expected[2]), encodedImage(QSize(640, 640), "jpeg"));
    expectCleanEnd(*second, 4);
}

TEST_F(EndToEndTest, MalformedRepliesFailOnlyTheirOwnJob)
{
    m_concurrency.update(1);
    const QByteArray good = imageAnswer(encodedImage(QSize(1024, 1024), "png"));
    const QByteArray notAnImage = imageAnswer(QByteArray("this is not an image at all"));
    // Four answers in order: JSON whose image bytes are not an image, a 40,000,001-byte filler, a
    // redirect to the same path on the localhost address, and a good answer.
    m_server.on("POST", generations,
                FakeHttpsServer::sequence({FakeResponse::json(notAnImage),
                                           FakeResponse::filler(40'000'001, "application/json"),
                                           FakeResponse::redirect(m_server.localhostBaseUrl().resolved(QUrl(QStringLiteral("v1/images/generations")))),
                                           FakeResponse::json(good)}));
    const auto engine = this->engine(LumerantWorkflow::promptOnly);
    engine->setPrompt(QStringLiteral("a kite"));
    // Free mode changes the output name from AI_GEN_ANIME to AI_GEN_FREE.
    engine->setIsFreeMode(true);
    engine->setPerImage(4);
    QSignalSpy finished(engine.get(), &BatchViewModel::runFinished);
    engine->start();
    ASSERT_TRUE(runToEnd(*engine, finished));
    // Any requests the server did not expect are taken off its list before the checks.
    m_server.takeUnexpectedRequests();

    const QList<ImageJob> &jobs = engine->jobs();
    ASSERT_EQ(jobs.size(), 4);
    // Paid for: its job says so, and what came is kept where the text says.
    EXPECT_EQ(jobs[0].status, JobStatus::failed);
    // The first job failed after its answer arrived: the error names the staged-answers folder,
    // and the raw bytes are kept at the job's received path.
    EXPECT_TRUE(jobs[0].error.value_or(QString()).contains(StagedAnswers::folder(dataPath())));
    EXPECT_EQ(readFile(StagedAnswers::receivedPath(dataPath(), jobs[0])), QByteArray("this is not an image at all"));
    EXPECT_EQ(jobs[1].status, JobStatus::failed);
    // An answer too large fails with the responseTooLarge description.
    EXPECT_EQ(jobs[1].error.value_or(QString()).toStdString(), AppError::responseTooLarge().errorDescription().toStdString());
    EXPECT_EQ(jobs[2].status, JobStatus::failed) << "an answer from another host is never taken";
    EXPECT_EQ(jobs[3].status, JobStatus::completed);
    // Three failures reach the notice and the history, and only the fourth job writes a file,
    // numbered 04 after its place in the batch.
    EXPECT_EQ(engine->failureNotice()->failures.size(), 3);
    const QString day = jobs.first().outputDateFolder.value();
    EXPECT_EQ(outputTree(), QStringList{QStringLiteral("AI_GENERATED/%1/AI_GEN_FREE_04.jpg").arg(day)});
    EXPECT_EQ(m_library.history().first().failures, 3);
}

} // namespace
} // namespace lumerant::test
