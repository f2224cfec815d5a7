#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include "AppProcessFixture.h"
#include "app/LumerantApp.h"
#include "app/SingleInstance.h"
#include "base/AppInfo.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

namespace lumerant {
namespace {

QString basePath(const QString &name)
{
    const QString folder = test::isolatedRoot() + QStringLiteral("/instances");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// Sends raw bytes to the running copy and reports what it answered before closing.
QByteArray sendRaw(const QString &serverName, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    socket.write(bytes);
    QByteArray answer;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        answer += socket.readAll();
        return socket.state() == QLocalSocket::UnconnectedState;
    }));
    return answer + socket.readAll();
}

// A second copy on a thread of its own, as a second process would be; none when it claims the lock.
QFuture<std::optional<SingleInstance::HandOver>> handOverFromASecondCopy(const QString &base, int budgetMilliseconds)
{
    return QtConcurrent::run([base, budgetMilliseconds]() -> std::optional<SingleInstance::HandOver> {
        SingleInstance second(base);
        if (second.claim() != SingleInstance::Role::secondary)
            return std::nullopt;
        return second.handOver(HandOverMessage{}, budgetMilliseconds);
    });
}

bool isReady(const QFuture<std::optional<SingleInstance::HandOver>> &result)
{
    return QTest::qWaitFor([&] { return result.isFinished(); });
}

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

// A copy answers once its event loop runs, which on a busy machine comes long after it took the
// lock. With no budget at all, any answer comes after the budget: the wait for it must not spend
// the budget, and the message arrives once.
TEST(SingleInstance, TheSecondCopyWaitsForTheAnswerOfACopyStillStarting)
{
    const QString base = basePath(QStringLiteral("starting"));
    SingleInstance running(base);
    ASSERT_EQ(running.claim(), SingleInstance::Role::primary);
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    auto second = handOverFromASecondCopy(base, 0);
    ASSERT_TRUE(isReady(second));
    EXPECT_EQ(second.result(), SingleInstance::HandOver::delivered);
    EXPECT_EQ(received.size(), 1);
}

// The second copy waits on the connection for as long as the running copy holds its message
// unread; a copy that ends or refuses the message breaks the connection and ends the wait.
TEST(SingleInstance, ACopyThatEndsOrRefusesBeforeAnsweringEndsTheWait)
{
    struct Row
    {
        const char *name;
        bool ends;
        int budgetMilliseconds;
        SingleInstance::HandOver expected;
    };
    const Row rows[] = {
        {"ends", true, 10000, SingleInstance::HandOver::becamePrimary},
        {"refuses", false, 0, SingleInstance::HandOver::undelivered},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString base = basePath(QString::fromLatin1(row.name));
        // A copy that has the lock and listens, and reads but never answers.
        QLockFile lock(base + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.tryLock(0));
        QLocalServer listener;
        ASSERT_TRUE(listener.listen(base + QStringLiteral(".socket")));

        auto second = handOverFromASecondCopy(base, row.budgetMilliseconds);
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.hasPendingConnections(); }));
        QLocalSocket *connection = listener.nextPendingConnection();
        ASSERT_TRUE(QTest::qWaitFor([&] { return connection->canReadLine(); }));
        if (row.ends) {
            lock.unlock();
            listener.close();
        }
        connection->abort();
        ASSERT_TRUE(isReady(second));
        EXPECT_EQ(second.result(), row.expected);
    }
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
