#pragma once

#include <memory>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/AppRoot.h"
#include "base/PendingWrites.h"
#include "auth/AuthenticationServiceFixture.h"
#include "engine/EngineTestSupport.h"
#include "library/LibraryStore.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "views/account/PurchaseStore.h"
#include "views/root/RootViewModel.h"

namespace lumerant::test {

// The application's own object graph (the real root, engines, backend client and sign-in service)
// in a private folder, over the fake server standing in for the identity service and the backend
// on 127.0.0.1 over TLS. The engines' waits run on the fixture's virtual clock.
class AppRootFixture : public AuthenticationServiceFixture
{
protected:
    static inline const QString generationsPath = QStringLiteral("/v1/images/generations");

    // Anime prompts are resolved to no known character.
    AppRootFixture()
    {
        server.on("POST", QStringLiteral("/v1/subjects/resolve"), FakeResponse::json(QByteArray(
            R"({"kind":"original_anime","selection_type":"original_anime","source_character_mention":"",)"
            R"("franchise_name":"","character_name":"","generation_identity_prompt":""})")));
    }

    ~AppRootFixture() override
    {
        m_appRoot.reset();
        transport->clearConnectionCache();
    }

    QString dataPath() const { return m_folder.path() + QStringLiteral("/data"); }
    QString outputPath() const { return m_folder.path() + QStringLiteral("/output"); }
    QString stagingPath() const { return dataPath() + QStringLiteral("/PendingResults"); }

    AppRootServices services()
    {
        return AppRootServices{.preferences = m_preferences,
                               .persistence = Persistence(dataPath()),
                               .engines = m_engineServices.serverServices(dataPath(), backendSession, server.baseUrl(), transport),
                               .avatarStore = avatars,
                               .purchases = m_purchases,
                               .pendingWrites = m_pendingWrites};
    }

    // Signs in as the desktop would at launch: the saved session is restored through the identity
    // service, and the backend reports the account.
    void signInFromKeyring()
    {
        const QString idToken = fakeIDToken({{QStringLiteral("sub"), QStringLiteral("uid")}});
        keyring->setItem(keyringService, encodeJson(PersistedAuthenticationSession{1, QStringLiteral("uid"), QStringLiteral("refresh-1")}));
        server.on("POST", tokenPath, FakeResponse::json(refreshReply(idToken, QStringLiteral("refresh-2"), QStringLiteral("uid"))));
        server.on("POST", lookupPath, FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("ada@example.com"))));
        m_authentication.configureIfNeeded();
        ASSERT_TRUE(waitUntil([this] { return !m_authentication.isRestoringSession() && m_authentication.isSignedIn(); }));
        ASSERT_TRUE(waitUntil([this] { return !m_authentication.isAccountStatusRefreshing(); }));
    }

    void makeRoot()
    {
        m_appRoot = std::make_unique<AppRoot>(m_library, m_localizer, m_authentication, services());
    }

    RootViewModel &root() { return m_appRoot->root(); }
    BatchViewModel &engine(LumerantWorkflow workflow) { return m_appRoot->root().engine(workflow); }

    // Consent given and an output folder confirmed, as the user does before a first batch.
    void prepare(BatchViewModel &engine)
    {
        AIDataConsentStore(m_preferences).accept(clock.wallNow());
        QDir().mkpath(outputPath());
        m_desktop.outputAnswers.append(QUrl::fromLocalFile(outputPath()));
        ASSERT_TRUE(test::awaitResult(engine.chooseOutputLocation()));
    }

    static bool waitLong(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 60'000); }

    QTemporaryDir m_folder;
    Preferences m_preferences{QStringLiteral("app-root-test"), m_folder.path() + QStringLiteral("/config")};
    Localizer m_localizer{m_preferences, LocalizationTable::builtIn()};
    LibraryStore m_library{Persistence(m_folder.path() + QStringLiteral("/data"))};
    AuthenticationService m_authentication{environment()};
    EngineServiceFakes m_engineServices{clock, m_preferences};
    ScriptedDesktop &m_desktop = m_engineServices.desktop;
    GenerationConcurrencySettings &m_concurrency = m_engineServices.concurrency;
    PurchaseStore m_purchases{PurchaseServiceClient{}};
    PendingWrites m_pendingWrites;
    std::unique_ptr<AppRoot> m_appRoot;
};

} // namespace lumerant::test
