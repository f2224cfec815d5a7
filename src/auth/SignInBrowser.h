#pragma once

#include <QString>
#include <QUrl>

#include "base/AppInfo.h"

namespace lumerant {

// Where the sign-in pages open. The answer comes back through the application's URL schemes, so
// opening is all there is; tests play the browser.
class SignInBrowser
{
public:
    virtual ~SignInBrowser() = default;
    // The desktop's default browser; false when it could not be asked.
    virtual bool openInDefaultBrowser(const QUrl &url) = 0;
    // Chrome or Chromium; false when neither is installed or it did not start.
    virtual bool openInChrome(const QUrl &url) = 0;
};

// The real one: the desktop's URL opener, and Chrome or Chromium found on PATH.
class DesktopSignInBrowser final : public SignInBrowser
{
public:
    bool openInDefaultBrowser(const QUrl &url) override;
    bool openInChrome(const QUrl &url) override;
};

// The providers' OAuth hosts, from the build's settings (public hosts by default).
struct SignInEndpoints
{
    static inline const QString googleAccountsBaseUrlKey = QStringLiteral("KOVRAGoogleAccountsBaseURL");
    static inline const QString googleTokenBaseUrlKey = QStringLiteral("KOVRAGoogleTokenBaseURL");
    static inline const QString googleUserInfoBaseUrlKey = QStringLiteral("KOVRAGoogleUserInfoBaseURL");
    static inline const QString appleAuthorizationBaseUrlKey = QStringLiteral("KOVRAAppleAuthorizationBaseURL");

    QUrl googleAccountsBase;
    QUrl googleTokenBase;
    QUrl googleUserInfoBase;
    QUrl appleAuthorizationBase;

    static SignInEndpoints fromAppInfo(const AppInfo &info);
    // The base with `path` appended to its own path.
    static QUrl resolved(const QUrl &base, const QString &path);
};

} // namespace lumerant
