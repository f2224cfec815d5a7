#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <QBuffer>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <QCoroTask>

#include "AppProcessFixture.h"
#include "app/LumerantApp.h"
#include "app/NotRespondingNotice.h"
#include "app/SingleInstance.h"
#include "base/AppInfo.h"
#include "base/Preferences.h"
#include "model/AppLanguage.h"
#include "support/LogCapture.h"
#include "support/PrivateSessionBus.h"
#include "support/RecordingNotificationServer.h"
#include "support/TestEnvironment.h"
#include "support/VirtualClock.h"
#include "support/texts/TextConventions.h"

namespace lumerant {
namespace {

QString basePath(const QString &name)
{
    const QString folder = test::isolatedRoot() + QStringLiteral("/instances");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

using std::chrono::milliseconds;

const QByteArray theReceipt = QByteArrayLiteral("ok\n");
const QByteArray theGoAhead = QByteArrayLiteral("go\n");

// Sends raw bytes to the running copy and reports what it answered before closing. A receipt is
// followed by `afterReceipt`: a sender still waiting says go ahead.
QByteArray sendRaw(const QString &serverName, const QByteArray &bytes, const QByteArray &afterReceipt = theGoAhead)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    socket.write(bytes);
    QByteArray answer;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer == theReceipt || socket.state() == QLocalSocket::UnconnectedState;
    }));
    if (answer == theReceipt)
        socket.write(afterReceipt);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        answer += socket.readAll();
        return socket.state() == QLocalSocket::UnconnectedState;
    }));
    return answer + socket.readAll();
}

// A later copy as the app runs one: its hand-over in the event loop, on the test's clock.
class LaterCopy
{
public:
    LaterCopy(const QString &base, Clock &clock) : m_instance(base, clock)
    {
        EXPECT_EQ(m_instance.claim(), SingleInstance::Role::secondary);
        QCoro::connect(m_instance.handOver(HandOverMessage{}), &m_instance,
                       [this](SingleInstance::HandOver result) { m_result = result; });
    }

    std::optional<SingleInstance::HandOver> result() const { return m_result; }

    std::optional<SingleInstance::HandOver> awaitResult() const
    {
        return QTest::qWaitFor([this] { return m_result.has_value(); }) ? m_result : std::nullopt;
    }

private:
    SingleInstance m_instance;
    std::optional<SingleInstance::HandOver> m_result;
};

// A copy that has the lock and perhaps listens, and reads but never answers, as a stopped copy's
// socket would, or a copy that is gone while it holds the lock.
class SilentCopy
{
public:
    SilentCopy(const QString &base, bool listens) : m_lock(base + QStringLiteral(".lock"))
    {
        EXPECT_TRUE(m_lock.tryLock(0));
        // As a copy listens: in a runtime folder too long for a socket address, under the short name.
        if (listens && !m_listener.listen(base + QStringLiteral(".socket"))) {
            m_listener.setSocketOptions(QLocalServer::AbstractNamespaceOption);
            EXPECT_TRUE(m_listener.listen(SingleInstance::shortServerName(base)));
        }
    }

    // The next connection, once the message on it has arrived whole.
    QLocalSocket *connectionWithTheMessage(int timeoutMilliseconds = 5000)
    {
        if (!QTest::qWaitFor([this] { return m_listener.hasPendingConnections(); }, timeoutMilliseconds))
            return nullptr;
        QLocalSocket *connection = m_listener.nextPendingConnection();
        return QTest::qWaitFor([connection] { return connection->canReadLine(); }) ? connection : nullptr;
    }

    void end()
    {
        m_lock.unlock();
        m_listener.close();
    }

    bool hasPendingConnections() const { return m_listener.hasPendingConnections(); }

private:
    QLockFile m_lock;
    QLocalServer m_listener;
};

