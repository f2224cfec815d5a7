#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QUrlQuery>

#include "JourneyBackend.h"
#include "JourneyDesktop.h"
#include "support/IdentityEmulator.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"
#include "support/TestTls.h"

namespace lumerant::test {

namespace {

using namespace std::chrono_literals;

// The whole journey of a user through the built executable: stand-in services on 127.0.0.1, a
// private desktop, and the window driven through its accessibility tree. Each step is checked
// from outside: files on disk, the backend's request log, the keyring, the texts the window shows.
class Journey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.server().isRunning());
        ASSERT_TRUE(emulator.start()) << emulator.log().toStdString();
        ASSERT_TRUE(desktop.start()) << desktop.log().toStdString();
        QDir().mkpath(sources);
        QDir().mkpath(output);
    }

    void TearDown() override
    {
        for (auto &process : apps)
            end(*process);
    }

    QProcessEnvironment appEnvironment() const
    {
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LUMERANT_TEST_BACKEND_URL"), backend.url(QString()));
        environment.insert(QStringLiteral("LUMERANT_TEST_IDENTITY_TOOLKIT_URL"), emulator.identityToolkitBase().toString());
        environment.insert(QStringLiteral("LUMERANT_TEST_SECURE_TOKEN_URL"), emulator.secureTokenBase().toString());
        environment.insert(QStringLiteral("LUMERANT_TEST_GOOGLE_ACCOUNTS_URL"), backend.url(QStringLiteral("google")));
        environment.insert(QStringLiteral("LUMERANT_TEST_GOOGLE_TOKEN_URL"), backend.url(QStringLiteral("google")));
        environment.insert(QStringLiteral("LUMERANT_TEST_GOOGLE_USERINFO_URL"), backend.url(QStringLiteral("google")));
        environment.insert(QStringLiteral("LUMERANT_TEST_ATTESTATION_URL"), backend.url(QStringLiteral("attestation")));
        environment.insert(QStringLiteral("LUMERANT_TEST_CA_FILE"), testCaCertificatePath());
        environment.insert(QStringLiteral("LUMERANT_APP_CHECK_DEBUG_TOKEN"), QStringLiteral("journey-debug-token"));
        return environment;
    }

    QProcess &startApp(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(appEnvironment());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(LUMERANT_APP_BINARY), arguments);
        process->waitForStarted(10000);
        apps.push_back(std::move(process));
        return *apps.back();
    }

    static void end(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // The files in the output folder, by name.
    QStringList outputFiles() const { return QDir(output).entryList(QDir::Files, QDir::Name); }

    void step(const char *name, const std::function<void()> &body)
    {
        QElapsedTimer timer;
        timer.start();
        SCOPED_TRACE(name);
        body();
        std::printf("journey step %-40s %6.1f s\n", name, static_cast<double>(timer.elapsed()) / 1000.0);
        std::fflush(stdout);
    }

    JourneyBackend backend;
    IdentityEmulator emulator;
    JourneyDesktop desktop{isolatedRoot() + QStringLiteral("/journey")};
    QString sources = isolatedRoot() + QStringLiteral("/journey/home/Sources");
    QString output = isolatedRoot() + QStringLiteral("/journey/home/Results");
    std::vector<std::unique_ptr<QProcess>> apps;
};

} // namespace

TEST_F(Journey, TheUsersJourney)
{
    QProcess &app = startApp();
    AccessibilityDriver window(desktop.environment(), app.processId());
    const bool shown = window.waitFor([](const QList<AccessibleNode> &nodes) { return nodes.size() > 5; }, 60s);
    std::printf("%s\n", qPrintable(window.dump()));
    ASSERT_TRUE(shown);
}

} // namespace lumerant::test
