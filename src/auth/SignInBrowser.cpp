/*
 * Opens sign-in pages through Qt's desktop services or a Chrome-family executable found on PATH.
 * It also builds the provider endpoints from build settings, letting test endpoints override the
 * three Google hosts, and joins a base URL's path with a request path.
 */
#include "auth/SignInBrowser.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include "service/TestEndpoints.h"

namespace lumerant {

bool DesktopSignInBrowser::openInDefaultBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopSignInBrowser::openInChrome(const QUrl &url)
{
    // Names are tried in this order, and only the first one found is launched; if it fails to
    // start, false is returned without trying the rest.
    for (const char *name : {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        // The URL is one argument of a program started directly, never through a shell.
        if (!program.isEmpty())
            return QProcess::startDetached(program, {url.toString(QUrl::FullyEncoded)});
    }
    return false;
}

SignInEndpoints SignInEndpoints::fromAppInfo(const AppInfo &info)
{
    const auto base = [&info](const QString &key, const char *fallback) {
        // The build setting wins over the public host whenever the key is present.
        return QUrl(info.string(key).value_or(QString::fromLatin1(fallback)));
    };
    const auto google = [&base](TestEndpoint test, const QString &key, const char *fallback) {
        // A test endpoint takes precedence over the build setting; the Apple host has no such
        // override.
        return TestEndpoints::url(test).value_or(base(key, fallback));
    };
    return {google(TestEndpoint::googleAccounts, googleAccountsBaseUrlKey, "https://accounts.google.com"),
            google(TestEndpoint::googleToken, googleTokenBaseUrlKey, "https://oauth2.googleapis.com"),
            google(TestEndpoint::googleUserInfo, googleUserInfoBaseUrlKey, "https://openidconnect.googleapis.com"),
            base(appleAuthorizationBaseUrlKey, "https://appleid.apple.com")};
}

QUrl SignInEndpoints::resolved(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString prefix = url.path();
    // Example: base path "/api/" with "/token" gives "/api/token"; only one trailing slash is
    // removed, and the path is appended exactly as given.
    if (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

} // namespace lumerant