// A running copy on a thread of its own, as in a process of its own, whose event loop the test
// holds as a stopped or deadlocked copy's stands still.
class CopyOnItsOwnThread
{
public:
    explicit CopyOnItsOwnThread(const QString &base) : m_instance(new SingleInstance(base))
    {
        m_thread.start();
        m_instance->moveToThread(&m_thread);
        // Queued to the test's thread.
        QObject::connect(m_instance, &SingleInstance::messageReceived, &m_receiver,
                         [this](const HandOverMessage &message) { received.append(message); });
        QMetaObject::invokeMethod(m_instance, [this] { m_role = m_instance->claim(); }, Qt::BlockingQueuedConnection);
    }

    ~CopyOnItsOwnThread()
    {
        resume();
        QThread *testThread = QThread::currentThread();
        QMetaObject::invokeMethod(m_instance, [this, testThread] { m_instance->moveToThread(testThread); },
                                  Qt::BlockingQueuedConnection);
        delete m_instance;
        m_thread.quit();
        m_thread.wait();
    }

    SingleInstance::Role role() const { return m_role; }

    void freeze()
    {
        QSemaphore frozen;
        QMetaObject::invokeMethod(m_instance, [this, &frozen] {
            frozen.release();
            m_gate.acquire();
        });
        frozen.acquire();
        m_frozen = true;
    }

    void resume()
    {
        if (std::exchange(m_frozen, false))
            m_gate.release();
    }

    QList<HandOverMessage> received;

private:
    QThread m_thread;
    SingleInstance *m_instance;
    QObject m_receiver;
    QSemaphore m_gate;
    bool m_frozen = false;
    SingleInstance::Role m_role = SingleInstance::Role::secondary;
};

TEST(SingleInstance, TheFirstCopyHoldsTheLockAndTheSecondFindsIt)
{
    SingleInstance first(basePath(QStringLiteral("pair")));
    SingleInstance second(basePath(QStringLiteral("pair")));
    EXPECT_EQ(first.claim(), SingleInstance::Role::primary);
    EXPECT_TRUE(first.isListening());
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
    EXPECT_FALSE(second.isListening());
}

// A runtime folder whose socket path does not fit an address (108 bytes) still gets a hand-over
// socket, under a short name; when that is taken too, the copy runs alone and says so.
TEST(SingleInstance, ASocketPathTooLongForAnAddressFallsBackToAShortName)
{
    const QString base = basePath(QString(110, u'l')) + QStringLiteral("/lumerant-test");
    QDir().mkpath(QFileInfo(base).path());
    ASSERT_GT(QFile::encodeName(base + QStringLiteral(".socket")).size(), 107);
    {
        SingleInstance running(base);
        ASSERT_EQ(running.claim(), SingleInstance::Role::primary);
        EXPECT_TRUE(running.isListening());
        EXPECT_LT(running.serverName().toUtf8().size(), 64);
    }

    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(squatter.listen(SingleInstance::shortServerName(base)));
    test::LogCapture logs;
    SingleInstance alone(base);
    EXPECT_EQ(alone.claim(), SingleInstance::Role::primary) << "the copy still runs";
    EXPECT_FALSE(alone.isListening());
    EXPECT_TRUE(logs.contains(QStringLiteral("hand-over"))) << logs.messages().join(u'\n').toStdString();
}

TEST(SingleInstance, OnlyWellFormedMessagesWithinTheCapArriveAndAreAnswered)
{
    SingleInstance running(basePath(QStringLiteral("messages")));
    ASSERT_EQ(running.claim(), SingleInstance::Role::primary);
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    EXPECT_EQ(sendRaw(running.serverName(), "not json\n"), QByteArray());
    EXPECT_EQ(sendRaw(running.serverName(), QByteArray(HandOverMessage::maximumBytes + 10, 'x')), QByteArray());
    EXPECT_EQ(sendRaw(running.serverName(), "{\"kind\":\"reopen\"}\n{\"kind\":\"reopen\"}\n"), QByteArray());
    EXPECT_TRUE(received.isEmpty());

    HandOverMessage message;
    message.kind = HandOverMessage::Kind::open;
    message.urls = {QUrl(QStringLiteral("kovra-lumerant://callback?code=1"))};
    EXPECT_EQ(sendRaw(running.serverName(), message.encode()), QByteArray("ok\n"));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).value<HandOverMessage>(), message);
}

