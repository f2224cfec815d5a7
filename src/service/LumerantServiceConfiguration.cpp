/*
 * Works out where the backend lives and builds its endpoint URLs. A test endpoint wins; otherwise
 * a configured URL is used only if it parses strictly and is https on the default's host with no
 * user, password, port, query or fragment. Anything else falls back to the default URL. The
 * marketing version is read and trimmed on each call.
 */
#include "service/LumerantServiceConfiguration.h"

#include "service/TestEndpoints.h"

namespace lumerant {

namespace LumerantServiceConfiguration {

namespace {

const QString &productionHost()
{
    // Lower-cased once, so isAcceptable's host comparison ignores case.
    static const QString host = defaultBaseURL().host().toLower();
    return host;
}

bool isAcceptable(const QUrl &url)
{
    return url.isValid() && url.scheme().toLower() == QLatin1String("https") && !url.host().isEmpty()
        && url.userName().isEmpty() && url.password().isEmpty() && url.port() == -1 && !url.hasQuery()
        && !url.hasFragment() && url.host().toLower() == productionHost();
}

} // namespace

QUrl defaultBaseURL()
{
    static const QUrl url(QStringLiteral("https://api.lumerant.kovra.app"));
    return url;
}

QUrl baseURL(const AppInfo &info)
{
    if (const std::optional<QUrl> test = TestEndpoints::url(TestEndpoint::backend))
        return *test;
    const std::optional<QString> configured = info.string(AppInfo::serviceBaseUrlKey);
    if (!configured)
        return defaultBaseURL();
    const QUrl url(*configured, QUrl::StrictMode);
    return isAcceptable(url) ? url : defaultBaseURL();
}

QUrl endpoint(const QUrl &baseURL, const QString &relativePath)
{
    QUrl url = baseURL;
    QString path = url.path();
    // Example: base path "/api" plus "v1/images/edits" gives "/api/v1/images/edits"; an empty base
    // path gives "/v1/images/edits".
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + relativePath);
    return url;
}

} // namespace LumerantServiceConfiguration

namespace LumerantClientVersion {

QString marketingVersion(const AppInfo &info)
{
    const QString version = info.string(AppInfo::marketingVersionKey).value_or(QString()).trimmed();
    return version.isEmpty() ? QStringLiteral("0.0") : version;
}

} // namespace LumerantClientVersion

} // namespace lumerant
