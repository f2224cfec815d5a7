/*
 * Tests the notification switch and the reveal action over a private D-Bus session bus, with the
 * desktop services played by test-side objects. ScriptedNotificationServer counts
 * server-information calls and can defer their replies until the test sends them.
 * RecordingFileManager records the URIs it is asked to show. The fixture serves the notification
 * object on one named connection and connects a second, client connection to the same bus address.
 * It builds the DesktopNotificationAuthorization on that client connection with the fixture clock.
 * The tests cover joined presses, a switch-off that beats a late answer, the time limit, an answer
 * arriving after the page is gone, and the fallback when no service or no bus is there.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>

#include "support/PrivateSessionBus.h"
#include "views/settings/DesktopNotificationAuthorization.h"
#include "views/settings/SettingsPageFixture.h"
#include "views/settings/SystemSettingsDesktop.h"

namespace lumerant::test {

using namespace std::chrono_literals;

// The desktop's notification service as the test's own object: it answers the server-information
// call at once, or holds the calls until the test answers them.
class ScriptedNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // When true, each call is deferred into m_held and answered only by answerHeld.
    bool holdAnswers = false;
    // Counts every call, held or answered at once.
    int asked = 0;

    // Replies to each held call with the same four strings an immediate answer gives: the return
    // value followed by the three out arguments. The list is then cleared, so a second call sends
    // nothing twice.
    void answerHeld(QDBusConnection bus)
    {
        for (const QDBusMessage &call : std::as_const(m_held))
            bus.send(call.createReply(QVariantList{QStringLiteral("test"), QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("1.2")}));
        m_held.clear();
    }

public Q_SLOTS:
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        ++asked;
        if (holdAnswers) {
            // With a delayed reply the returned value is not sent. message() is the incoming call,
            // kept so a reply can be created from it later.
            setDelayedReply(true);
            m_held.append(message());
            return {};
        }
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test");
    }

private:
    QList<QDBusMessage> m_held;
};

class RecordingFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    // Only the URIs are kept; the second argument is ignored.
    void ShowItems(const QStringList &uris, const QString &)
    {
        shown += uris;
    }
};

namespace {

// Runs only inside the private session bus that CTest starts for it (SettingsNotificationsOverDBus).
class SettingsOverDBus : public SettingsPageTest
{
protected:
    void SetUp() override
    {
        const QString address = privateSessionBus();
        // An empty address means the process was not started inside the private bus, so the test
        // is skipped instead of failing.
        if (address.isEmpty())
            GTEST_SKIP() << "needs the private session bus of the CTest test SettingsNotificationsOverDBus";
        ASSERT_TRUE(serveNotifications(m_server, QStringLiteral("settings-server")));
        // The server connection is looked up by the name serveNotifications used, so
        // registerService and unregisterService act on that same connection.
        m_serverBus = QDBusConnection(QStringLiteral("settings-server"));
        m_clientBus = QDBusConnection::connectToBus(address, QStringLiteral("settings-client"));
        ASSERT_TRUE(m_clientBus.isConnected());
        m_authorization = std::make_shared<DesktopNotificationAuthorization>(m_clientBus, m_clock);
    }

    void TearDown() override
    {
        // Both names are released so the next test can connect under them again.
        QDBusConnection::disconnectFromBus(QStringLiteral("settings-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("settings-server"));
    }

    // Stays empty until the page stores a value, which is how the tests wait for an asynchronous
    // answer.
    std::optional<bool> stored() const { return m_preferences.boolean(SettingsPage::notificationsKey); }

    ScriptedNotificationServer m_server;
    // Placeholder connections with an empty name, replaced in SetUp.
    QDBusConnection m_serverBus{QString()};
    QDBusConnection m_clientBus{QString()};
    std::shared_ptr<DesktopNotificationAuthorization> m_authorization;
};

TEST_F(SettingsOverDBus, TheSwitchTurnsOnOnlyWhenTheServiceAnswers)
{
    const auto page = makePage(m_authorization);
    page->setGenerationNotificationsEnabled(true);
    EXPECT_FALSE(page->generationNotificationsEnabled()) << "nothing is stored before the answer";
    // The value is stored only once the service's reply arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().has_value(); }));
    EXPECT_TRUE(page->generationNotificationsEnabled());
    EXPECT_FALSE(page->notificationPermissionDenied());

    page->setGenerationNotificationsEnabled(true);
    // Turning on an already stored switch still makes a new call, raising the count from 1 to 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.asked == 2; })) << "a stored answer is asked again";

    page->setGenerationNotificationsEnabled(false);
    // Switching off is stored at once, with no call to the service.
    EXPECT_EQ(stored(), false);

    // With the name gone the next call finds no service, which must leave the switch off and raise
    // the warning.
    ASSERT_TRUE(m_serverBus.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    page->setGenerationNotificationsEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->notificationPermissionDenied(); }));
    EXPECT_EQ(stored(), false) << "no service: the switch stays off with the warning";
    page->setGenerationNotificationsEnabled(false);
    EXPECT_FALSE(page->notificationPermissionDenied());
}

TEST_F(SettingsOverDBus, ASwitchOffDuringTheRequestWinsAndPressesJoinIt)
{
    m_server.holdAnswers = true;
    const auto page = makePage(m_authorization);
    page->setGenerationNotificationsEnabled(true);
    // The second press comes while the first call is still held.
    page->setGenerationNotificationsEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.asked == 1; }));
    settle();
    EXPECT_EQ(m_server.asked, 1) << "the second press joined the first";

    page->setGenerationNotificationsEnabled(false);
    // The reply reaches the client only after the switch-off, so the order of events, not the
    // reply, decides the stored value.
    m_server.answerHeld(m_serverBus);
    QTest::qWait(50);
    settle();
    EXPECT_EQ(stored(), false) << "the late answer is older than the switch-off";
    EXPECT_FALSE(page->notificationPermissionDenied());

    // Silence past the time limit is no answer.
    page->setGenerationNotificationsEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.asked == 2; }));
    // holdAnswers is still true, so this second call is never answered. Only the clock moving by
    // the full limit ends it, as a denial.
    m_clock.advance(DesktopNotificationAuthorization::defaultTimeLimit);
    settle();
    EXPECT_EQ(stored(), false);
    EXPECT_TRUE(page->notificationPermissionDenied());
}

TEST_F(SettingsOverDBus, AnAnswerAfterThePageIsGoneIsStillStored)
{
    m_server.holdAnswers = true;
    auto page = makePage(m_authorization);
    page->setGenerationNotificationsEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.asked == 1; }));
    // The page is gone, but m_authorization still holds the authorization, so the late reply can
    // still be stored.
    page.reset();
    m_server.answerHeld(m_serverBus);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().has_value(); }));
    EXPECT_EQ(stored(), true);
}

TEST_F(SettingsOverDBus, RevealingShowsTheFileInTheFileManagerElseItsFolder)
{
    RecordingFileManager manager;
    ASSERT_TRUE(m_serverBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(m_serverBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QList<QUrl> opened;
    SystemSettingsDesktop desktop(m_clientBus, [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // The spaces and '#' in the name make the URI round-trip in the check below meaningful.
    const QString file = m_folder.filePath(QStringLiteral("Lumerant release #2.AppImage"));
    desktop.reveal(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(QUrl(manager.shown.first()).toLocalFile(), file);
    EXPECT_TRUE(opened.isEmpty()) << "the file itself is never opened";

    // Without the file manager service, reveal falls back to opening the containing folder through
    // the callback, never the file.
    ASSERT_TRUE(m_serverBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1")));
    desktop.reveal(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(m_folder.path())});
}

TEST_F(SettingsPageTest, WithoutASessionBusTheSwitchStaysOffWithTheWarning)
{
    // No connection was ever made under this name, so the authorization has no bus to call.
    const auto page = makePage(std::make_shared<DesktopNotificationAuthorization>(QDBusConnection(QStringLiteral("no-bus")), m_clock));
    page->setGenerationNotificationsEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->notificationPermissionDenied(); }));
    // Stored as an explicit false rather than left unset.
    EXPECT_EQ(m_preferences.boolean(SettingsPage::notificationsKey), false);
}

} // namespace
} // namespace lumerant::test

#include "SettingsDBusTest.moc"