// The running copy acts only on the sender's go-ahead: a sender that withdraws after the receipt,
// or answers anything else, leaves it untouched.
TEST(SingleInstance, TheRunningCopyActsOnlyOnTheGoAheadThatFollowsItsReceipt)
{
    struct Row
    {
        const char *name;
        QByteArray afterReceipt;
        bool acted;
    };
    const Row rows[] = {
        {"goes ahead", theGoAhead, true},
        {"withdraws", QByteArray(), false},
        {"answers something else", "no\n", false},
        {"goes ahead and says more", theGoAhead + theGoAhead, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SingleInstance running(basePath(QStringLiteral("go-ahead")));
        ASSERT_EQ(running.claim(), SingleInstance::Role::primary);
        QSignalSpy received(&running, &SingleInstance::messageReceived);
        test::LogCapture logs;

        QLocalSocket sender;
        sender.connectToServer(running.serverName());
        sender.write(HandOverMessage{}.encode());
        QByteArray answer;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            answer += sender.readAll();
            return answer.size() >= theReceipt.size();
        }));
        EXPECT_EQ(answer, theReceipt);
        EXPECT_TRUE(received.isEmpty()) << "acted before the go-ahead";
        if (row.afterReceipt.isEmpty()) {
            sender.disconnectFromServer();
            ASSERT_TRUE(QTest::qWaitFor([&] { return logs.contains(QStringLiteral("withdrew")); }));
        } else {
            sender.write(row.afterReceipt);
            ASSERT_TRUE(QTest::qWaitFor([&] { return sender.state() == QLocalSocket::UnconnectedState; }));
        }
        EXPECT_EQ(received.size(), row.acted ? 1 : 0);
    }
}

// A copy that takes the lock and never answers, as a stopped or deadlocked copy does, or never
// listens: the later copy gives up when the time limit is reached, not before, having sent its
// message no more than once, and withdraws it.
TEST(SingleInstance, ALaterCopyGivesUpOnASilentCopyAtTheTimeLimitHavingSentOnce)
{
    struct Row
    {
        const char *name;
        bool listens;
    };
    for (const Row &row : {Row{"listens", true}, Row{"does not listen", false}}) {
        SCOPED_TRACE(row.name);
        const QString base = basePath(QStringLiteral("silent"));
        SilentCopy silent(base, row.listens);
        VirtualClock clock;
        const Clock::TimePoint start = clock.monotonicNow();
        LaterCopy later(base, clock);
        QLocalSocket *connection = row.listens ? silent.connectionWithTheMessage() : nullptr;
        if (row.listens) {
            ASSERT_NE(connection, nullptr);
            EXPECT_EQ(connection->readAll(), HandOverMessage{}.encode());
        }

        clock.advance(SingleInstance::answerTimeLimit - milliseconds(1));
        QCoreApplication::processEvents();
        EXPECT_FALSE(later.result().has_value()) << "gave up before the limit";
        clock.advance(milliseconds(1));
        EXPECT_EQ(later.awaitResult(), SingleInstance::HandOver::undelivered);
        EXPECT_EQ(clock.monotonicNow() - start, SingleInstance::answerTimeLimit);
        if (row.listens) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return connection->state() == QLocalSocket::UnconnectedState; }));
            EXPECT_EQ(connection->readAll(), QByteArray()) << "sent again or went ahead";
            EXPECT_FALSE(silent.hasPendingConnections()) << "sent again on a new connection";
        }
    }
}

