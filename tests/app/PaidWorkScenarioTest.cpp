#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/AppRootFixture.h"
#include "app/ApplicationEvents.h"
#include "app/QuitController.h"
#include "base/PendingWrites.h"

namespace lumerant::test {
namespace {

using namespace std::chrono_literals;

// Keeps the backend's books: every request and every paid answer by the job it was for. The
// server's threads write, the test reads.
class Ledger
{
public:
    // Answers the request; a job marked for refusal gets a revoked-session 401 once.
    FakeResponse answer(const RecordedRequest &request)
    {
        const QByteArray job = request.header("X-Image-Job-ID");
        const std::lock_guard lock(m_mutex);
        ++m_sent[job];
        if (m_refuseNext) {
            m_refuseNext = false;
            return FakeResponse::json(
                QByteArray(R"({"error":{"code":"authentication_revoked","message":"Signed out elsewhere."}})"), 401);
        }
        ++m_paid[job];
        return FakeResponse::json(m_image).withDelay(m_delay);
    }

    void refuseNext()
    {
        const std::lock_guard lock(m_mutex);
        m_refuseNext = true;
    }
    int sends() const { return total(m_sent); }
    int paid() const { return total(m_paid); }
    // Jobs the backend answered with an image more than once.
    QList<QByteArray> boughtTwice() const
    {
        const std::lock_guard lock(m_mutex);
        QList<QByteArray> jobs;
        for (const auto &[job, count] : m_paid) {
            if (count > 1)
                jobs.append(job);
        }
        return jobs;
    }

private:
    int total(const std::map<QByteArray, int> &counts) const
    {
        const std::lock_guard lock(m_mutex);
        int sum = 0;
        for (const auto &entry : counts)
            sum += entry.second;
        return sum;
    }

    mutable std::mutex m_mutex;
    std::map<QByteArray, int> m_sent;
    std::map<QByteArray, int> m_paid;
    bool m_refuseNext = false;
    const std::chrono::milliseconds m_delay = 250ms;
    const QByteArray m_image = QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{QJsonObject{
        {QStringLiteral("b64_json"), QString::fromLatin1(encodedImage(QSize(16, 16), "png").toBase64())}}}}})
                                   .toJson(QJsonDocument::Compact);
};

