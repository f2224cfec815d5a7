/*
 * Checks the AppRoot object graph: each workflow engine and each page the root makes receives the
 * root's shared services, drafts written at quit are tracked in the pending writes it was given,
 * and history pages share one remote history client. A second fixture restores a session from the
 * keyring before building the root, so engine runs reach the real sign-in service over the fake
 * server. With it, a revoked session is shown to sign out locally, and each finished run to
 * refresh the account once.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "app/AppRoot.h"
#include "app/AppRootFixture.h"
#include "auth/AuthenticationServiceFixture.h"
#include "library/LibraryStore.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "views/history/HistoryPage.h"
#include "views/history/RemoteHistoryService.h"
#include "views/root/RootPages.h"
#include "views/settings/SettingsPage.h"
#include "views/workspace/WorkspaceViewModel.h"

namespace lumerant::test {
namespace {

// The application's own object graph over a sign-in service that talks only to the fake server.
class AppRootTest : public AppRootFixture
{
protected:
    void SetUp() override { makeRoot(); }
};

TEST_F(AppRootTest, EveryEngineAndPageIsGivenTheRootsServices)
{
    const LumerantWorkflow workflows[] = {LumerantWorkflow::promptOnly, LumerantWorkflow::faceSwap, LumerantWorkflow::productModel};
    for (LumerantWorkflow workflow : workflows) {
        SCOPED_TRACE(rawValue(workflow).toStdString());
        const BatchViewModel &made = engine(workflow);
        // Compares addresses, not values: each service must be the very object the fixture owns.
        const BatchEngineServices &given = BatchViewModelTestAccess::services(made);
        EXPECT_EQ(&given.clock, &clock);
        EXPECT_EQ(&given.preferences, &m_preferences);
        EXPECT_EQ(&given.session, &backendSession) << "the session sign-in keeps signed in";
        EXPECT_EQ(&given.gate, &m_engineServices.gate);
        EXPECT_EQ(&given.concurrency, &m_engineServices.concurrency);
        EXPECT_EQ(&given.desktop, &m_engineServices.desktop);
        EXPECT_EQ(&given.notifications, &m_engineServices.notifications);
        EXPECT_EQ(&given.random, &m_engineServices.random);
        EXPECT_EQ(&given.answersInFlight, &m_engineServices.answersInFlight);
        EXPECT_EQ(given.baseURL, server.baseUrl());
        EXPECT_EQ(given.transport, transport);
        EXPECT_EQ(given.stagingBase, dataPath());
        EXPECT_EQ(made.persistence().base(), Persistence(dataPath()).base());
        EXPECT_NE(given.backend, nullptr) << "the engine's own client over the given session and gate";

        QObject pageItem;
        // Each workflow's page is made by its raw value as the page name, with a local QObject as
        // its item.
        auto *workspace = qobject_cast<WorkspaceViewModel *>(m_appRoot->pages().make(rawValue(workflow), &pageItem));
        ASSERT_NE(workspace, nullptr);
        EXPECT_EQ(&workspace->engine(), &made);
    }

    QObject pageItem;
    auto *history = qobject_cast<HistoryPage *>(m_appRoot->pages().make(QStringLiteral("history"), &pageItem));
    ASSERT_NE(history, nullptr);
    EXPECT_NE(history->desktopActions(), nullptr);
    const AppRootServices &services = m_appRoot->services();
    EXPECT_EQ(&services.purchases, &m_purchases);
    EXPECT_EQ(&services.avatarStore, &avatars);
    EXPECT_EQ(&services.pendingWrites, &m_pendingWrites);
    for (const char *page : {"recharge", "accountSheet", "sidebarAvatar", "presets"}) {
        SCOPED_TRACE(page);
        EXPECT_NE(m_appRoot->pages().make(QString::fromLatin1(page), &pageItem), nullptr);
    }
    // The settings page writes the preferences the engines read.
    auto *settings = qobject_cast<SettingsPage *>(m_appRoot->pages().make(QStringLiteral("settings"), &pageItem));
    ASSERT_NE(settings, nullptr);
    settings->setQualityRawValue(QStringLiteral("high"));
    EXPECT_EQ(engine(LumerantWorkflow::promptOnly).qualityRawValue(), QStringLiteral("high"));
}

// The quit path awaits the drafts the root writes at the end in the pending writes it was given.
TEST_F(AppRootTest, TheDraftsWrittenAtQuitAreTrackedWhereTheQuitPathWaits)
{
    engine(LumerantWorkflow::faceSwap).setPrompt(QStringLiteral("unsaved"));
    // Right after willTerminate the count is above zero, and it falls to zero once the draft
    // writes complete.
    root().willTerminate();
    EXPECT_GT(m_pendingWrites.count(), 0);
    EXPECT_TRUE(waitLong([this] { return m_pendingWrites.count() == 0; }));
}

TEST_F(AppRootTest, EveryHistoryPageOfTheWindowsLifeSharesTheRootsServerHistoryClient)
{
    AppRoot &appRoot = *m_appRoot;
    const std::shared_ptr<RemoteHistoryService> client = appRoot.remoteHistory();
    ASSERT_TRUE(client);
    // The baseline counts every holder the root already has plus the local copy.
    const long held = client.use_count();
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        {
            QObject pageItem;
            auto *page = qobject_cast<HistoryPage *>(appRoot.pages().make(QStringLiteral("history"), &pageItem));
            ASSERT_NE(page, nullptr);
            // The page holds the root's client, not one of its own.
            EXPECT_EQ(client.use_count(), held + 1);
        }
        // Gone with its page; the root keeps the same client for the next opening.
        EXPECT_EQ(client.use_count(), held);
        EXPECT_EQ(appRoot.remoteHistory(), client);
    }
}

} // namespace
} // namespace lumerant::test

namespace lumerant::test {
namespace {

// Builds a generations reply with one 16x16 PNG as base64 in data[0].b64_json, used here as a
// successful generation.
QByteArray imageAnswer()
{
    const QJsonObject item{{QStringLiteral("b64_json"), QString::fromLatin1(encodedImage(QSize(16, 16), "png").toBase64())}};
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{item}}}).toJson(QJsonDocument::Compact);
}

// The engines as the running application builds them: what they ask of sign-in reaches the real
// sign-in service.
class AppRootEnginesTest : public AppRootFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        // The account reply reads the credit count at request time, so it reflects what the
        // generations handler has spent so far.
        server.on("GET", accountPath, [this](const RecordedRequest &) {
            return FakeResponse::json(standardAccount(m_credits.load()));
        });
        signInFromKeyring();
        makeRoot();
    }

    int accountRequests() const { return int(server.requests("GET", accountPath).size()); }

    // Shared between the fake server's handlers, hence atomic; starts at 500 credits.
    std::atomic<int> m_credits{500};
};

TEST_F(AppRootEnginesTest, ARevokedSessionSignsOutLocally)
{
    ASSERT_TRUE(root().isSignedIn());
    ASSERT_TRUE(keyring->item(keyringService));
    // Every generation call is answered with 401 and the authentication_revoked code.
    server.on("POST", generationsPath, FakeResponse::json(
        QByteArray(R"({"error":{"code":"authentication_revoked","message":"Signed out elsewhere."}})"), 401));
    BatchViewModel &prompts = engine(LumerantWorkflow::promptOnly);
    prepare(prompts);
    prompts.setPrompt(QStringLiteral("a lighthouse at dusk"));
    prompts.start();
    // Waits up to 60 seconds for the run to stop and all workers to exit.
    ASSERT_TRUE(waitLong([&] { return !prompts.isRunning() && prompts.activeWorkers() == 0; }));

    EXPECT_EQ(server.requests("POST", generationsPath).size(), 1);
    EXPECT_FALSE(m_authentication.isSignedIn());
    EXPECT_FALSE(keyring->item(keyringService)) << "the saved session is deleted";
    EXPECT_FALSE(root().isSignedIn());
    EXPECT_EQ(root().accountName(), m_localizer.t(QStringLiteral("loginAccount")));
    EXPECT_EQ(backendSession.idToken(), std::nullopt);
    ASSERT_EQ(prompts.jobs().size(), 1);
    // After the revoked call the single job is left waiting.
    EXPECT_EQ(prompts.jobs().first().status, JobStatus::waiting);
}

TEST_F(AppRootEnginesTest, EachRunsEndRefreshesTheAccountStatusOnce)
{
    server.on("POST", generationsPath, [this](const RecordedRequest &) {
        --m_credits;
        return FakeResponse::json(imageAnswer());
    });
    ASSERT_EQ(m_authentication.availableCreditUnits(), 500);
    BatchViewModel &prompts = engine(LumerantWorkflow::promptOnly);
    prepare(prompts);
    prompts.setPrompt(QStringLiteral("a lighthouse at dusk"));
    // Two images per run and one credit per call, so after run n the account shows 500 - 2n, e.g.
    // 496 after the second run.
    prompts.setPerImage(2);
    QSignalSpy finished(&prompts, &BatchViewModel::runFinished);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const int before = accountRequests();
        prompts.start();
        ASSERT_TRUE(waitLong([&] { return finished.count() == run && prompts.activeWorkers() == 0; }));
        // Exactly one account request per run's end, however many images the run made.
        EXPECT_EQ(accountRequests(), before + 1);
        EXPECT_EQ(m_authentication.availableCreditUnits(), 500 - 2 * run) << "the credits the backend holds";
    }
    // Two runs of two images each give four generation calls.
    EXPECT_EQ(server.requests("POST", generationsPath).size(), 4);
}

} // namespace
} // namespace lumerant::test