// A copy that ends or refuses the message breaks the connection: the wait ends at once, with no
// time passing, and the message is not sent again.
TEST(SingleInstance, ACopyThatEndsOrRefusesBeforeAnsweringEndsTheWait)
{
    struct Row
    {
        const char *name;
        bool ends;
        SingleInstance::HandOver expected;
    };
    const Row rows[] = {
        {"ends", true, SingleInstance::HandOver::becamePrimary},
        {"refuses", false, SingleInstance::HandOver::undelivered},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString base = basePath(QString::fromLatin1(row.name));
        SilentCopy silent(base, true);
        VirtualClock clock;
        const Clock::TimePoint start = clock.monotonicNow();
        LaterCopy later(base, clock);
        QLocalSocket *connection = silent.connectionWithTheMessage();
        ASSERT_NE(connection, nullptr);
        if (row.ends)
            silent.end();
        connection->abort();
        EXPECT_EQ(later.awaitResult(), row.expected);
        EXPECT_EQ(clock.monotonicNow(), start);
        EXPECT_FALSE(silent.hasPendingConnections());
    }
}

// A copy still starting, or stopped, answers when its event loop runs again. Within the time limit
// the later copy's message is acted on once; past it the later copy has given up, and the running
// copy, reading the message when it resumes, drops it.
TEST(SingleInstance, ACopyThatResumesActsOnceWithinTheLimitAndNeverAfter)
{
    struct Row
    {
        const char *name;
        Clock::Duration frozenFor;
        SingleInstance::HandOver expected;
    };
    const Row rows[] = {
        {"resumes just in time", SingleInstance::answerTimeLimit - milliseconds(1), SingleInstance::HandOver::delivered},
        {"resumes too late", SingleInstance::answerTimeLimit, SingleInstance::HandOver::undelivered},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString base = basePath(QStringLiteral("resumes"));
        CopyOnItsOwnThread running(base);
        ASSERT_EQ(running.role(), SingleInstance::Role::primary);
        running.freeze();
        test::LogCapture logs;
        VirtualClock clock;
        LaterCopy later(base, clock);
        clock.advance(row.frozenFor);
        running.resume();

        EXPECT_EQ(later.awaitResult(), row.expected);
        if (row.expected == SingleInstance::HandOver::delivered) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !running.received.isEmpty(); }));
        } else {
            // The copy has read the message and found its sender gone.
            ASSERT_TRUE(QTest::qWaitFor([&] { return logs.contains(QStringLiteral("withdrew")); }));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(running.received.size(), row.expected == SingleInstance::HandOver::delivered ? 1 : 0);
    }
}

// The user reads why nothing came of the launch in the app's language, on stderr and on the
// desktop; without a session bus the line alone is written, and nothing fails. The title is set
// into the text as each language sets a name, so the notice keeps the conventions of every text.
TEST(SingleInstance, TheNoticeOfACopyNotRespondingNamesTheAppInItsLanguage)
{
    const QHash<AppLanguage, QString> opening{
        {AppLanguage::zhHans, QStringLiteral("KOVRA 露梅朗已在运行，但没有响应。")},
        {AppLanguage::ko, QStringLiteral("KOVRA 루메란트 앱이 이미 실행 중이지만 응답하지 않습니다.")},
        {AppLanguage::en, QStringLiteral("KOVRA LUMERANT is already running but is not responding.")},
        {AppLanguage::ja, QStringLiteral("KOVRA ルメラントはすでに実行中ですが、応答していません。")},
    };
    Preferences preferences(QStringLiteral("notice"), test::isolatedRoot() + QStringLiteral("/notice"));
    const auto noticeIn = [&preferences](AppLanguage language) {
        preferences.setString(AppLanguages::preferenceKey, rawValue(language));
        return NotRespondingNotice(preferences, QDBusConnection(QStringLiteral("no-bus"))).text();
    };
    const test::ShownText shown = test::shownInEveryLanguage(QStringLiteral("appNotResponding"), noticeIn);
    for (AppLanguage language : AppLanguages::supported())
        EXPECT_TRUE(shown.texts.value(language).startsWith(opening.value(language))) << qPrintable(shown.texts.value(language));
    EXPECT_EQ(test::conventionBreaches(shown), QStringList()) << qPrintable(test::conventionBreaches(shown).join(u'\n'));

    preferences.setString(AppLanguages::preferenceKey, QStringLiteral("ja"));
    const NotRespondingNotice notice(preferences, QDBusConnection(QStringLiteral("no-bus")));
    QBuffer errors;
    errors.open(QIODevice::WriteOnly);
    QCoro::waitFor(notice.tell(errors));
    EXPECT_EQ(QString::fromUtf8(errors.data()), notice.text() + QLatin1Char('\n'));
}

