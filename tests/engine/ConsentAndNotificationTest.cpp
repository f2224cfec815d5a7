/*
 * Tests two engine pieces built on Preferences: AIDataConsentStore, which reads, writes and
 * revokes the AI data consent keys, and GenerationNotificationManager, which asks the desktop
 * notification service over D-Bus and posts a batch's result. Each test gets a fresh Preferences
 * in its own temporary folder. The D-Bus tests run against a RecordingNotificationServer on a
 * private session bus and are skipped without it; a VirtualClock lets the five-second wait for an
 * answer be stepped instead of waited out.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <QCoroTask>

#include "base/Preferences.h"
#include "support/PrivateSessionBus.h"
#include "support/RecordingNotificationServer.h"
#include "support/VirtualClock.h"
#include "engine/AIDataConsentStore.h"
#include "engine/GenerationNotificationManager.h"
#include "localisation/Localizer.h"

namespace lumerant::test {

namespace {

// m_folder is declared before m_preferences, so the temporary folder exists when its path is
// passed to the Preferences constructor; members are built in declaration order, and swapping them
// would hand over the path of an unbuilt QTemporaryDir.
class ConsentAndNotificationTest : public ::testing::Test
{
protected:
    ConsentAndNotificationTest() : m_preferences(QStringLiteral("consent-test"), m_folder.path()) {}

    QTemporaryDir m_folder;
    Preferences m_preferences;
};

// One consent row: the stored version value if any, whether an acceptance date is stored, and the
// expected hasCurrentConsent result.
struct ConsentCase
{
    const char *name;
    std::optional<QVariant> version;
    bool withDate;
    bool consent;
};

// Consent needs the version stored as the integer 5 plus a date; version 4, a missing date, the
// string '5' or no version all fail, even with the older disclosure flag set in every row.
TEST_F(ConsentAndNotificationTest, OnlyVersionFiveWithADateIsConsent)
{
    const QList<ConsentCase> cases{
        {"current", QVariant(qint64(5)), true, true},
        {"older version", QVariant(qint64(4)), true, false},
        {"no date", QVariant(qint64(5)), false, false},
        {"not a number", QVariant(QStringLiteral("5")), true, false},
        {"nothing", std::nullopt, true, false},
    };
    for (const ConsentCase &row : cases) {
        SCOPED_TRACE(row.name);
        // Every key is removed before each row so one row's version or date cannot leak into the
        // next.
        for (const QString &key : m_preferences.keys())
            m_preferences.remove(key);
        m_preferences.setBoolean(QStringLiteral("aiDataDisclosureAccepted"), true);
        if (row.version)
            m_preferences.setValue(QStringLiteral("aiDataConsentAcceptedVersion"), *row.version);
        if (row.withDate)
            m_preferences.setDate(QStringLiteral("aiDataConsentAcceptedAt"), QDateTime::currentDateTimeUtc());
        EXPECT_EQ(AIDataConsentStore(m_preferences).hasCurrentConsent(), row.consent);
    }
    // The last row stored no version, so acceptedVersion is empty; a stored non-numeric string
    // instead reads as 0.
    EXPECT_EQ(AIDataConsentStore(m_preferences).acceptedVersion(), std::nullopt);

    m_preferences.setValue(QStringLiteral("aiDataConsentAcceptedVersion"), QStringLiteral("five"));
    EXPECT_EQ(AIDataConsentStore(m_preferences).acceptedVersion(), 0);

    const QDateTime at = QDateTime::fromString(QStringLiteral("2025-03-01T10:00:00Z"), Qt::ISODate);
    // accept stores version 5 and the given time and removes the older disclosure flag, which is
    // enough for consent on its own.
    AIDataConsentStore(m_preferences).accept(at);
    EXPECT_EQ(m_preferences.integer(QStringLiteral("aiDataConsentAcceptedVersion")), 5);
    EXPECT_EQ(AIDataConsentStore(m_preferences).acceptedAt(), at);
    EXPECT_FALSE(m_preferences.contains(QStringLiteral("aiDataDisclosureAccepted")));
    EXPECT_TRUE(AIDataConsentStore(m_preferences).hasCurrentConsent());

    // Revoking removes the earlier form too, and leaves every other preference alone.
    m_preferences.setBoolean(QStringLiteral("aiDataDisclosureAccepted"), true);
    m_preferences.setString(QStringLiteral("aiImageFormat"), QStringLiteral("png"));
    AIDataConsentStore(m_preferences).revoke();
    // Only the unrelated format key survives revoke.
    EXPECT_EQ(m_preferences.keys(), QStringList{QStringLiteral("aiImageFormat")});
    EXPECT_FALSE(AIDataConsentStore(m_preferences).hasCurrentConsent());
}

TEST_F(ConsentAndNotificationTest, BodiesSayHowTheBatchWent)
{
    // The counts choose the wording: failures only reads 'failed', successes only (zero included)
    // 'succeeded', and both 'finished'; a negative count is shown as 0, a count of 1 takes the
    // singular, and English groups thousands with a comma, e.g. 1200 gives '1,200'.
    const QList<std::tuple<qint64, qint64, const char *>> cases{
        {3, 0, "Generation succeeded: 3 images completed"},
        {1, 0, "Generation succeeded: 1 image completed"},
        {0, 2, "Generation failed: 2 images could not be generated"},
        {0, 1, "Generation failed: 1 image could not be generated"},
        {3, 2, "Generation finished: 3 succeeded, 2 failed"},
        {1, 1, "Generation finished: 1 succeeded, 1 failed"},
        {0, 0, "Generation succeeded: 0 images completed"},
        {-4, 0, "Generation succeeded: 0 images completed"},
        {1200, 0, "Generation succeeded: 1,200 images completed"},
        {1200, 1000, "Generation finished: 1,200 succeeded, 1,000 failed"},
    };
    for (const auto &[successes, failures, text] : cases)
        EXPECT_EQ(GenerationNotificationOutcome::from(successes, failures).localizedBody(AppLanguage::en), QString::fromUtf8(text));
    // Korean, Japanese and Simplified Chinese each have their own wording and number spacing,
    // while the Japanese text keeps the comma grouping.
    EXPECT_EQ(GenerationNotificationOutcome::from(3, 2).localizedBody(AppLanguage::ko), QStringLiteral("생성 종료: 성공 3장, 실패 2장"));
    EXPECT_EQ(GenerationNotificationOutcome::from(1200, 1000).localizedBody(AppLanguage::ja),
              QStringLiteral("生成終了：成功1,200枚、失敗1,000枚"));
    EXPECT_EQ(GenerationNotificationOutcome::from(0, 1).localizedBody(AppLanguage::zhHans),
              QStringLiteral("生成失败：1 张图片未能生成"));
    // A language without a text of its own reads English.
    EXPECT_EQ(GenerationNotificationOutcome::from(1, 0).localizedBody(AppLanguage::system),
              QStringLiteral("Generation succeeded: 1 image completed"));
}

TEST_F(ConsentAndNotificationTest, WithoutASessionBusNothingIsAllowedOrStored)
{
    // The flag earlier versions stored once the service had answered is no answer today.
    m_preferences.setBoolean(QStringLiteral("aiGenerationNotificationsAuthorized"), true);
    m_preferences.setBoolean(GenerationNotificationManager::enabledKey, true);
    const QStringList before = m_preferences.keys();
    // The connection names one that no test has opened, so it is not connected: authorisation
    // answers false, delivery posts nothing, and the unchanged key list shows neither call wrote a
    // preference.
    GenerationNotificationManager manager(m_preferences, QDBusConnection(QStringLiteral("no-bus")));
    EXPECT_FALSE(QCoro::waitFor(manager.requestAuthorizationIfNeeded()));
    QCoro::waitFor(manager.deliverCompletionIfEnabled(1, 0));
    EXPECT_EQ(m_preferences.keys(), before);
}

// Runs only inside the private session bus that CTest starts for it (EngineNotificationsOverDBus).
class NotificationOverDBus : public ConsentAndNotificationTest
{
protected:
    // The recording server is registered on its own named connection and the manager gets a
    // second, client connection to the same bus, so every call travels over the bus between two
    // connections.
    void SetUp() override
    {
        const QString address = privateSessionBus();
        if (address.isEmpty())
            GTEST_SKIP() << "needs the private session bus of the CTest test EngineNotificationsOverDBus";
        ASSERT_TRUE(serveNotifications(m_server, QStringLiteral("notification-server")));
        m_serverBus = QDBusConnection(QStringLiteral("notification-server"));
        m_clientBus = QDBusConnection::connectToBus(address, QStringLiteral("notification-client"));
        ASSERT_TRUE(m_clientBus.isConnected());
    }

    // Both named connections are dropped so the next test can open connections with the same
    // names.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
    }

    RecordingNotificationServer m_server;
    QDBusConnection m_serverBus{QString()};
    QDBusConnection m_clientBus{QString()};
};

TEST_F(NotificationOverDBus, TheDesktopReceivesTheBatchResultInTheUsersLanguage)
{
    GenerationNotificationManager manager(m_preferences, m_clientBus);
    QCoro::waitFor(manager.deliverCompletionIfEnabled(2, 1));
    // With the enabled preference unset, delivery posts nothing and the server records nothing.
    EXPECT_TRUE(m_server.received.isEmpty()) << "posted although the switch is off";

    m_preferences.setBoolean(GenerationNotificationManager::enabledKey, true);
    QCoro::waitFor(manager.deliverCompletionIfEnabled(2, 1));
    // The notification reaches the server asynchronously, so the test polls up to ten seconds; the
    // summary is the localized app name, the body the outcome in the preferences' language, and
    // the timeout -1.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_server.received.isEmpty(); }, 10'000));
    const RecordingNotificationServer::Received &notice = m_server.received.first();
    EXPECT_EQ(notice.summary, Localizer::textFor(m_preferences, QStringLiteral("app")));
    EXPECT_EQ(notice.body, GenerationNotificationOutcome::from(2, 1).localizedBody(Localizer::languageFor(m_preferences)));
    EXPECT_EQ(notice.timeout, -1);
}

TEST_F(NotificationOverDBus, OnlyAnAnswerWithinFiveSecondsAllowsANotification)
{
    VirtualClock clock;
    GenerationNotificationManager manager(m_preferences, m_clientBus, clock);
    m_preferences.setBoolean(GenerationNotificationManager::enabledKey, true);
    EXPECT_TRUE(QCoro::waitFor(manager.requestAuthorizationIfNeeded()));

    // A service that stays silent: after five seconds, nothing is posted.
    m_server.silent = true;
    bool delivered = false;
    // QCoro::connect runs the lambda once the delivery task completes, with m_server as context,
    // so the test can keep driving the clock while the task is pending; asked == 2 confirms the
    // second request reached the silent server before the clock moves.
    QCoro::connect(manager.deliverCompletionIfEnabled(1, 0), &m_server, [&delivered] { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_server.asked == 2; }, 10'000));
    clock.advance(std::chrono::milliseconds(4'999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered) << "still waiting for the answer";
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 10'000));

    // A service that is gone: an earlier answer allows nothing.
    m_server.silent = false;
    // Unregistering the notification name removes the service: a new request answers false
    // although an earlier one succeeded, and the empty received list shows nothing was posted in
    // any phase of this test.
    ASSERT_TRUE(m_serverBus.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    EXPECT_FALSE(QCoro::waitFor(manager.requestAuthorizationIfNeeded()));
    QCoro::waitFor(manager.deliverCompletionIfEnabled(1, 0));
    EXPECT_TRUE(m_server.received.isEmpty());
}

} // namespace
} // namespace lumerant::test
