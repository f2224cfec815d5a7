/*
 * Builds the maker's website, document and support-mail links from the configured web domain and
 * support address, and the issue-report mail link with its subject and body percent-encoded.
 */
#include "views/settings/IssueReportMail.h"

#include "base/AppInfo.h"

namespace lumerant {

MakerLinks MakerLinks::configured()
{
    const AppInfo &info = AppInfo::current();
    // A setting missing from the app info becomes an empty string rather than an error.
    return {info.string(AppInfo::webDomainKey).value_or(QString()), info.string(AppInfo::supportEmailKey).value_or(QString())};
}

QString MakerLinks::websiteText() const
{
    return webDomain + QStringLiteral("/#technology");
}

QUrl MakerLinks::websiteURL() const
{
    // StrictMode makes a malformed domain give an invalid URL instead of a silently repaired one.
    return QUrl(QStringLiteral("https://") + websiteText(), QUrl::StrictMode);
}

QUrl MakerLinks::supportMailURL() const
{
    return QUrl(QStringLiteral("mailto:") + supportAddress, QUrl::StrictMode);
}

QUrl MakerLinks::privacyPolicyURL() const
{
    return QUrl(QStringLiteral("https://%1/privacy/lumerant").arg(webDomain), QUrl::StrictMode);
}

QUrl MakerLinks::termsOfServiceURL() const
{
    return QUrl(QStringLiteral("https://%1/terms/lumerant").arg(webDomain), QUrl::StrictMode);
}

QByteArray IssueReportMail::encodeQueryValue(const QString &text)
{
    // QUrl::toPercentEncoding keeps exactly the unreserved characters when given no exceptions.
    return QUrl::toPercentEncoding(text);
}

QUrl IssueReportMail::url(const QString &address, const QString &subject, const QString &body)
{
    // Without an address there is no mail link: the URL is invalid and reportIssue opens nothing.
    if (address.isEmpty())
        return {};
    // The "@" of the address stays literal; e.g. a subject "a&b" becomes "a%26b", so the query
    // splits only at the "&body=" marker.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject=" + encodeQueryValue(subject)
        + "&body=" + encodeQueryValue(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace lumerant