TEST(SingleInstance, URLsGoToTheHandlerInOrderUntilOneIsAccepted)
{
    const QList<QUrl> urls{QUrl(QStringLiteral("x-a://1")), QUrl(QStringLiteral("x-b://2")), QUrl(QStringLiteral("x-c://3"))};
    QList<QUrl> offered;
    LumerantApp::offerUrls(urls, [&](const QUrl &url) {
        offered.append(url);
        return url.scheme() == QStringLiteral("x-b");
    });
    EXPECT_EQ(offered, urls.mid(0, 2));
}

class AppProcessTest : public ::testing::Test, protected test::AppProcesses
{
};

TEST_F(AppProcessTest, StartsShowsItsWindowAndQuitsCleanlyOnTermination)
{
    auto app = start();
    QByteArray output;
    ASSERT_TRUE(waitForWindow(*app, output)) << output.toStdString();
    // The window holds the root view, not the bare shell, on the first launch's page.
    EXPECT_TRUE(output.contains("main window shown on page promptOnly")) << output.toStdString();
    ::kill(pid_t(app->processId()), SIGTERM);
    ASSERT_TRUE(finish(*app, output));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    EXPECT_EQ(complaints(output), QStringList());
}

TEST_F(AppProcessTest, TwoCopiesStartedTogetherLeaveOne)
{
    auto first = start();
    auto second = start();
    QByteArray firstOutput;
    QByteArray secondOutput;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        firstOutput += first->readAll();
        secondOutput += second->readAll();
        return first->state() == QProcess::NotRunning || second->state() == QProcess::NotRunning;
    }, 20000));
    QProcess &ended = first->state() == QProcess::NotRunning ? *first : *second;
    QProcess &running = first->state() == QProcess::NotRunning ? *second : *first;
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
    QByteArray output = &running == first.get() ? firstOutput : secondOutput;
    ASSERT_TRUE(waitForWindow(running, output)) << output.toStdString();
    EXPECT_EQ(running.state(), QProcess::Running);
    ::kill(pid_t(running.processId()), SIGTERM);
    ASSERT_TRUE(finish(running, output));
    EXPECT_EQ(running.exitCode(), 0);
}

TEST_F(AppProcessTest, ACopyKilledWithItsLockDoesNotBlockTheNextStart)
{
    auto killed = start();
    QByteArray output;
    ASSERT_TRUE(waitForWindow(*killed, output)) << output.toStdString();
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(finish(*killed, output));

    auto next = start();
    QByteArray nextOutput;
    ASSERT_TRUE(waitForWindow(*next, nextOutput)) << nextOutput.toStdString();
    ::kill(pid_t(next->processId()), SIGTERM);
    ASSERT_TRUE(finish(*next, nextOutput));
    EXPECT_EQ(next->exitCode(), 0);
}

