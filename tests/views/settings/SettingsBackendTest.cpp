/*
 * Drives the settings page against a fake HTTPS server over TLS, checking how each health answer
 * and each release-feed answer ends. Every test builds a fresh page whose service-status check and
 * release check both take their base URL from the server and make NetworkHttpTransport objects
 * through one recording factory. The recorded transports let TearDown clear their connection
 * caches. The health and release tests are table-driven: each row sets the server's answer first,
 * then builds its own page, starts the check and waits in real time until checking ends. The
 * silent-backend test instead moves the fixture clock past the check's time limit.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include "service/NetworkHttpTransport.h"
#include "support/FakeHttpsServer.h"
#include "support/TestTls.h"
#include "views/settings/BackendCloudServiceStatus.h"
#include "views/settings/SettingsPageFixture.h"

namespace lumerant::test {
namespace {

using namespace std::chrono_literals;

// The page against the fake backend over TLS: the real health check and release check.
class SettingsBackendTest : public SettingsPageTest
{
protected:
    // Returns a factory, not a transport: each call makes a new transport on the fixture clock and
    // the test TLS configuration, and records it so TearDown reaches every transport the page
    // created.
    std::function<std::shared_ptr<HttpTransport>()> transports()
    {
        return [this]() -> std::shared_ptr<HttpTransport> {
            auto transport = std::make_shared<NetworkHttpTransport>(m_clock, testTlsConfiguration());
            m_transports.append(transport);
            return transport;
        };
    }

    std::unique_ptr<SettingsPage> backendPage()
    {
        SettingsPageDependencies deps = dependencies();
        const QUrl base = m_server.baseUrl();
        // The base URL is captured by value, so the lambdas handed to the page do not depend on
        // this fixture frame.
        deps.serviceStatus = std::make_shared<BackendCloudServiceStatus>(BackendCloudServiceStatus::Options{[base] { return base; }, transports()});
        DirectReleaseUpdates::Options updates = DirectReleaseUpdates::standardOptions();
        updates.baseURL = [base] { return base; };
        updates.makeTransport = transports();
        // The release rows expect a download_url built from these host, folder, name-pattern and
        // extension parts to pass, while the same release on another host fails.
        updates.storage = {QStringLiteral("localhost"), QStringLiteral("releases"),
                           QStringLiteral("KOVRA_LUMERANT_v{version}_build{build}-x86_64"), QStringLiteral("AppImage")};
        deps.updates = std::make_shared<DirectReleaseUpdates>(updates);
        return std::make_unique<SettingsPage>(deps);
    }

    // Members are destroyed only after TearDown returns, so m_server is still alive while each
    // cache is cleared.
    void TearDown() override
    {
        for (const auto &transport : std::as_const(m_transports))
            transport->clearConnectionCache();
    }

    FakeHttpsServer m_server;
    QList<std::shared_ptr<NetworkHttpTransport>> m_transports;
};

// One health answer and how the page's check must end for it.
struct HealthCase
{
    const char *name;
    FakeResponse answer;
    std::optional<bool> available; // none: a failure
};

TEST_F(SettingsBackendTest, HealthAnswersEndInTheirStatusText)
{
    // A well-formed JSON object that does not hold the boolean true, such as a string "true" or an
    // array, reads as unavailable. A non-JSON body or a 503 status is a failure.
    const QList<HealthCase> cases{
        {"enabled", FakeResponse::json(R"({"service_enabled":true})"), true},
        {"disabled", FakeResponse::json(R"({"service_enabled":false})"), false},
        {"text for a boolean", FakeResponse::json(R"({"service_enabled":"true"})"), false},
        {"not an object", FakeResponse::json("[true]"), false},
        {"HTML", FakeResponse::bytes("<html>busy</html>", "text/html"), std::nullopt},
        {"unavailable", FakeResponse::json(R"({"error":{"message":"down"}})", 503), std::nullopt},
    };
    for (const HealthCase &row : cases) {
        SCOPED_TRACE(row.name);
        // Set before backendPage so the page's first request already meets this row's answer.
        m_server.on("GET", QStringLiteral("/health"), row.answer);
        const auto page = backendPage();
        page->checkCloudService();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->checkingService(); }, 10'000));
        ASSERT_TRUE(page->serviceResult().has_value());
        const auto kind = page->serviceResult()->kind();
        if (row.available)
            EXPECT_EQ(kind, *row.available ? ServiceCheckPresentation::Kind::available : ServiceCheckPresentation::Kind::unavailable);
        else
            EXPECT_EQ(kind, ServiceCheckPresentation::Kind::failure);
        EXPECT_FALSE(page->lastServiceCheckText().isEmpty()) << "every ending check stamps its time";
    }
    // One request per row: each page's check reaches the server exactly once.
    EXPECT_EQ(m_server.requests("GET", QStringLiteral("/health")).size(), cases.size());
}

TEST_F(SettingsBackendTest, ASilentBackendFailsTheCheckAtItsTimeLimit)
{
    m_server.on("GET", QStringLiteral("/health"), FakeResponse::json(R"({"service_enabled":true})").heldUntilReleased());
    const auto page = backendPage();
    page->checkCloudService();
    // Waits until the request is in flight, so the clock advance below falls inside the check
    // rather than before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_server.requests().isEmpty(); }, 10'000));
    m_clock.advance(20s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->checkingService(); }, 10'000));
    EXPECT_EQ(page->serviceResult()->kind(), ServiceCheckPresentation::Kind::failure);
    // Lets the held response go so the server is not left holding an open exchange when the test
    // ends.
    m_server.releaseHeldResponses();
}

struct ReleaseCase
{
    const char *name;
    FakeResponse answer;
    const char *title;
};

TEST_F(SettingsBackendTest, ReleaseFeedAnswersEndInTheirDialog)
{
    // A release whose download_url matches the configured storage parts. The sha256 field is 64
    // characters long, the length of a hex SHA-256 digest.
    QJsonObject trusted{{"version", "1.4.1"},
                        {"build", 21},
                        {"download_url", "https://localhost/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.4.1_build21-x86_64.AppImage"},
                        {"sha256", QString(64, u'a')}};
    // Differs from the trusted release only in its download_url host and path.
    QJsonObject elsewhere = trusted;
    elsewhere.insert("download_url", "https://files.example/KOVRA_LUMERANT_v1.4.1_build21-x86_64.AppImage");
    const QList<ReleaseCase> cases{
        {"no public release", FakeResponse::json(R"({"error":"none"})", 404), "noPublicRelease"},
        {"newer release", FakeResponse::json(trusted), "updateAvailable"},
        {"untrusted download location", FakeResponse::json(elsewhere), "updateCheckFailed"},
        {"HTML", FakeResponse::bytes("<html></html>", "text/html"), "updateCheckFailed"},
    };
    for (const ReleaseCase &row : cases) {
        SCOPED_TRACE(row.name);
        m_server.on("GET", QStringLiteral("/releases/direct/latest"), row.answer);
        const auto page = backendPage();
        page->checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isCheckingUpdate(); }, 10'000));
        // Every outcome, success or failure, ends in exactly one dialog, compared by its English
        // title.
        ASSERT_EQ(page->dialogs().size(), 1);
        EXPECT_EQ(page->dialogs().first().title, Localizer::tableText(QString::fromLatin1(row.title), AppLanguage::en));
        // Even an available update does not make the page open anything on the desktop.
        EXPECT_TRUE(m_desktop->opened.isEmpty());
    }
}

} // namespace
} // namespace lumerant::test
