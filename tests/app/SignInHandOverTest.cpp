#include <gtest/gtest.h>

#include "AppProcessFixture.h"
#include "app/LumerantApp.h"
#include "auth/BrowserSignInFixture.h"

namespace lumerant::test {
namespace {

// The browser ends a sign-in by starting the application with the redirect; the desktop starts a
// second copy of the real executable, which must hand the URL to the running copy's sign-in.
// This test process is the running copy: its sign-in service waits for the redirect of a Google
// flow, answered by the fake OAuth endpoints, identity service and backend.
class SignInHandOverTest : public BrowserSignInFixture, protected AppProcesses
{
};

} // namespace

TEST_F(SignInHandOverTest, ASecondCopyStartedWithTheRedirectCompletesTheSignIn)
{
    const auto running = runningCopy();
    ASSERT_EQ(running->claim(), SingleInstance::Role::primary);
    QObject::connect(running.get(), &SingleInstance::messageReceived, running.get(), [this](const HandOverMessage &message) {
        LumerantApp::offerUrls(message.urls, [this](const QUrl &url) { return service.handleOpenURL(url); });
    });

    service.startGoogleAuthorization();
    ASSERT_TRUE(service.isWorking());
    const QString redirect = googleRedirect(QStringLiteral("state=%1&code=code-from-the-browser").arg(lastState())).toString();

    auto second = start({redirect});
    QByteArray output;
    ASSERT_TRUE(finish(*second, output));
    EXPECT_EQ(second->exitCode(), 0) << output.toStdString();
    EXPECT_EQ(complaints(output), QStringList());

    ASSERT_TRUE(waitUntil([this] { return !service.isWorking(); }));
    EXPECT_TRUE(service.isSignedIn());
    EXPECT_FALSE(service.errorMessage());
    const QUrlQuery form(QString::fromUtf8(server.requests("POST", QStringLiteral("/google/token")).value(0).body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("code")), QStringLiteral("code-from-the-browser"));
    EXPECT_FALSE(output.contains("code-from-the-browser")) << "the second copy prints nothing of the URL";
}

} // namespace lumerant::test