TEST_F(AppProcessTest, ASecondStartHandsItsURLToTheRunningCopyOnce)
{
    struct Row
    {
        const char *name;
        // Below the usual runtime folder; a socket address holds at most 107 bytes of path.
        QString subfolder;
    };
    const Row rows[] = {
        {"the usual runtime folder", QString()},
        {"a runtime folder too long for a socket address", QStringLiteral("/") + QString(110, u'r')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        useRuntimeFolder(processEnvironment.value(QStringLiteral("XDG_RUNTIME_DIR")) + row.subfolder);
        // This test process plays the running copy.
        const auto instance = runningCopy();
        SingleInstance &running = *instance;
        ASSERT_EQ(running.claim(), SingleInstance::Role::primary);
        EXPECT_TRUE(running.isListening());
        QList<QUrl> handled;
        QObject::connect(&running, &SingleInstance::messageReceived, &running, [&](const HandOverMessage &message) {
            LumerantApp::offerUrls(message.urls, [&](const QUrl &url) {
                handled.append(url);
                return false;
            });
        });

        const QString url = QStringLiteral("kovra-lumerant://auth/callback?state=abc&code=123");
        auto second = start({url});
        QByteArray output;
        ASSERT_TRUE(finish(*second, output));
        EXPECT_EQ(second->exitCode(), 0) << output.toStdString();
        EXPECT_EQ(complaints(output), QStringList());
        EXPECT_EQ(handled, QList<QUrl>{QUrl(url)});
    }
}

// Runs only inside the private session bus that CTest starts for it (AppNotRespondingOverDBus): the
// test serves the desktop's notification service there, and the copies it starts use that bus.
class NotRespondingOverDBus : public AppProcessTest
{
protected:
    void SetUp() override
    {
        const QString address = test::privateSessionBus();
        if (address.isEmpty())
            GTEST_SKIP() << "needs the private session bus of the CTest test AppNotRespondingOverDBus";
        ASSERT_TRUE(test::serveNotifications(m_server, QStringLiteral("app-notification-server")));
        processEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    }

    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("app-notification-server")); }

    test::RecordingNotificationServer m_server;
};

// A launch that finds the running copy stopped ends once the time limit has passed (in real time:
// the executable runs on the system clock), having sent its message once, and says why in the
// app's language on stderr and on the desktop.
TEST_F(NotRespondingOverDBus, ALaunchThatFindsTheRunningCopyStoppedEndsAtTheLimitAndSaysSo)
{
    Preferences launchPreferences(AppInfo::current().bundleIdentifier().value_or(QStringLiteral("com.talverin.lumerant")),
                                  processEnvironment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Lumerant"));
    launchPreferences.setString(AppLanguages::preferenceKey, QStringLiteral("ko"));
    const NotRespondingNotice expected(launchPreferences, QDBusConnection(QStringLiteral("no-bus")));
    SilentCopy stopped(runningCopyBasePath(), true);
    constexpr int limitMilliseconds = std::chrono::milliseconds(SingleInstance::answerTimeLimit).count();

    QElapsedTimer elapsed;
    elapsed.start();
    auto later = start();
    QLocalSocket *connection = stopped.connectionWithTheMessage(limitMilliseconds);
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(HandOverMessage::parse(connection->readLine().chopped(1)).has_value());
    QByteArray output;
    ASSERT_TRUE(finish(*later, output, limitMilliseconds + 60'000)) << output.toStdString();
    EXPECT_GE(elapsed.elapsed(), limitMilliseconds);
    EXPECT_EQ(later->exitCode(), 1);
    EXPECT_EQ(complaints(output), QStringList{expected.text()});
    ASSERT_EQ(m_server.received.size(), 1);
    EXPECT_EQ(m_server.received.first().summary, expected.title());
    EXPECT_EQ(m_server.received.first().body, expected.text());
    EXPECT_EQ(connection->state(), QLocalSocket::UnconnectedState) << "withdrawn";
    EXPECT_EQ(connection->readAll(), QByteArray()) << "sent again or went ahead";
    EXPECT_FALSE(stopped.hasPendingConnections()) << "sent again on a new connection";
}

// ctest lists every test program's tests before running them; a listing leaves no folder behind.
TEST(TestEnvironment, AListingOfTheTestsLeavesNothingInTheTemporaryFolder)
{
    const QString folder = test::isolatedRoot() + QStringLiteral("/listing-tmp");
    QDir().mkpath(folder);
    QProcess listing;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder);
    listing.setProcessEnvironment(environment);
    listing.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
    ASSERT_TRUE(listing.waitForFinished(20000));
    EXPECT_EQ(listing.exitCode(), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

} // namespace
} // namespace lumerant