// The whole application's paid work while the user stops, starts, pauses, loses the session and
// quits with requests on the wire: an answer the backend charged for ends as exactly one file, and
// no job is sent again while an answer for it may still come.
class PaidWorkScenarioTest : public AppRootFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        server.on("GET", accountPath, FakeResponse::json(standardAccount(500)));
        server.on("POST", generationsPath, [this](const RecordedRequest &request) { return m_ledger.answer(request); });
        signInFromKeyring();
        makeRoot();
        m_concurrency.update(3);
        prepare(prompts());
        prompts().setPrompt(QStringLiteral("a lighthouse at dusk"));
        prompts().setPerImage(6);
    }

    // The user signs in again after the backend ended the session: the session is saved anew.
    void signInAgain()
    {
        keyring->setItem(keyringService, encodeJson(PersistedAuthenticationSession{1, QStringLiteral("uid"), QStringLiteral("refresh-1")}));
        defaults.remove(suppressRestoreKey());
        m_authentication.restorePersistedSessionIfNeeded(true);
        ASSERT_TRUE(waitUntil([this] { return m_authentication.isSignedIn() && !m_authentication.isAccountStatusRefreshing(); }));
    }

    BatchViewModel &prompts() { return engine(LumerantWorkflow::promptOnly); }

    bool inFlight(int count) { return waitLong([&] { return m_ledger.sends() >= m_sendsBefore + count; }); }
    void markSends() { m_sendsBefore = m_ledger.sends(); }
    // The run ends. A send that failed on its way (a busy machine can drop a connection) waits out
    // its back-off on the virtual clock: with nothing on the wire, that time passes as it would for
    // the user.
    bool settled()
    {
        const bool done = waitLong([this] {
            if (prompts().isRunning() && generating() == 0 && waiting() > 0)
                clock.advance(1s);
            return !prompts().isRunning() && prompts().activeWorkers() == 0;
        });
        if (!done) {
            qWarning() << "running" << prompts().isRunning() << "workers" << prompts().activeWorkers() << "alert" << prompts().alertText()
                       << "sends" << m_ledger.sends() << "paid" << m_ledger.paid() << "signed in" << m_authentication.isSignedIn();
            for (const ImageJob &job : prompts().jobs())
                qWarning() << job.status << job.attempts << job.error.value_or(QString());
        }
        return done;
    }
    int withStatus(JobStatus status)
    {
        const QList<ImageJob> &jobs = prompts().jobs();
        return int(std::count_if(jobs.begin(), jobs.end(), [status](const ImageJob &job) { return job.status == status; }));
    }
    int generating() { return withStatus(JobStatus::generating); }
    int waiting() { return withStatus(JobStatus::waiting); }
    // The application starts again, restores the task and runs it to its end.
    bool restartAndFinish()
    {
        m_appRoot.reset();
        makeRoot();
        root().showPromptOnlyWorkspace();
        root().quickAction(QStringLiteral("restoreTask"));
        if (!waitLong([this] { return !prompts().isRestoring() && !prompts().jobs().isEmpty(); }))
            return false;
        prepare(prompts());
        prompts().start();
        return settled();
    }
    int files() const
    {
        int count = 0;
        for (QDirIterator it(outputPath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++count;
        return count;
    }

    Ledger m_ledger;
    int m_sendsBefore = 0;
};

TEST_F(PaidWorkScenarioTest, EveryPaidAnswerEndsAsOneFileWhateverTheUserPresses)
{
    // Stop with three requests on the wire, and Start again at once.
    markSends();
    prompts().start();
    ASSERT_TRUE(inFlight(3));
    prompts().stop();
    prompts().start();
    ASSERT_TRUE(settled());
    EXPECT_EQ(files(), m_ledger.paid()) << "after Stop and Start";

    // Pause with requests on the wire: what is under way ends, nothing new leaves until Resume.
    markSends();
    prompts().start();
    ASSERT_TRUE(inFlight(3));
    prompts().setIsPaused(true);
    const int sentAtPause = m_ledger.sends();
    ASSERT_TRUE(waitLong([this] { return generating() == 0; }));
    QTest::qWait(400);
    EXPECT_EQ(m_ledger.sends(), sentAtPause) << "a paused batch sends nothing new";
    prompts().setIsPaused(false);
    clock.advance(1s); // the paused workers look again
    ASSERT_TRUE(settled());
    EXPECT_EQ(files(), m_ledger.paid()) << "after Pause and Resume";

    // The backend revokes the session while two other requests are on the wire.
    markSends();
    m_ledger.refuseNext();
    prompts().start();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(m_authentication.isSignedIn());
    EXPECT_FALSE(keyring->item(keyringService)) << "signed out on this machine too";
    EXPECT_EQ(files(), m_ledger.paid()) << "the answers already on their way are kept";
    signInAgain();
    prompts().start();
    ASSERT_TRUE(settled());
    EXPECT_EQ(files(), m_ledger.paid()) << "after signing in again";
    EXPECT_TRUE(m_ledger.boughtTwice().isEmpty()) << "no job is paid twice while the app runs";

    // A confirmed quit with three requests on the wire waits for their answers; after a restart
    // every paid answer is a file and no job is sent again.
    markSends();
    prompts().start();
    ASSERT_TRUE(inFlight(3));
    {
        ApplicationEvents events;
        QObject::connect(&events, &ApplicationEvents::willTerminate, &root(), &RootViewModel::willTerminate);
        QuitController quit(events, m_pendingWrites, m_engineServices.answersInFlight, m_localizer, clock);
        QSignalSpy ready(&quit, &QuitController::readyToExit);
        quit.requestQuit();
        quit.answer(true);
        ASSERT_TRUE(waitLong([&] { return !ready.isEmpty(); }));
    }
    EXPECT_EQ(files(), m_ledger.paid()) << "the answers on the wire at the quit";
    ASSERT_TRUE(restartAndFinish());
    EXPECT_EQ(files(), m_ledger.paid()) << "after the restart";
    EXPECT_TRUE(m_ledger.boughtTwice().isEmpty()) << "no job is sent again after a quit that waited";

    // Quit at once with requests on the wire, then start again: the restored batch finishes.
    markSends();
    prompts().start();
    ASSERT_TRUE(inFlight(3));
    const int lostAtQuit = generating();
    const int paidBeforeQuit = m_ledger.paid();
    // The quit waits for the tracked writes (the batch's snapshot among them), as the window's does.
    ASSERT_TRUE(QCoro::waitFor(m_pendingWrites.waitUntilIdle(clock, 5s)));
    ASSERT_TRUE(restartAndFinish());
    const int lost = m_ledger.paid() - files();
    EXPECT_GE(lost, 0);
    EXPECT_LE(lost, lostAtQuit) << "a quit costs at most the answers that were on the wire";
    EXPECT_LE(m_ledger.boughtTwice().size(), lostAtQuit);
    EXPECT_GT(m_ledger.paid(), paidBeforeQuit);
    for (const ImageJob &job : prompts().jobs())
        EXPECT_NE(job.status, JobStatus::generating);
}

} // namespace
} // namespace lumerant::test
