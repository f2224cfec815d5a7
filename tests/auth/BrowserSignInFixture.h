/*
 * Shared fixture for the browser sign-in tests. A scripted browser records the pages it is asked
 * to open. The fixture points the Google and Apple OAuth endpoints, the identity service and the
 * backend account route at one fake server, and builds a service that uses the scripted browser.
 * SetUp registers every canned reply, configures the service and waits out its automatic session
 * restore, so each test starts ready and signed out. Helpers build the redirect URLs an OS would
 * deliver for each scheme and read the state carried by the last opened page.
 */
#pragma once

#include <QUrlQuery>

#include "AuthenticationServiceFixture.h"

namespace lumerant::test {

// Plays the user's browser: keeps the pages it was asked to open.
class ScriptedBrowser final : public SignInBrowser
{
public:
    // The default browser succeeds when defaultWorks is set and Chrome when chromeInstalled is
    // set. A refused open records nothing, so opened holds only the pages that did open.
    bool openInDefaultBrowser(const QUrl &url) override { return open(url, defaultWorks); }
    bool openInChrome(const QUrl &url) override { return open(url, chromeInstalled); }

    QList<QUrl> opened;
    bool defaultWorks = true;
    bool chromeInstalled = false;

private:
    bool open(const QUrl &url, bool works)
    {
        if (works)
            opened.append(url);
        return works;
    }
};

inline QString queryValue(const QUrl &url, const QString &name)
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

// The identity service's sign-in reply, with userID as localId, ID token "fb-id-1", a refresh
// token, and an expiry of 3600 seconds sent as text.
inline QByteArray signInReply(const QString &userID)
{
    return QStringLiteral(R"({"localId":"%1","email":"ada@gmail.com","displayName":"Ada","idToken":"fb-id-1",
        "refreshToken":"fb-refresh-1","expiresIn":"3600"})")
        .arg(userID)
        .toUtf8();
}

// Both sign-ins end to end: the fake server stands in for the OAuth endpoints (under "/google"
// and "/apple"), the identity service and the backend.
class BrowserSignInFixture : public AuthenticationServiceFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        server.on("GET", accountPath, FakeResponse::json(standardAccount(9)));
        server.on("POST", signInPath, FakeResponse::json(signInReply(QStringLiteral("uid"))));
        server.on("POST", lookupPath, FakeResponse::json(lookupReply(QStringLiteral("uid"), QStringLiteral("ada@gmail.com"))));
        // The update route answers with a new ID token, "fb-id-2", for the same uid.
        server.on("POST", updatePath, FakeResponse::json(R"({"localId":"uid","idToken":"fb-id-2","expiresIn":"3600"})"));
        // The token endpoint returns a fake ID token with subject "g" and an access token; the
        // user-info request must present that access token.
        server.on("POST", QStringLiteral("/google/token"),
                  FakeResponse::json(QJsonObject{{QStringLiteral("id_token"), fakeIDToken({{QStringLiteral("sub"), QStringLiteral("g")}})},
                                                 {QStringLiteral("access_token"), QStringLiteral("google-access")}}));
        server.on("GET", QStringLiteral("/google/v1/userinfo"),
                  FakeResponse::json(R"({"email":"ada@gmail.com","name":"Ada Google","picture":"https://lh3.googleusercontent.com/a/x"})"));
        service.configureIfNeeded();
        ASSERT_TRUE(service.isReady());
        ASSERT_TRUE(waitUntil([this] { return !service.isRestoringSession(); }));
    }

    AuthenticationServiceEnvironment browserEnvironment()
    {
        AuthenticationServiceEnvironment environment = this->environment();
        environment.browser = browser;
        // The first three sign-in endpoints share the /google base on the fake server, and the
        // fourth uses /apple.
        environment.signInEndpoints = {server.url(QStringLiteral("google")), server.url(QStringLiteral("google")),
                                       server.url(QStringLiteral("google")), server.url(QStringLiteral("apple"))};
        return environment;
    }

    QString googleScheme() const { return service.configuration()->callbackScheme; }
    QString appleScheme() const { return service.configuration()->appleCallbackScheme; }
    // The Google redirect uses the scheme with a single slash and puts its answer in the query;
    // the Apple callback puts its answer in the fragment.
    QUrl googleRedirect(const QString &query) const { return QUrl(googleScheme() + QStringLiteral(":/oauthredirect?") + query); }
    QUrl appleCallback(const QString &fragment) const { return QUrl(appleScheme() + QStringLiteral("://oauth/apple#") + fragment); }
    // Needs at least one opened page; it reads the state parameter from the most recent one.
    QString lastState() const { return queryValue(browser->opened.last(), QStringLiteral("state")); }
    // Ada as user "uid", holding the ID token "id-1" for an hour and the refresh token "refresh-1".
    void signInDirectly(QSet<QString> providers = {googleProviderID})
    {
        // Puts the user in directly with a token expiry of one hour past the virtual clock's now,
        // so no browser or server is involved.
        access.signIn({QStringLiteral("uid"), QStringLiteral("ada@gmail.com"), QStringLiteral("Ada"), {}, std::move(providers)},
                      QStringLiteral("id-1"), QStringLiteral("refresh-1"), clock.monotonicNow() + std::chrono::hours(1));
    }

    // browser is declared before service because browserEnvironment reads it while service is
    // being constructed, and members are initialised in declaration order.
    std::shared_ptr<ScriptedBrowser> browser = std::make_shared<ScriptedBrowser>();
    AuthenticationService service{browserEnvironment()};
    AuthenticationServiceTestAccess access{service};
};

} // namespace lumerant::test
